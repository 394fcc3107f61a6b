// A key reader module's reports: the status and key data of a poll answer
// in every encoding and format, and the answer to a fallback read, read
// within their bytes whatever they hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminals/keys/key_reader_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view frame(reinterpret_cast<const char*>(data) + 2, size - 2);
  const uint8_t encode = uint8_t(data[0] % 3);
  size_t p = 0;
  TReaderReport report;
  if (DecodeReaderStatus(frame, p, encode, report)) {
    if (p > frame.size() || report.Value.size() > kReaderValueMax ||
        report.ShortCode.size() > kReaderShortCodeMax) {
      std::abort();
    }
  }
  TFallbackList list;
  list.RequestRead();
  for (int i = 0; i < (data[1] & 7); ++i) list.Step(i, true);
  p = 0;
  list.DecodeRead(frame, p);
  if (p > frame.size()) std::abort();
  list.WriteResult(data[1]);
  return 0;
}
