// Modbus value encodings: 16-bit words (signed or not), and 32-bit values
// (IEEE single or signed integer) in the four byte orders of a range's
// Format. Pure functions; the point codecs (modbus_points.h) call them.
#pragma once

#include <array>
#include <cstdint>

// Byte orders of 32-bit values (V3 most significant .. V0 least).
enum : uint8_t {
  kModbusFormatIeee = 0,        // "IEEE (4.3.2.1)": V3 V2 V1 V0
  kModbusFormatReversed = 1,    // "Reversed (1.2.3.4)": V0 V1 V2 V3
  kModbusFormatTransposed = 2,  // "Direct Transposed (2.1.4.3)": V1 V0 V3 V2
  kModbusFormatSwapped = 3,     // "Reversed swap (3.4.1.2)": V2 V3 V0 V1
};

// What a received single that is infinity or NaN is stored as (its sign
// kept).
inline constexpr double kModbusFloatOverflow = 99999999999999.0;

// The value's four bytes in wire order (any format above 3 reads as 0).
std::array<uint8_t, 4> ModbusOrder32(uint32_t value, uint8_t format);
// The inverse.
uint32_t ModbusUnorder32(const std::array<uint8_t, 4>& bytes, uint8_t format);

// The single's bits of a value, and a single's bits back to a stored value:
// infinity and NaN give +-kModbusFloatOverflow by the sign bit; any other
// value is rounded to 8 significant digits (0.1 stays 0.1).
uint32_t ModbusFloatBits(double value);
double ModbusFloatValue(uint32_t bits);

// A value as a 16-bit word: clamped to -32768..32767 (two's complement) when
// signed, else to 0..65535.
uint16_t ModbusWordOf(int32_t value, bool is_signed);
// Two received bytes (high first) as a value: sign-extended when signed.
int32_t ModbusWordValue(uint8_t high, uint8_t low, bool is_signed);
