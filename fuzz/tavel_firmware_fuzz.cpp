// Firmware files from the flash store: a HEX file the checker passes is
// sent whole, line for line, each frame within the line's limit; a block
// file is cut into blocks of at most 60 bytes that rebuild it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/tavel/tavel_firmware.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Lines(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      out.append(line);
      out.push_back('\n');
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  TTavelHexHeader header;
  size_t position = 0;
  if (TavelCheckHexFile(image, header, position) == kTavelFwNone) {
    const size_t body = position;
    std::string sent;
    bool done = false;
    for (int frames = 0; !done; ++frames) {
      Check(frames < 10000);
      std::string frame;
      KelBusFrame(kKelBusDevice31, 0x11223344, {}, frame);
      const size_t before = position;
      done = TavelPackHexLines(image, position, frame);
      Check(KelBusBodyFits(frame));
      Check(done || position > before);  // a sound file always moves on
      sent += frame.substr(6);
    }
    Check(sent == Lines(image.substr(body)));
  }
  size_t at = 0;
  uint8_t counter = 0;
  std::string rebuilt, sub;
  const size_t budget = size > 0 ? data[0] : 0;
  while (TavelNextBlock(image, at, counter, budget, sub)) {
    Check(sub.size() >= 4 && sub.size() <= 63 && sub.size() < budget);
    Check(static_cast<uint8_t>(sub[0]) == sub.size());
    rebuilt += sub.substr(3);
  }
  Check(rebuilt == image.substr(0, rebuilt.size()));
  Check(budget < 64 || rebuilt.size() == size);
  return 0;
}
