// HTTP answers arrive from any server the station calls. The reader must
// take them in any cut: the first byte of the input picks where the pieces
// are cut, the rest is the answer. Whatever comes, the header and body stay
// within their bounds, an announced length is never passed, and the same
// bytes cut otherwise give the same answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "links/http/http_answer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct TResult {
  THttpFeed Last = THttpFeed::kMore;
  int32_t Status = 0;
  std::string Body;
};

TResult Read(std::string_view answer, size_t step, bool head) {
  THttpExchange x;
  THttpAnswerReader reader;
  reader.Reset(head);
  TResult r;
  for (size_t at = 0; at < answer.size(); at += step) {
    r.Last = reader.Feed(x, answer.substr(at, step));
    if (x.AnswerHeader) Check(x.AnswerHeader->Count() <= kHttpAnswerHeaderMax + step);
    if (x.AnswerBody) Check(x.AnswerBody->Count() <= kHttpAnswerBodyMax);
    if (reader.Framing() == THttpFraming::kLength && x.AnswerBody)
      Check(x.AnswerBody->Count() <= uint32_t(x.AnswerLength));
    if (r.Last == THttpFeed::kDone || r.Last == THttpFeed::kFailed) break;
  }
  if (r.Last != THttpFeed::kDone && r.Last != THttpFeed::kFailed) r.Last = reader.End(x);
  r.Status = x.HttpStatus;
  if (x.AnswerBody) r.Body.assign(x.AnswerBody->View());
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 17;
  const bool head = (data[0] & 0x80) != 0;
  const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
  const TResult cut = Read(answer, step, head);
  const TResult whole = Read(answer, answer.size() + 1, head);
  if (cut.Last == THttpFeed::kDone && whole.Last == THttpFeed::kDone) {
    Check(cut.Status == whole.Status);
    Check(cut.Body == whole.Body);
  }
  return 0;
}
