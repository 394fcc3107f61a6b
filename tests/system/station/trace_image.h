// The flash-store image of an analog trace, written byte by byte as the
// store's format says: the header (version 1, kind 2, capacity, record size
// 13, counts, the newest time) and its CRC-32, then one record a minute from
// first (kernel seconds), value(i) for the i-th.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/lib/crc.h"

namespace station_system {

template <class Value>
std::string AnalogTraceImage(uint32_t capacity, uint32_t samples, int32_t first, Value value) {
  std::string image(256 + size_t(capacity) * 13, '\0');
  auto u32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = char(v >> (8 * i));
  };
  image[4] = 1;
  image[5] = 2;
  u32(6, capacity);
  u32(10, 13);
  u32(14, capacity * 13);
  u32(18, samples);
  u32(22, samples);
  u32(26, uint32_t(first + int32_t(samples - 1) * 60));
  for (uint32_t i = 0; i < samples; ++i) {
    const size_t at = 256 + size_t(i) * 13;
    image[at] = 2;
    u32(at + 1, uint32_t(first + int32_t(i) * 60));
    const double v = value(i);
    std::memcpy(&image[at + 5], &v, 8);
  }
  u32(0, Crc32Update(kCrc32Start, image.data(), image.size()));
  return image;
}

}  // namespace station_system
