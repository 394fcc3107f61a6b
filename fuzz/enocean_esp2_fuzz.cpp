// ESP2 telegrams come from a gateway or inside a display terminal's frames.
// The reader on its caller's buffer must never hold a whole telegram's
// worth, and a telegram it accepts must have the sum it was told to expect.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "meters/enocean/enocean_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool plusOne = data[0] & 1;
  const bool stc = data[0] & 2;
  std::string buffer;
  std::vector<uint8_t> recent;
  for (size_t i = 1; i < size; ++i) {
    TEnOceanTelegram out;
    const EEnOceanFeed r = EnOceanFeedESP2Byte(plusOne, data[i], buffer, stc, out);
    Check(buffer.size() < kEnOceanEsp2Size);
    if (r != EEnOceanFeed::More) Check(buffer.empty());
    if (r == EEnOceanFeed::Done) {
      Check(i >= 14);
      const std::vector<uint8_t> telegram(data + i - 13, data + i);
      Check(telegram[0] == 0xA5 && telegram[1] == 0x5A);
      Check(EnOceanESP2Checksum(plusOne, telegram) == data[i]);
      Check(out.addressByte == telegram[2] && out.type == telegram[3] && out.radioLevel == 255);
    }
  }
  return 0;
}
