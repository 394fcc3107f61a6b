// Numbers as short texts and back, clamps, compares and small bit helpers.
//
// These are the station's rules for what a number looks like:
// - numbers are written with "," as decimal separator (FloatToTextTrimDot
//   alone writes "."), up to 8 decimals with trailing zeros removed unless a
//   fixed count is asked for;
// - texts are read loosely: blanks skipped, "," and "." both separators,
//   trailing garbage ignored, TRUE/ACTIVE and FALSE/INACTIVE (first four
//   letters, any case) read as 1 and 0, and anything unreadable reads as 0;
// - integers saturate instead of overflowing; a NaN counts as 0 and an
//   infinity as +-99999999999999 before any use.
//
// No operation here fails or throws: bad input gives 0 (or 0.0, or false),
// numbers out of range saturate or clamp, and over-long results are cut to
// the length stated for the operation.
//
// Texts are std::string holding Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The station's decimal separator.
inline constexpr char kDecimalSeparator = ',';

// Compare codes used throughout the station.
enum : int {
  kCompareEqual = 0,
  kCompareGreater = 1,  // first greater
  kCompareSmaller = 2,  // first smaller
};

// What an infinity becomes before any use.
inline constexpr double kInfinityStandIn = 99999999999999.0;

// ---- Integers to text --------------------------------------------------

std::string IntToText(int32_t value);
// As IntToText, but 0 gives an empty text.
std::string IntToTextOrEmpty(int32_t value);
// Exactly width (0..15) characters: the lowest digits of |value| right
// aligned and left-filled with "0"; a negative value has "-" in the first
// position instead of its first character (-5, 3 -> "-05").
std::string IntToTextPadded(int32_t value, int width);
// The text followed by blanks, cut to width (0: the plain text); at most 15.
std::string IntToTextLeft(int32_t value, int width);
// Width 0: the plain text; else width capped at 10, the digits right aligned
// with blanks (only the lowest digits when longer), "-" in the first
// position of a negative value.
std::string IntToTextRight(int32_t value, int width);
// Digits in groups of three separated by one blank from 1000 on
// ("-1 234 567"); at most 15 characters.
std::string IntToTextGrouped(int32_t value);
std::string CardinalToText(uint32_t value);
// Exactly ten digits, zero-padded.
std::string CardinalToText10(uint32_t value);
std::string Int64ToText(int64_t value);
// The lowest digits (0..16) hex digits, upper case.
std::string IntToHexText(uint32_t value, int digits);
std::string IntToHex8(uint32_t value);
// "$" and eight hex digits.
std::string IntToHexDollar(uint32_t value);
std::string Int64ToHexText(uint64_t value, int digits);
std::string ByteToHex(uint8_t value);
// The lowest bits (clamped 0..32) as "0"/"1", highest first.
std::string IntToBinText(uint32_t value, int bits);
std::string ByteToBinText(uint8_t value);
// Bits 15..8, ".", bits 7..0.
std::string WordToBinText(uint16_t value);
// Low 16 bits, "-", high 16 bits, five digits each ("00001-00002"); plain
// decimal above 1,899,999,999; "#####-#####" for the invalid 0 and -1.
std::string SerialToText(uint32_t value);
// Grouped kilobytes, a blank and the unit word in the current language.
std::string SizeToKoText(int64_t bytes);
// Grouped count, a blank and the word for bytes in the current language.
std::string IntToByteCountText(int32_t count);

// ---- Floats to text ----------------------------------------------------

// NaN -> 0.0, +-infinity -> +-99999999999999.0.
double SanitizeDouble(double value);
// The writer behind the float texts: exactly `decimals` digits after
// `separator`, rounded once half away from zero at the 14th significant digit
// or the last decimal, whichever comes first; values needing more than 14
// integer digits in exponent notation ("1,2345E+15"). With `trim`, trailing
// zeros and a bare separator are removed. At most 31 characters.
std::string FloatToTextCore(double value, int decimals, char separator, bool trim);
// The same into a buffer, without allocating (formulas convert numbers on
// every evaluation); answers the length.
inline constexpr size_t kFloatTextBufSize = 32;
size_t FloatToTextCoreInto(double value, int decimals, char separator, bool trim,
                           char (&out)[kFloatTextBufSize]);
// The same as a view of the buffer.
inline std::string_view FloatToTextView(double value, int decimals, char separator, bool trim,
                                        char (&out)[kFloatTextBufSize]) {
  const size_t n = FloatToTextCoreInto(value, decimals, separator, trim, out);
  return {out, n < kFloatTextBufSize ? n : kFloatTextBufSize};
}
// Up to 8 decimals, ",", trailing zeros removed (12.5 -> "12,5", 12 -> "12").
std::string FloatToTextTrim(double value);
// The same with ".".
std::string FloatToTextTrimDot(double value);
// Exactly `decimals` decimals (0..15), ",".
std::string FloatToTextDec(int decimals, double value);
// Fixed width: int_digits integer digits and `decimals` decimals, left-filled
// with "0" (-5.5, 3, 1 -> "-005,5"); a text too long keeps its last
// characters behind "#" (123.4, 2, 1 -> "#3,4"). int_digits 0: FloatToTextDec.
std::string FloatToTextWidth(int int_digits, int decimals, double value);
// Number of decimals FloatToTextTrim shows (0..8).
int DecimalCount(double value);

// ---- Text to numbers ---------------------------------------------------

// Loose reading (see the file comment): "12,7" and "12.7" give 12.7,
// "1 000" gives 1000, "25 kW" gives 25, "TRUE" gives 1, "1.2.3" and "abc" 0.
double TextToFloatLoose(std::string_view text);
// A strict decimal text with "," as separator (blanks around it allowed);
// 0.0 when it is not a number; saturated at +-DBL_MAX when out of range.
double TextToFloatRaw(std::string_view text);
// Empty text 0, else FloatToIntSat(TextToFloatLoose(text)).
int32_t TextToIntLoose(std::string_view text);
// A Boolean word gives its value, else TextToFloatLoose(text) > 0.
bool TextToBoolLoose(std::string_view text);
// True when the text is a Boolean word or empty (empty reads as false);
// `value` gets the word's value (false when not recognised).
bool TextToBoolStrict(std::string_view text, bool& value);
// ClampInt(TextToIntLoose(text), min, max).
int32_t TextToIntClamp(std::string_view text, int32_t min, int32_t max);
uint8_t TextToByteClamp(std::string_view text);
int8_t TextToSmallClamp(std::string_view text);
uint16_t TextToWordClamp(std::string_view text);
int16_t TextToShortClamp(std::string_view text);
// ClampToWord(TextToIntLoose(text)).
uint16_t TextToWordSat(std::string_view text);
// Texts of 1..16 characters: FloatToInt64Sat(TextToFloatLoose(text)); else 0.
int64_t TextToInt64Loose(std::string_view text);
// Blanks skipped, decimal digits read until any other character, no sign;
// saturates at 2147483647.
int32_t DigitsToInt(std::string_view text);
// Hex value of the first 8 characters, other characters among them skipped.
uint32_t HexTextToInt(std::string_view text);
// Texts of 1..16 hex digits; 0 for any other character or length.
uint64_t HexTextToInt64(std::string_view text);
// Byte of the first two characters; 0 when shorter.
uint8_t HexPairToByte(std::string_view text);
// 0..15 for 0-9, A-F, a-f; 0 otherwise.
uint8_t HexDigitValue(char c);
// 0..15 for 0-9, A-F, a-f; -1 otherwise.
int HexDigitOrNegative(char c);
// Last character = bit 0; a "1" sets its bit; bits above 31 ignored.
uint32_t BinTextToInt(std::string_view text);
// Reads "low-high", "low high" (blank at the sixth position) or a plain
// number back into a serial number.
uint32_t TextToSerial(std::string_view text);

// ---- Conversions, clamps and compares ----------------------------------

// NaN 0; saturated to the 32-bit range; else truncated toward zero.
int32_t FloatToIntSat(double value);
int64_t FloatToInt64Sat(double value);
inline bool FloatToBool(double value) { return value > 0; }
// Rounded half away from zero to `decimals` (0..8) decimals; more than 8
// leaves the value unchanged.
double RoundFloat(int decimals, double value);
// Rounded to `digits` significant digits, or truncated to a whole value when
// the integer part alone has at least that many.
double RoundSignificant(int digits, double value);
double ClampFloat(double value, double min, double max);
// 0 when a and b differ by no more than |tolerance|, else 1 (a > b) or 2.
int CompareFloat(double a, double b, double tolerance);
// 1 up to 10, 2 above 10 up to 100, and so on.
int MagnitudeDigits(double value);
// A max below min is first raised to min.
int32_t ClampInt(int32_t value, int32_t min, int32_t max);
uint8_t ClampToByte(int32_t value);
// <= 0 gives 0, above 65534 gives 65535.
uint16_t ClampToWord(int32_t value);
int32_t ClampNonNegative(int32_t value);
inline bool InRange(int32_t value, int32_t low, int32_t high) {
  return low <= value && value <= high;
}
int CompareInt(int32_t a, int32_t b);
// True counts as greater.
int CompareBool(bool a, bool b);
// Decimal digits of |value| (1 for 0..9).
int DigitCount(int32_t value);
// counter + increment, capped at 2,000,000,000.
int32_t AddSat2G(int32_t counter, int32_t increment);
// count div 1024, at least 1 for a positive count.
int64_t BytesToKo(int64_t count);
// points / 0.75 + 0.5, truncated toward zero.
int32_t PointsToPixels(int16_t points);
// Serial numbers above 1,899,999,999 are shown plain.
inline bool IsSerialPlain(uint32_t value) { return value > 1899999999u; }
// 0 and -1 (all bits set) are not valid references or serial numbers.
inline bool IsValidRef(uint32_t value) { return value != 0 && value != 0xFFFFFFFFu; }

// ---- Booleans and bits -------------------------------------------------

inline int32_t BoolToInt(bool b) { return b ? 1 : 0; }
inline double BoolToFloat(bool b) { return b ? 1.0 : 0.0; }
inline bool IntToBool(int32_t value) { return value > 0; }
std::string BoolToText(bool b);       // "True" / "False"
std::string BoolToTextLower(bool b);  // "true" / "false"
std::string BoolToYesNo(bool b);      // "Yes" / "No"
std::string BoolToDigit(bool b);      // "1" / "0"
// Bit n (0..31); for n outside that range false or the value unchanged.
bool TestBit32(uint32_t value, int n);
uint32_t SetBit32(uint32_t value, int n);
uint32_t ClearBit32(uint32_t value, int n);
uint32_t ToggleBit32(uint32_t value, int n);
// Only bit n set; 0 for n outside 0..31.
uint32_t BitValue(int n);
// Bit n of a byte array: bit n mod 8 of byte n div 8. A bit past the array
// reads false and is not written.
bool TestBitInBytes(std::span<const uint8_t> bytes, int n);
void SetBitInBytes(std::span<uint8_t> bytes, int n);
void ClearBitInBytes(std::span<uint8_t> bytes, int n);
bool HasEvenParity(uint8_t value);
// Called from long loops (scheduler, evaluator, float operations); does
// nothing on this host.
inline void IdleHook() {}
