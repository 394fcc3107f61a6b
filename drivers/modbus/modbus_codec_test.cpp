/*
 * Checks the value encodings against tables of worked values: the four wire orders of a 32-bit
 * value, received singles turned into stored values, and 16-bit words clamped on the way out and
 * sign-extended on the way in. The functions are pure, so the tests need no fixture and share no
 * state.
 */
#include "drivers/modbus/modbus_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Bytes = std::array<uint8_t, 4>;

TEST(ModbusCodec, ByteOrdersOfThirtyTwoBitValues) {
  const uint32_t bits = ModbusFloatBits(1.5);  // 3F C0 00 00
  struct Case {
    uint8_t format;
    Bytes wire;
  };
  const Case cases[] = {
      {kModbusFormatIeee, {0x3F, 0xC0, 0x00, 0x00}},
      {kModbusFormatReversed, {0x00, 0x00, 0xC0, 0x3F}},
      {kModbusFormatTransposed, {0x00, 0x00, 0x3F, 0xC0}},
      {kModbusFormatSwapped, {0xC0, 0x3F, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModbusOrder32(bits, c.format), c.wire) << int(c.format);
    EXPECT_EQ(ModbusUnorder32(c.wire, c.format), bits) << int(c.format);
    EXPECT_EQ(ModbusFloatValue(ModbusUnorder32(c.wire, c.format)), 1.5) << int(c.format);
  }
  // Every order undoes itself on a value whose four bytes all differ.
  for (uint8_t format = 0; format < 4; ++format) {
    // In 1.5 two bytes are zero, so a mix-up between them would pass unseen above. Here format 2
    // sends 56 78 12 34.
    EXPECT_EQ(ModbusUnorder32(ModbusOrder32(0x12345678, format), format), 0x12345678u);
  }
}

TEST(ModbusCodec, ReceivedSinglesAreStoredAsTheirShortestValue) {
  struct Case {
    uint32_t bits;
    double stored;
  };
  const Case cases[] = {
      {0x7F800000, kModbusFloatOverflow},   // +infinity
      {0xFF800000, -kModbusFloatOverflow},  // -infinity
      {0x7FC00000, kModbusFloatOverflow},   // NaN, sign clear
      {0xFFC00000, -kModbusFloatOverflow},  // NaN, sign set
      {ModbusFloatBits(0.1), 0.1},
      {ModbusFloatBits(123456.789), 123456.79},
      {ModbusFloatBits(-2.5), -2.5},
      {ModbusFloatBits(98765432.0), 98765432.0},
  };
  // 123456.789 has six digits before the point, which leaves two decimals: 123456.79. 98765432
  // already has eight and is rounded to a whole number.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ModbusFloatValue(c.bits), c.stored) << std::hex << c.bits;
  }
}

TEST(ModbusCodec, WordsClampAndSignExtend) {
  struct Case {
    int32_t value;
    bool is_signed;
    uint16_t word;
  };
  const Case cases[] = {
      {1, false, 0x0001},      {65535, false, 0xFFFF},  {70000, false, 0xFFFF},
      {-5, false, 0x0000},     {-2, true, 0xFFFE},      {-40000, true, 0x8000},
      {40000, true, 0x7FFF},   {32767, true, 0x7FFF},
  };
  for (const Case& c : cases) EXPECT_EQ(ModbusWordOf(c.value, c.is_signed), c.word) << c.value;
  EXPECT_EQ(ModbusWordValue(0x00, 0x01, true), 1);
  // The same two bytes give -2 or 65534, depending only on the flag.
  EXPECT_EQ(ModbusWordValue(0xFF, 0xFE, true), -2);
  EXPECT_EQ(ModbusWordValue(0xFF, 0xFE, false), 65534);
}

}  // namespace
