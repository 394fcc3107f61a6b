#include "drivers/modbus/modbus_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "kernel/lib/number_text.h"

namespace {

// Wire position of V3, V2, V1, V0 by format.
constexpr uint8_t kPlaces[4][4] = {
    {0, 1, 2, 3},  // V3 V2 V1 V0
    {3, 2, 1, 0},  // V0 V1 V2 V3
    {2, 3, 0, 1},  // V1 V0 V3 V2
    {1, 0, 3, 2},  // V2 V3 V0 V1
};

}  // namespace

std::array<uint8_t, 4> ModbusOrder32(uint32_t value, uint8_t format) {
  const uint8_t* places = kPlaces[format <= 3 ? format : 0];
  std::array<uint8_t, 4> out{};
  for (int k = 0; k < 4; ++k) out[places[k]] = uint8_t(value >> (8 * (3 - k)));
  return out;
}

uint32_t ModbusUnorder32(const std::array<uint8_t, 4>& bytes, uint8_t format) {
  const uint8_t* places = kPlaces[format <= 3 ? format : 0];
  uint32_t value = 0;
  for (int k = 0; k < 4; ++k) value |= uint32_t(bytes[places[k]]) << (8 * (3 - k));
  return value;
}

uint32_t ModbusFloatBits(double value) {
  return std::bit_cast<uint32_t>(static_cast<float>(value));
}

double ModbusFloatValue(uint32_t bits) {
  const bool negative = (bits & 0x80000000u) != 0;
  if ((bits & 0x7F800000u) == 0x7F800000u) {
    return negative ? -kModbusFloatOverflow : kModbusFloatOverflow;
  }
  const double value = std::bit_cast<float>(bits);
  // Eight significant digits: a single holds no more, and 0.1 then reads
  // as 0.1 rather than 0.100000001490116.
  const int digits = MagnitudeDigits(value);
  return digits >= 8 ? std::round(value) : RoundFloat(8 - digits, value);
}

uint16_t ModbusWordOf(int32_t value, bool is_signed) {
  if (is_signed) return uint16_t(int16_t(std::clamp<int32_t>(value, -32768, 32767)));
  return uint16_t(std::clamp<int32_t>(value, 0, 65535));
}

int32_t ModbusWordValue(uint8_t high, uint8_t low, bool is_signed) {
  const uint16_t w = uint16_t(high << 8 | low);
  return is_signed ? int32_t(int16_t(w)) : int32_t(w);
}
