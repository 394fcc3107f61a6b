// The tests' shorthand for a time: kernel seconds of a date and time of day.
#pragma once

#include <cstdint>

#include "kernel/lib/clock.h"

inline int32_t T(int y, int mo, int d, int h = 0, int mi = 0) {
  return EncodeSecs(y, mo, d, h, mi, 0);
}
