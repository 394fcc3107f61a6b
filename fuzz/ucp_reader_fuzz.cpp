// The UCP reader on arbitrary received bytes: each text it gives has a
// right checksum, the result reader answers one of its verdicts, and what
// it holds stays bounded; a submission built from any data reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alarms/paging/ucp_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TUcpReader reader;
  reader.Append(bytes.substr(0, size / 2));
  reader.Append(bytes.substr(size / 2));
  std::string text;
  while (reader.Next(text)) {
    if (text.size() < 3 || UcpChecksum(std::string_view(text).substr(0, text.size() - 2)) !=
                               text.substr(text.size() - 2)) {
      // Lower-case digits are accepted as well.
      std::string upper = text.substr(text.size() - 2);
      for (char& c : upper) c = char(c >= 'a' && c <= 'f' ? c - 32 : c);
      if (UcpChecksum(std::string_view(text).substr(0, text.size() - 2)) != upper) std::abort();
    }
    if (UcpReadResult(text).verdict > TUcpVerdict::kOther) std::abort();
  }
  if (reader.Held() > kUcpHeldMost) std::abort();
  const auto part = [&](size_t from, size_t n) { return from < size ? bytes.substr(from, n) : std::string_view(); };
  const std::string frame = UcpSubmission(UcpData(part(0, 16), part(16, 16), part(32, size)));
  TUcpReader back;
  back.Append(frame);
  if (!back.Next(text) || text.size() + 2 != frame.size()) std::abort();
  return 0;
}
