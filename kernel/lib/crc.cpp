#include "kernel/lib/crc.h"

#include <zlib.h>

#include <array>
#include <limits>

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<uint16_t>(c);
  }
  return t;
}

constexpr std::array<uint16_t, 256> kCrc16 = MakeCrc16Table();

// zlib's crc32 takes its length as uInt; longer blocks go in slices of this.
constexpr size_t kZlibSlice = std::numeric_limits<uInt>::max();

}  // namespace

uint16_t Crc16Update(uint16_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16[(crc ^ p[i]) & 0xFF]);
  return crc;
}

// zlib's crc32 takes and returns the finished (inverted) value; our register
// is its complement, hence the two inversions.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const Bytef*>(data);
  uLong value = static_cast<uint32_t>(~crc);
  while (n > 0) {
    const auto slice = static_cast<uInt>(n < kZlibSlice ? n : kZlibSlice);
    value = crc32(value, p, slice);
    p += slice;
    n -= slice;
  }
  return ~static_cast<uint32_t>(value);
}
