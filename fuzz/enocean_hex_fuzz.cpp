// The hex transport carries ESP2 over TCP as text from any peer. Pairs of
// characters become bytes, a trailing odd one is lost, and the bytes of
// well-formed text come back as the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "meters/enocean/enocean_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsUpperHex(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<uint8_t> bytes = EnOceanHexToBytes(text);
  Check(bytes.size() == size / 2);
  const std::string back = EnOceanBytesToHex(bytes);
  Check(back.size() == bytes.size() * 2);
  if (IsUpperHex(text.substr(0, size & ~size_t{1}))) Check(back == text.substr(0, size & ~size_t{1}));
  std::string buffer;
  for (uint8_t b : bytes) {
    TEnOceanTelegram out;
    EnOceanFeedESP2Byte(true, b, buffer, false, out);
    Check(buffer.size() < kEnOceanEsp2Size);
  }
  return 0;
}
