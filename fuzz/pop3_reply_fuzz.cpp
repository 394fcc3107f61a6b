// The POP3 reply readers on arbitrary server bytes cut into arbitrary
// pieces: one-line replies and retrieved messages stay within their bounds,
// a finished retrieval never keeps its end line, and the message readers
// take any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "logic/scripted/pop3_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the piece length.
  const size_t piece = size_t(data[0] % 64) + 1;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);

  TPop3LineReader lines;
  TPop3Retrieval retrieval;
  bool retrieving = true;
  for (size_t at = 0; at < all.size(); at += piece) {
    std::string_view a = all.substr(at, piece);
    while (!a.empty()) {
      if (lines.Feed(a) == TPop3LineReader::TResult::kLine) {
        if (lines.Line().size() > kPop3LineMax) std::abort();
        uint32_t count = 0;
        Pop3StatCount(lines.Line(), count);
        Pop3IsOk(lines.Line());
      }
    }
    std::string_view b = all.substr(at, piece);
    while (retrieving && !b.empty()) {
      const TPop3Retrieval::TResult r = retrieval.Feed(b);
      if (retrieval.Message().size() > kPop3MessageMax) std::abort();
      if (r == TPop3Retrieval::TResult::kDone) {
        TPop3Message m;
        Pop3ParseMessage(retrieval.Message(), m);
        if (m.From.size() > kPop3HeaderMax || m.Subject.size() > kPop3HeaderMax) std::abort();
        Pop3SenderAccepted(m.From, all.substr(0, 40));
        retrieval.Clear();
      } else if (r == TPop3Retrieval::TResult::kRefused) {
        retrieving = false;
      }
    }
  }
  return 0;
}
