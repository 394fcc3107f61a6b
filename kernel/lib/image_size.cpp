#include "kernel/lib/image_size.h"

#include <cstring>

#include "kernel/lib/little_endian.h"

namespace {

using little_endian::Get32;

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The segment of a start-of-frame marker byte at m: its length (2 bytes) and
// sample precision (1 byte) come first, then height and width.
bool JpegSize(const uint8_t* d, size_t n, int32_t& width, int32_t& height) {
  if (n < 29 || n - 8 <= 24) return false;
  if (d[0] != 0xFF || d[1] != 0xD8 || d[2] != 0xFF || (d[3] != 0xE0 && d[3] != 0xE1)) {
    return false;
  }
  bool found = false;
  // The last byte read for an 0xFF at i is i + 8 <= n - 4: always inside.
  for (size_t i = 21; i <= n - 12; ++i) {
    if (d[i] != 0xFF || d[i + 1] < 0xC0 || d[i + 1] > 0xC3) continue;
    const uint8_t* m = d + i + 1;
    height = static_cast<int32_t>(Be16(m + 4));
    width = static_cast<int32_t>(Be16(m + 6));
    found = true;  // keep scanning: a thumbnail comes before the main frame
  }
  return found;
}

}  // namespace

bool ImageSizeOfData(std::span<const uint8_t> data, int32_t& width, int32_t& height) {
  width = 0;
  height = 0;
  const uint8_t* d = data.data();
  const size_t n = data.size();
  if (n > 9 && std::memcmp(d, "GIF8", 4) == 0) {
    width = static_cast<int32_t>(Le16(d + 6));
    height = static_cast<int32_t>(Le16(d + 8));
    return true;
  }
  if (n > 25 && d[0] == 'B' && d[1] == 'M') {
    width = static_cast<int32_t>(Get32(d + 18));
    height = static_cast<int32_t>(Get32(d + 22));
    return true;
  }
  if (n > 25 && std::memcmp(d, kPngSignature, sizeof kPngSignature) == 0) {
    width = static_cast<int32_t>(Be32(d + 16));
    height = static_cast<int32_t>(Be32(d + 20));
    return true;
  }
  if (JpegSize(d, n, width, height)) return true;
  width = 0;
  height = 0;
  return false;
}
