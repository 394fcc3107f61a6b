// The TAP line reader on arbitrary received bytes: lines never hold a CR
// and never pass the line bound, and a block built from any fields keeps
// its layout (STX, id, CR, message, CR, ETX, three checksum digits, CR).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alarms/paging/tap_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TTapLineReader reader;
  std::string stripped(bytes);
  TapStripParity(stripped);
  reader.Append(stripped.substr(0, size / 2));
  reader.Append(stripped.substr(size / 2));
  std::string line;
  while (reader.Next(line)) {
    if (line.find('\r') != std::string::npos || line.size() > kTapLineMost) std::abort();
  }
  if (reader.Partial().size() > kTapLineMost) std::abort();
  const std::string block = TapBlock(bytes.substr(0, size / 3), bytes.substr(size / 3));
  size_t crs = 0;
  for (const char c : block) crs += c == '\r';
  if (block.front() != tap::kSTX || block.back() != '\r' || crs != 3 ||
      block[block.size() - 5] != tap::kETX || block.size() > kTapTextMost + 5)
    std::abort();
  for (size_t i = block.size() - 4; i < block.size() - 1; ++i) {
    if (block[i] < 0x30 || block[i] > 0x3F) std::abort();
  }
  return 0;
}
