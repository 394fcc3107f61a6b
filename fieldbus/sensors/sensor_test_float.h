// Test support: a float as the four bytes a sensor sends.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "fieldbus/sensors/sensor_codec.h"

namespace sensors_test {

inline std::string Float(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  std::string out;
  PelmoPutU32(out, bits);
  return out;
}

}  // namespace sensors_test
