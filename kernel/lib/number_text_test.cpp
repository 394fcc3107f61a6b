/*
 * Checks the number and text helpers against literal results, mostly at the edges where a rule
 * takes effect: the ends of an integer range, exact ties, NaN and infinities, texts cut to a
 * length. Where many inputs share one rule, a test walks a table of rows and reports the failing
 * input. Serial numbers are also written and read back, so both directions must agree. The tests
 * depend on each other for nothing; the dictionary test sets the language it needs before it reads
 * a unit word.
 */
#include "kernel/lib/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/nonfinite_test_support.h"

namespace {

using nonfinite::kInf;
using nonfinite::kNaN;

TEST(IntTexts, PlainAndExtremes) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-1), "-1");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(IntToTextOrEmpty(0), "");
  EXPECT_EQ(IntToTextOrEmpty(-7), "-7");
  EXPECT_EQ(CardinalToText(UINT32_MAX), "4294967295");
  EXPECT_EQ(CardinalToText10(42), "0000000042");
  EXPECT_EQ(CardinalToText10(UINT32_MAX), "4294967295");
  EXPECT_EQ(Int64ToText(INT64_MIN), "-9223372036854775808");
}

// One value and width go through three writers, so a row shows how they differ. The expected texts
// stand in the order padded, right, left.
struct TWidthCase {
  int32_t value;
  int width;
  const char* padded;
  const char* right;
  const char* left;
};

TEST(IntTexts, FixedWidths) {
  // Padded and Right keep the lowest digits and then put "-" over the first position, while Left
  // cuts the plain text from the end: -123 at width 3 gives "-23" twice, but "-12" for Left.
  // INT32_MIN at width 11 is capped to 10 by Right, so its leading 2 gives way to the sign.
  const TWidthCase cases[] = {
      {42, 5, "00042", "   42", "42   "},
      {12345, 4, "2345", "2345", "1234"},     // only the lowest digits fit
      {-5, 3, "-05", "- 5", "-5 "},           // "-" takes the first position
      {-123, 3, "-23", "-23", "-12"},
      {7, 0, "", "7", "7"},                   // width 0: plain text for Right/Left
      {5, 20, "000000000000005", "         5", "5              "},  // caps 15, 10, 15
      {INT32_MIN, 11, "-2147483648", "-147483648", "-2147483648"},
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " width " << c.width);
    EXPECT_EQ(IntToTextPadded(c.value, c.width), c.padded);
    EXPECT_EQ(IntToTextRight(c.value, c.width), c.right);
    EXPECT_EQ(IntToTextLeft(c.value, c.width), c.left);
  }
}

TEST(IntTexts, Grouped) {
  EXPECT_EQ(IntToTextGrouped(999), "999");
  EXPECT_EQ(IntToTextGrouped(-999), "-999");
  EXPECT_EQ(IntToTextGrouped(1000), "1 000");
  EXPECT_EQ(IntToTextGrouped(-1234567), "-1 234 567");
  EXPECT_EQ(IntToTextGrouped(INT32_MIN), "-2 147 483 648");
}

TEST(IntTexts, HexAndBinary) {
  EXPECT_EQ(IntToHexText(0xABC, 2), "BC");
  EXPECT_EQ(IntToHexText(0xABC, 0), "");
  EXPECT_EQ(IntToHex8(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(IntToHexDollar(1), "$00000001");
  EXPECT_EQ(Int64ToHexText(0x123456789ABCDEF0ull, 16), "123456789ABCDEF0");
  EXPECT_EQ(ByteToHex(0x0F), "0F");
  EXPECT_EQ(IntToBinText(5, 4), "0101");
  // The bit count is clamped before use: -1 becomes 0 and gives an empty text, 40 becomes 32 and
  // shows the whole value.
  EXPECT_EQ(IntToBinText(5, -1), "");
  EXPECT_EQ(IntToBinText(0x80000001u, 40), "10000000000000000000000000000001");
  EXPECT_EQ(ByteToBinText(0x81), "10000001");
  EXPECT_EQ(WordToBinText(0x8001), "10000000.00000001");
}

TEST(IntTexts, KoAndByteCountUseTheDictionaryUnit) {
  // The language must be set before the unit is fetched, because the writer looks its word up in
  // the current language. Comparing with the dictionary entry keeps the test independent of the
  // wording.
  SetLanguage(kLangFrench);
  const std::string ko(GetLangText(33253));
  EXPECT_EQ(SizeToKoText(2048), "2 " + ko);
  EXPECT_EQ(SizeToKoText(1), "1 " + ko);  // a positive count is at least 1 Ko
  // 2^50 bytes are 2^40 Ko, "1 099 511 627 776", which is already 17 characters without the unit.
  // The bound therefore shows that the result is cut.
  EXPECT_LE(SizeToKoText(int64_t(1) << 50).size(), 15u);
  EXPECT_EQ(IntToByteCountText(1234), "1 234 " + std::string(GetLangText(12120)));
}

TEST(SerialNumbers, TextAndBack) {
  EXPECT_EQ(SerialToText(2 * 65536 + 1), "00001-00002");
  // 1899999999 is 28991 * 65536 + 45823, and the low half is written first. It is the last value
  // in split form; one more switches to plain decimal.
  EXPECT_EQ(SerialToText(1899999999), "45823-28991");
  EXPECT_EQ(SerialToText(1900000000), "1900000000");
  EXPECT_EQ(SerialToText(0), "#####-#####");
  EXPECT_EQ(SerialToText(0xFFFFFFFFu), "#####-#####");

  // Ten bare digits are read in two ways: "0000100002" is split into 00001 and 00002, while
  // "1900000000" and "4000000000" stay whole, matching the range that SerialToText writes plain.
  const struct {
    const char* text;
    uint32_t value;
  } reads[] = {
      {"00001-00002", 2 * 65536 + 1},
      {"00001 00002", 2 * 65536 + 1},  // a blank at the sixth position
      {"0000100002", 2 * 65536 + 1},   // ten digits split five and five
      {"1900000000", 1900000000},
      {"4000000000", 4000000000u},     // plain serials above 2^31 too
      {"99999-99999", 65535u * 65536 + 65535},  // parts clamp to 16 bits
  };
  for (const auto& r : reads) EXPECT_EQ(TextToSerial(r.text), r.value) << r.text;
  // The values sit on both sides of each change of form: 65536 has a low half of 0, 1899999999 and
  // 1900000000 straddle the plain limit, and 0xFFFFFFFE is the largest valid serial. 0 and
  // 0xFFFFFFFF are absent because both are written as "#####-#####" and could not be told apart
  // again.
  for (uint32_t v : {1u, 65536u, 123456789u, 1899999999u, 1900000000u, 0xFFFFFFFEu}) {
    EXPECT_EQ(TextToSerial(SerialToText(v)), v) << v;
  }
}

struct TFloatCase {
  double value;
  const char* trim;
};

TEST(FloatTexts, TrimUpToEightDecimals) {
  // Two limits compete here. 1/3 stops at the 8th decimal, but 123456789.123456789 has nine
  // integer digits, so 14 significant digits leave room for only five decimals and ,123456789
  // becomes ,12346. A value that rounds to zero also loses its sign.
  const TFloatCase cases[] = {
      {12.5, "12,5"},
      {12.0, "12"},
      {100.0, "100"},
      {0.000000001, "0"},
      {-0.000000001, "0"},  // no "-0"
      {1.0 / 3, "0,33333333"},
      {2.0 / 3, "0,66666667"},
      {-0.5, "-0,5"},
      {0.125, "0,125"},
      {123456789.123456789, "123456789,12346"},  // 14 significant digits
      {99999999999999.0, "99999999999999"},
      {kNaN, "0"},
      {kInf, "99999999999999"},
      {-kInf, "-99999999999999"},
  };
  for (const TFloatCase& c : cases) {
    EXPECT_EQ(FloatToTextTrim(c.value), c.trim) << c.value;
  }
  EXPECT_EQ(FloatToTextTrimDot(12.5), "12.5");
  EXPECT_EQ(FloatToTextTrimDot(-0.25), "-0.25");
}

TEST(FloatTexts, FixedDecimalsRoundHalfAwayOnTheExactValue) {
  // The double nearest 2.675 lies just below the tie, so a single rounding of the stored value
  // gives 2,67. Multiplying by 100 first would yield exactly 267.5 and wrongly give 2,68.
  EXPECT_EQ(FloatToTextDec(2, 2.675), "2,67");  // 2.67499999...
  EXPECT_EQ(FloatToTextDec(2, 1.005), "1,00");  // 1.00499999...
  EXPECT_EQ(FloatToTextDec(0, 0.5), "1");       // exact ties go away from zero
  // 2.5 is exact in binary, so this is a true tie; rounding half to even would give "2" here.
  EXPECT_EQ(FloatToTextDec(0, 2.5), "3");
  EXPECT_EQ(FloatToTextDec(0, -2.5), "-3");
  EXPECT_EQ(FloatToTextDec(1, 0.25), "0,3");
  EXPECT_EQ(FloatToTextDec(2, 0.125), "0,13");
  EXPECT_EQ(FloatToTextDec(3, 1.0), "1,000");
  EXPECT_EQ(FloatToTextDec(0, 12.3), "12");
  EXPECT_EQ(FloatToTextDec(2, -0.001), "0,00");
  // Tiny magnitudes past the table of powers of ten.
  EXPECT_EQ(FloatToTextDec(15, 1e-23), "0,000000000000000");
  EXPECT_EQ(FloatToTextDec(15, 5e-324), "0,000000000000000");
  EXPECT_EQ(FloatToTextDec(15, 0.1), "0,100000000000000");
  // A negative count of decimals acts as 0, so 1.5 is a tie between whole numbers and becomes 2.
  EXPECT_EQ(FloatToTextDec(-3, 1.5), "2");
  // The 14th significant digit comes before the 8th decimal.
  EXPECT_EQ(FloatToTextDec(8, 123456789.123456789), "123456789,12346000");
}

TEST(FloatTexts, ExponentNotationPastFourteenIntegerDigits) {
  EXPECT_EQ(FloatToTextTrim(1e15), "1E+15");
  EXPECT_EQ(FloatToTextTrim(-1.5e20), "-1,5E+20");
  EXPECT_EQ(FloatToTextTrimDot(1.5e20), "1.5E+20");
  EXPECT_EQ(FloatToTextTrim(123456789012345678.0), "1,2345678901235E+17");
  EXPECT_EQ(FloatToTextDec(2, DBL_MAX), "1,7976931348623E+308");
  // Rounding at the 14th digit carries into a 15th integer digit.
  EXPECT_EQ(FloatToTextTrim(99999999999999.5), "1E+14");
  // Asking for 15 decimals does not lengthen the exponent form: -DBL_MAX still has 13 decimals
  // behind the separator and takes 21 characters.
  for (double v : {1e15, 1.5e20, -DBL_MAX, 123456789012345678.0}) {
    EXPECT_LE(FloatToTextDec(15, v).size(), 31u);
  }
}

TEST(FloatTexts, Width) {
  EXPECT_EQ(FloatToTextWidth(3, 1, -5.5), "-005,5");
  // The field is 2 + 1 + 1 = 4 characters wide and "123,4" needs five, so "#" takes the first
  // place and the last three characters follow. In the case above, the sign comes on top of the
  // five-character field.
  EXPECT_EQ(FloatToTextWidth(2, 1, 123.4), "#3,4");
  EXPECT_EQ(FloatToTextWidth(4, 0, 42), "0042");
  EXPECT_EQ(FloatToTextWidth(0, 2, 1.5), "1,50");
  EXPECT_EQ(FloatToTextWidth(2, 2, 12.345), "12,35");
  // A huge width must not lead to a huge text: the result stops at 31 characters, 30 zeros and the
  // digit.
  EXPECT_EQ(FloatToTextWidth(INT32_MAX, 0, 1), std::string(30, '0') + "1");
}

TEST(FloatTexts, DecimalCount) {
  EXPECT_EQ(DecimalCount(12.5), 1);
  EXPECT_EQ(DecimalCount(12), 0);
  EXPECT_EQ(DecimalCount(1.0 / 3), 8);
  // The text of this value is "1,5E+20", yet the digit behind its comma is not a decimal place of
  // the number, so the count is 0.
  EXPECT_EQ(DecimalCount(1.5e20), 0);
  EXPECT_EQ(DecimalCount(kNaN), 0);
}

struct TLooseCase {
  const char* text;
  double value;
};

TEST(TextToNumbers, LooseFloat) {
  // Garbage after a complete number is ignored, but a broken number makes the whole text 0: "7;8"
  // gives 7, while "12e", "5-" and "1.2.3" do not fall back to their readable start. A leading
  // separator is not accepted either, so ",5" gives 0. Exponents out of range end at 0 or
  // +-DBL_MAX, not at an infinity.
  const TLooseCase cases[] = {
      {"12,7", 12.7},     {"12.7", 12.7},    {"1 000", 1000},   {"25 kW", 25},
      {"TRUE", 1},        {"true", 1},       {"active", 1},     {"Inactive", 0},
      {"FALSE", 0},       {"1.2.3", 0},      {"abc", 0},        {"", 0},
      {",5", 0},          {"-3,5", -3.5},    {"+4", 4},         {"1e3", 1000},
      {"1,5E2", 150},     {"12e", 0},        {"  7", 7},        {"7;8", 7},
      {"- 5", -5},        {"5-", 0},         {"E5", 0},         {"1e-999", 0},
      {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX},
  };
  for (const TLooseCase& c : cases) EXPECT_EQ(TextToFloatLoose(c.text), c.value) << c.text;
}

TEST(TextToNumbers, RawFloatIsStrict) {
  EXPECT_EQ(TextToFloatRaw("12,5"), 12.5);
  EXPECT_EQ(TextToFloatRaw(" 12,5 "), 12.5);
  EXPECT_EQ(TextToFloatRaw("-1,5e1"), -15);
  EXPECT_EQ(TextToFloatRaw("12.5"), 0);
  EXPECT_EQ(TextToFloatRaw("12,5x"), 0);
  EXPECT_EQ(TextToFloatRaw("1,2,3"), 0);
  EXPECT_EQ(TextToFloatRaw(""), 0);
  EXPECT_EQ(TextToFloatRaw("-"), 0);
  // The strict reader is the more generous one here: ",5" is 0.5, whereas TextToFloatLoose gives 0
  // for the same text.
  EXPECT_EQ(TextToFloatRaw(",5"), 0.5);
  EXPECT_EQ(TextToFloatRaw("1,"), 1);
  EXPECT_EQ(TextToFloatRaw("+1,5E+1"), 15);
  EXPECT_EQ(TextToFloatRaw("1e400"), DBL_MAX);
  // The library's reader also takes these words; they are no numbers here.
  for (const char* word : {"NAN", "nan", "-nan", "inf", "-Infinity", "+inf"})
    EXPECT_EQ(TextToFloatRaw(word), 0) << word;
}

TEST(TextToNumbers, LooseIntegersSaturate) {
  // These rows hold digit-only reading and reading through a double to the same answers. "12e1"
  // must give 120 and not stop at 12, and "-2147483648" must be reached exactly although its
  // magnitude is one above INT32_MAX.
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12,7", 12},  {"-12,7", -12},      {"3e9", INT32_MAX}, {"-3e9", INT32_MIN},
      {"", 0},       {"ACTIVE", 1},       {"x", 0},           {"2147483647", INT32_MAX},
      {"1e999", INT32_MAX},
      // Whole numbers read directly agree with the float way.
      {" - 1 234 kW", -1234}, {"+7", 7}, {"--5", 0}, {"5-", 0},
      {"99999999999999999999", INT32_MAX}, {"-99999999999999999999", INT32_MIN},
      {"-2147483648", INT32_MIN}, {"12e1", 120}, {"false", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToIntLoose(c.text), c.value) << c.text;

  EXPECT_EQ(TextToByteClamp("300"), 255);
  EXPECT_EQ(TextToByteClamp("-5"), 0);
  EXPECT_EQ(TextToSmallClamp("200"), 127);
  EXPECT_EQ(TextToSmallClamp("-200"), -128);
  EXPECT_EQ(TextToWordClamp("70000"), 65535);
  EXPECT_EQ(TextToShortClamp("-40000"), -32768);
  EXPECT_EQ(TextToWordSat("-1"), 0);
  EXPECT_EQ(TextToWordSat("65535"), 65535);
  EXPECT_EQ(TextToIntClamp("50", 0, 10), 10);
  // The max of 3 is below the min, so it is raised to 10 and the range shrinks to that single
  // value.
  EXPECT_EQ(TextToIntClamp("5", 10, 3), 10);

  EXPECT_EQ(TextToInt64Loose("123456789012"), 123456789012);
  EXPECT_EQ(TextToInt64Loose("-1e30"), INT64_MIN);
  // The value would fit in 64 bits; it is the length above 16 that gives 0. "-1e30" is short
  // enough to be read and then saturates.
  EXPECT_EQ(TextToInt64Loose("12345678901234567"), 0);  // 17 characters
  EXPECT_EQ(TextToInt64Loose(""), 0);
}

TEST(TextToNumbers, Booleans) {
  EXPECT_FALSE(TextToBoolLoose("inactive"));
  // The comparison is made on the float, so a fraction counts as true; going through an integer
  // would truncate 0,5 to 0 first.
  EXPECT_TRUE(TextToBoolLoose("0,5"));
  EXPECT_FALSE(TextToBoolLoose("-1"));
  EXPECT_FALSE(TextToBoolLoose("yes"));
  EXPECT_TRUE(TextToBoolLoose("True"));
  EXPECT_TRUE(TextToBoolLoose("ActiVATED"));

  // Starting from true shows that an empty text really writes false. The return value only tells
  // whether the text was recognised, so it is true here while the value is false.
  bool value = true;
  EXPECT_TRUE(TextToBoolStrict("", value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(TextToBoolStrict("tRuE", value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(TextToBoolStrict("FALSE", value));
  EXPECT_FALSE(value);
  EXPECT_FALSE(TextToBoolStrict("yes", value));
  EXPECT_FALSE(TextToBoolStrict("TRU", value));  // fewer than four letters
  EXPECT_FALSE(TextToBoolStrict("1", value));
}

TEST(TextToNumbers, DigitsHexAndBits) {
  EXPECT_EQ(DigitsToInt(" 12 34x5"), 1234);
  EXPECT_EQ(DigitsToInt("-5"), 0);
  EXPECT_EQ(DigitsToInt(""), 0);
  EXPECT_EQ(DigitsToInt("99999999999"), INT32_MAX);

  EXPECT_EQ(HexTextToInt("1F"), 0x1Fu);
  EXPECT_EQ(HexTextToInt("0x1F"), 0x1Fu);  // "x" skipped
  // The ninth character is dropped, not the first: the result is 0x12345678 and not 0x23456789.
  EXPECT_EQ(HexTextToInt("123456789"), 0x12345678u);
  EXPECT_EQ(HexTextToInt("ffffffff"), 0xFFFFFFFFu);
  EXPECT_EQ(HexTextToInt(""), 0u);

  EXPECT_EQ(HexTextToInt64("FFFFFFFFFFFFFFFF"), UINT64_MAX);
  EXPECT_EQ(HexTextToInt64("12G"), 0u);
  EXPECT_EQ(HexTextToInt64("12345678901234567"), 0u);
  EXPECT_EQ(HexTextToInt64(""), 0u);

  EXPECT_EQ(HexPairToByte("A5"), 0xA5);
  EXPECT_EQ(HexPairToByte("a"), 0);
  EXPECT_EQ(HexPairToByte("ZZ"), 0);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('g'), 0);

  EXPECT_EQ(BinTextToInt("101"), 5u);
  // An unknown character still takes up its bit position and leaves it 0, so "1x1" reads as 101.
  // The hex reader differs: a skipped character there takes no position.
  EXPECT_EQ(BinTextToInt("1x1"), 5u);
  EXPECT_EQ(BinTextToInt(std::string(40, '1')), 0xFFFFFFFFu);
  EXPECT_EQ(BinTextToInt("1" + std::string(32, '0')), 0u);  // bit 32 ignored
}

TEST(Conversions, FloatToIntegerSaturates) {
  EXPECT_EQ(FloatToIntSat(kNaN), 0);
  EXPECT_EQ(FloatToIntSat(3e9), INT32_MAX);
  EXPECT_EQ(FloatToIntSat(-3e9), INT32_MIN);
  EXPECT_EQ(FloatToIntSat(kInf), INT32_MAX);
  EXPECT_EQ(FloatToIntSat(-2.7), -2);
  EXPECT_EQ(FloatToIntSat(2.7), 2);
  EXPECT_EQ(FloatToInt64Sat(kNaN), 0);
  EXPECT_EQ(FloatToInt64Sat(1e19), INT64_MAX);
  // 2^63 is one above INT64_MAX, which a double cannot hold exactly. The limit itself must already
  // saturate, since converting it to int64_t is undefined.
  EXPECT_EQ(FloatToInt64Sat(9223372036854775808.0), INT64_MAX);
  EXPECT_EQ(FloatToInt64Sat(-1e19), INT64_MIN);
  EXPECT_EQ(FloatToInt64Sat(-2.5), -2);
}

TEST(Conversions, Rounding) {
  // -2.3 has no exact double, hence the tolerant compare; results that are whole numbers are
  // compared exactly.
  EXPECT_DOUBLE_EQ(RoundFloat(1, -2.25), -2.3);
  EXPECT_EQ(RoundFloat(0, 2.5), 3);
  EXPECT_EQ(RoundFloat(0, -2.5), -3);
  EXPECT_DOUBLE_EQ(RoundFloat(2, 1.234), 1.23);
  EXPECT_EQ(RoundFloat(9, 1.23456789012), 1.23456789012);
  EXPECT_EQ(RoundFloat(0, 1e300), 1e300);  // no overflow on huge values

  // The integer part has five digits, at least the three asked for, so only the fraction is
  // dropped: 12345, not 12300. Likewise 56.78 at two digits gives 56, not 57.
  EXPECT_EQ(RoundSignificant(3, 12345.6), 12345);
  EXPECT_DOUBLE_EQ(RoundSignificant(3, 1.23456), 1.23);
  EXPECT_EQ(RoundSignificant(2, 56.78), 56);
  // The whole-value path saturates at the 64-bit range, unlike RoundFloat, which returns 1e300
  // unchanged.
  EXPECT_EQ(RoundSignificant(2, -1e300), double(INT64_MIN));
}

TEST(Conversions, ClampsAndCompares) {
  EXPECT_EQ(ClampInt(5, 10, 3), 10);  // the max is raised to the min
  EXPECT_EQ(ClampInt(5, 0, 3), 3);
  EXPECT_EQ(ClampToByte(-1), 0);
  EXPECT_EQ(ClampToByte(256), 255);
  EXPECT_EQ(ClampToWord(-1), 0);
  EXPECT_EQ(ClampToWord(65534), 65534);
  EXPECT_EQ(ClampToWord(65535), 65535);
  EXPECT_EQ(ClampToWord(70000), 65535);
  EXPECT_EQ(ClampNonNegative(-3), 0);
  EXPECT_EQ(ClampFloat(5.5, 0, 5), 5);
  EXPECT_TRUE(InRange(5, 5, 5));
  EXPECT_FALSE(InRange(6, 5, 5));

  EXPECT_EQ(CompareFloat(1.0, 1.05, 0.1), kCompareEqual);
  EXPECT_EQ(CompareFloat(1.0, 1.2, 0.1), kCompareSmaller);
  // The sign of the tolerance is ignored: -0.1 works as 0.1, and the difference of 0.2 exceeds it.
  EXPECT_EQ(CompareFloat(1.2, 1.0, -0.1), kCompareGreater);
  EXPECT_EQ(CompareInt(3, 3), kCompareEqual);
  EXPECT_EQ(CompareInt(INT32_MIN, 0), kCompareSmaller);
  EXPECT_EQ(CompareBool(true, false), kCompareGreater);

  EXPECT_EQ(MagnitudeDigits(5), 1);
  // Powers of ten belong to the lower step, so 10 gives 1 although it has two digits;
  // DigitCount(10) below gives 2.
  EXPECT_EQ(MagnitudeDigits(10), 1);
  EXPECT_EQ(MagnitudeDigits(10.5), 2);
  EXPECT_EQ(MagnitudeDigits(-500), 3);
  EXPECT_EQ(MagnitudeDigits(kInf), 14);  // ends: infinity counts as 99999999999999

  EXPECT_EQ(DigitCount(0), 1);
  EXPECT_EQ(DigitCount(10), 2);
  EXPECT_EQ(DigitCount(-100), 3);
  EXPECT_EQ(DigitCount(INT32_MIN), 10);

  EXPECT_EQ(AddSat2G(1999999999, 5), 2000000000);
  // The sum does not fit in 32 bits, so it has to be formed wider or checked beforehand. The cap
  // applies at the top, and the case below saturates at INT32_MIN.
  EXPECT_EQ(AddSat2G(INT32_MAX, INT32_MAX), 2000000000);
  EXPECT_EQ(AddSat2G(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(BytesToKo(0), 0);
  EXPECT_EQ(BytesToKo(1), 1);
  EXPECT_EQ(BytesToKo(2048), 2);
  // 9 / 0.75 + 0.5 is 12.5, truncated to 12; 12 points give 16.5 and so 16.
  EXPECT_EQ(PointsToPixels(9), 12);
  EXPECT_EQ(PointsToPixels(12), 16);
  EXPECT_TRUE(IsSerialPlain(1900000000));
  EXPECT_FALSE(IsSerialPlain(1899999999));
  EXPECT_FALSE(IsValidRef(0));
  EXPECT_FALSE(IsValidRef(0xFFFFFFFFu));
}

TEST(BooleansAndBits, All) {
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(BoolToTextLower(false), "false");
  EXPECT_EQ(BoolToYesNo(true), "Yes");
  EXPECT_EQ(BoolToDigit(false), "0");
  EXPECT_TRUE(TestBit32(0x80000000u, 31));
  // Shifting a 32-bit value by 32 or by a negative count is undefined in C++, so bit numbers need
  // a range check before the shift. Without it, a processor that takes the count modulo 32 would
  // turn bit 40 into bit 8.
  EXPECT_FALSE(TestBit32(0xFFFFFFFFu, 32));
  EXPECT_FALSE(TestBit32(0xFFFFFFFFu, -1));
  EXPECT_EQ(SetBit32(0, 31), 0x80000000u);
  EXPECT_EQ(SetBit32(5, 40), 5u);
  EXPECT_EQ(ClearBit32(7, 1), 5u);
  EXPECT_EQ(ToggleBit32(5, 0), 4u);
  EXPECT_EQ(BitValue(-1), 0u);

  uint8_t bytes[2] = {0, 0};
  // Bit 9 is bit 1 of byte 1, which has the value 2. Bit 16 would be in byte 2, just behind this
  // two-byte array.
  SetBitInBytes(bytes, 9);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_TRUE(TestBitInBytes(bytes, 9));
  SetBitInBytes(bytes, 16);  // past the array: nothing written
  EXPECT_FALSE(TestBitInBytes(bytes, 16));
  ClearBitInBytes(bytes, 9);
  EXPECT_EQ(bytes[1], 0);

  EXPECT_TRUE(HasEvenParity(0));
  EXPECT_TRUE(HasEvenParity(0x03));
  EXPECT_FALSE(HasEvenParity(0x07));
}

TEST(Sanitize, SpecialDoubles) {
  EXPECT_EQ(SanitizeDouble(kNaN), 0.0);
  EXPECT_EQ(SanitizeDouble(kInf), kInfinityStandIn);
  EXPECT_EQ(SanitizeDouble(-kInf), -kInfinityStandIn);
  EXPECT_EQ(SanitizeDouble(1.5), 1.5);
}

}  // namespace
