// Narrowing of 64-bit time arithmetic, saturated at the int32_t bounds.
#pragma once

#include <cstdint>

inline int32_t Sat32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}
