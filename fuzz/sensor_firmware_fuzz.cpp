// Firmware files of the sensors and the hub as text lines: the reader ends
// on every input, never gives a line over 255 characters, always moves on,
// and the version field reads only inside its line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/sensors/sensor_codec.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  const bool sound = FirmwareImageSound(image);
  size_t position = 0;
  std::string line;
  size_t lines = 0;
  while (FirmwareNextLine(image, position, line)) {
    Check(line.size() <= 255);
    Check(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
    Check(position <= image.size());
    uint32_t v = 0;
    if (FirmwareHexField(line, 33, 4, v)) Check(line.size() >= 36 && v <= 0xFFFF);
    if (sound) Check(line.find('\0') == std::string::npos);
    Check(++lines <= size + 1);
  }
  Check(position == image.size());
  return 0;
}
