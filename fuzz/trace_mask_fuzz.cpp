// The masking of a channel's traffic in trace lines, on arbitrary bytes cut
// into chunks near a secret: every line keeps at most its 255 data bytes, and
// a keyword's secret value never shows, wherever the chunks are cut and
// whatever came before it, also when the first chunk went unrecorded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "links/core/net_trace.h"

namespace {

constexpr std::string_view kSecret = "QZXJVKWQ";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool sent = (data[0] & 1) != 0;
  bool unrecorded = (data[0] & 2) != 0;  // the first chunk goes while nobody records
  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  // Bytes of the secret already in the input would show as themselves (a
  // received line drops control characters, which may join them).
  std::string shown;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 32) shown += c;
  }
  for (size_t i = 0; i + 3 <= kSecret.size(); ++i) {
    if (shown.find(kSecret.substr(i, 3)) != std::string::npos) return 0;
  }
  text += "PSW=";
  text += kSecret;
  text += "\r\n";
  // Two cuts within the last bytes, where the keyword and its value are.
  size_t a = text.size() - std::min<size_t>(text.size(), data[1] % 24);
  size_t b = text.size() - std::min<size_t>(text.size(), data[2] % 24);
  if (a > b) std::swap(a, b);
  const std::string_view all(text);
  TTraceCarry carry;
  for (std::string_view chunk : {all.substr(0, a), all.substr(a, b - a), all.substr(b)}) {
    if (chunk.empty()) continue;
    if (unrecorded) {
      unrecorded = false;
      TraceChunkPassed(chunk, "", carry);
      continue;
    }
    const std::string line = TraceChunkText(chunk, sent, "", kTraceNoSecretInput, carry);
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.size() - tab - 1 > kTraceDataHead) std::abort();
    for (size_t i = 0; i + 3 <= kSecret.size(); ++i) {
      if (line.find(kSecret.substr(i, 3)) != std::string::npos) std::abort();
    }
  }
  return 0;
}
