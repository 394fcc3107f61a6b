/*
 * Converts integers, floats, serials and Booleans to text and back, and holds the clamps, compares
 * and bit helpers that go with them. Floats are written through FloatToTextCoreInto, which picks
 * fixed or exponent notation and rounds halves away from zero with the help of DecimalExponent and
 * IsTieAt. Loose reading tries the Boolean words first, then a quick one-pass decimal reader, then
 * a full parser; the loose integer readers build on the same path and saturate at the ends of
 * their range. Unreadable text gives 0 and not an error. The functions share only constant tables,
 * so they can be called in any order.
 */
#include "kernel/lib/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "kernel/lib/char_codes.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"

namespace {

static_assert(kFloatTextBufSize > 31);
constexpr size_t kFloatTextMax = 31;
// The longest fixed text is a sign, 14 integer digits, a separator and 15 decimals: 1 + 14 + 1 +
// 15 = 31, which is kFloatTextMax. Raising this limit or kSignificantDigits would make the final
// copy cut digits off.
constexpr int kMaxFixedDecimals = 15;
// Significant digits the float writer keeps.
constexpr int kSignificantDigits = 14;

// The table ends at 1e22 because that is the largest power of ten a double holds exactly. The
// exactness matters to DecimalExponent, which compares against these entries, and to
// ReadPlainDecimal, which divides by them.
constexpr std::array<double, 23> kPow10 = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Nearest doubles to 10^-k.
constexpr std::array<double, 23> kNegPow10 = [] {
  std::array<double, 23> t{};
  // The divisor is exact, so this single division is correctly rounded.
  for (size_t k = 0; k < t.size(); ++k) t[k] = 1.0 / kPow10[k];
  return t;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

using char_codes::IsDigit;
using char_codes::IsHexDigit;
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// |value| without overflow for INT_MIN.
inline uint32_t Magnitude(int32_t value) {
  // The subtraction is done in unsigned arithmetic, where it wraps: INT_MIN gives 2147483648,
  // while negating it as a signed int would overflow.
  return value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
}

// Appends the decimal digits of an unsigned number.
void AppendDigits(std::string& out, uint64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

// Takes the sign apart from the magnitude so that the most negative number needs no negation here.
// A blank goes in wherever a multiple of three digits is left: 1234567 has n = 7, so blanks come
// before i = 1 and i = 4, giving "1 234 567".
std::string GroupedText(bool negative, uint64_t magnitude) {
  char digits[24];
  const auto res = std::to_chars(digits, digits + sizeof digits, magnitude);
  const size_t n = size_t(res.ptr - digits);
  std::string out;
  if (negative) out.push_back('-');
  for (size_t i = 0; i < n; ++i) {
    if (i != 0 && (n - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

// a = m x 2^e2 with a whole m, read from the bits of a finite a >= 0.
struct TBinary {
  uint64_t m;
  int e2;
  int biased;
};

TBinary Decompose(double a) {
  const uint64_t bits = std::bit_cast<uint64_t>(a);
  const int biased = int((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
  // Subnormal numbers and zero have no implicit leading bit and share one fixed exponent.
  if (biased == 0) return {frac, -1074, 0};
  // The implicit leading bit is put back. For 1.0 the biased exponent is 1023, so m = 2^52 and e2
  // = -52, and their product is 1 again.
  return {frac | (uint64_t(1) << 52), biased - 1075, biased};
}

// floor(log10(a)) for a finite a > 0, exact where it decides the rounding
// position (whole powers of ten up to 1e22 are exact doubles).
int DecimalExponent(double a) {
  const TBinary b = Decompose(a);
  if (b.biased == 0) return int(std::floor(std::log10(a)));
  // floor(log2 a) x log10(2), by 1233 / 4096; the answer is est or est + 1.
  const int est = ((b.biased - 1023) * 1233) >> 12;
  // For a = 1000 the binary exponent is 9, so est = 9 x 1233 >> 12 = 2 and next = 3; a >= 1e3 then
  // selects 3, while 999 has the same est and stays at 2. For 0.05 the binary exponent is -5, est
  // is -2, and 0.05 < 0.1 keeps it.
  const int next = est + 1;
  if (next >= 0 && next < int(kPow10.size())) return a >= kPow10[size_t(next)] ? next : est;
  if (next < 0 && next > -int(kPow10.size())) {
    return a >= kNegPow10[size_t(-next)] ? next : est;
  }
  return int(std::floor(std::log10(a)));
}

// True when a x 10^p lies exactly halfway between two whole numbers, where
// to_chars would round to even and the station rounds away from zero.
bool IsTieAt(double a, int p) {
  if (!(a > 0) || !std::isfinite(a)) return false;
  const TBinary b = Decompose(a);
  const int tz = std::countr_zero(b.m);
  if (p >= 0) {
    // 2 a 10^p = m 5^p 2^(e2+1+p): odd whole number when m has exactly
    // -(e2+1+p) trailing zero bits.
    const int s = -(b.e2 + 1 + p);
    return s >= 0 && tz == s;
  }
  // 2 a / 10^q = (m / 5^q) 2^(e2+1-q): 5^q must divide m.
  const int q = -p;
  // A nonzero m is below 2^53, about 9.0e15, and 5^23 is about 1.2e16, so no larger power can
  // divide it. The check also keeps five_q from overflowing.
  if (q > 22) return false;
  uint64_t five_q = 1;
  for (int i = 0; i < q; ++i) five_q *= 5;
  if (b.m % five_q != 0) return false;
  return b.e2 + 1 - q + tz == 0;
}

// a rounded half away from zero to p decimals, in fixed notation with ".".
size_t FixedDigits(char* buf, size_t size, double a, int p) {
  // A tie is moved up to the next double, so that to_chars no longer sees a half: 2.5 with p = 0
  // gives "3" where rounding to even would give "2". Other values go through untouched.
  const double v = IsTieAt(a, p) ? std::nextafter(a, HUGE_VAL) : a;
  const auto res = std::to_chars(buf, buf + size, v, std::chars_format::fixed, p);
  return size_t(res.ptr - buf);
}

// Exponent notation with 14 significant digits, trailing zeros of the
// mantissa removed: "1,2345678901235E+15".
std::string ExponentText(bool negative, double a, char separator) {
  char buf[48];
  const int e = DecimalExponent(a);
  const int p = kSignificantDigits - 1;
  // Scientific notation with p decimals rounds at decimal place p - e of the number itself, so the
  // tie test is made there. For 100000000000005, e is 14 and the place is -1: the number is
  // halfway between two tens and goes up.
  const double v = IsTieAt(a, p - e) ? std::nextafter(a, HUGE_VAL) : a;
  const auto res =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, p);
  const std::string_view text(buf, size_t(res.ptr - buf));
  const size_t epos = text.find('e');
  std::string_view mantissa = text.substr(0, epos);
  std::string_view exponent = text.substr(epos + 1);
  if (mantissa.find('.') != std::string_view::npos) {
    while (mantissa.back() == '0') mantissa.remove_suffix(1);
    if (mantissa.back() == '.') mantissa.remove_suffix(1);
  }
  std::string out;
  if (negative) out.push_back('-');
  for (char c : mantissa) out.push_back(c == '.' ? separator : c);
  out.push_back('E');
  out.push_back(exponent.front() == '-' ? '-' : '+');
  // The sign has been written, so only the digits remain; leading zeros go but one digit is kept,
  // so "+05" ends as "5".
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.append(exponent);
  return out;
}

// Reads a number in the form [sign] digits [. digits] [e [sign] digits],
// with at least one mantissa digit and nothing around it. False when the
// text has another form. The text holds only digits, signs, "e", "E" and
// ".", so from_chars (which stops where its own form ends) checks the form.
bool ParseNumber(const char* s, size_t n, double& out) {
  // Set before the form is checked: the callers ignore the returned flag and rely on a refused
  // text leaving 0 here.
  out = 0.0;
  size_t start = 0;
  if (n > 1 && s[0] == '+') {
    // from_chars takes no leading "+", so it is skipped by hand. Without this test "+-5" would
    // then be read as -5.
    if (s[1] == '-') return false;
    start = 1;
  }
  // Decimal numbers only: from_chars also takes "nan", "inf" and "infinity".
  const size_t lead = start < n && s[start] == '-' ? start + 1 : start;
  if (lead >= n || !((s[lead] >= '0' && s[lead] <= '9') || s[lead] == '.')) return false;
  double value = 0.0;
  const auto res = std::from_chars(s + start, s + n, value);
  if (res.ptr != s + n) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // Only a large exponent gets here (texts are at most 255 characters).
    const std::string_view text(s, n);
    const size_t e = text.find_first_of("eE");
    const bool exponent_down = e + 1 < n && s[e + 1] == '-';
    // from_chars leaves value unset on a range error, so the limit is chosen from the sign of the
    // exponent: "1e-400" becomes 0 and "1e400" becomes DBL_MAX.
    value = exponent_down ? 0.0 : DBL_MAX;
    if (s[start] == '-') value = -value;
  } else if (res.ec != std::errc()) {
    return false;
  }
  out = value;
  return true;
}

// What the loose reader does with each byte: stop, skip, or keep as the
// character given ("." for both separators).
constexpr char kLooseStop = 0;
constexpr char kLooseSkip = 1;
constexpr std::array<char, 256> kLooseKeep = [] {
  // Zero filling makes kLooseStop the default, so a byte not listed below ends the scan. The two
  // markers, 0 and 1, cannot be mistaken for a kept character.
  std::array<char, 256> t{};
  for (char c = '0'; c <= '9'; ++c) t[size_t(c)] = c;
  for (char c : {'+', '-', 'e', 'E'}) t[size_t(c)] = c;
  t[size_t(',')] = '.';
  t[size_t('.')] = '.';
  t[size_t(' ')] = kLooseSkip;
  return t;
}();

// The common loose text, read in one pass: blanks, an optional sign, at
// most 15 digits with at most one separator, then the end or a character
// that ends the scan. The value is then exact or correctly rounded (a whole
// number below 2^53 divided by an exact power of ten), as the full reader
// would give. False for every other text, which takes the full reader.
bool ReadPlainDecimal(std::string_view text, double& out) {
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool negative = false;
  bool any_kept = false;
  bool separator = false;
  for (char c : text) {
    const char k = kLooseKeep[static_cast<unsigned char>(c)];
    if (k == kLooseStop) break;
    if (k == kLooseSkip) continue;
    if (IsDigit(k)) {
      // Leading zeros count too. With at most 15 digits the mantissa stays below 2^53 and decimals
      // stays inside kPow10; a longer text goes to the full reader.
      if (++digits > 15) return false;
      mantissa = mantissa * 10 + uint64_t(k - '0');
      // For "12,5" the mantissa grows to 125 and only the 5 is counted here, so the result is 125
      // / 10 = 12.5.
      decimals += separator ? 1 : 0;
    } else if (k == '.') {
      // A sign counts as kept, so "-,5" passes this test and reads as -0.5, while ",5" gives 0.
      // TextToFloatLoose makes the same distinction for texts that reach the full reader.
      if (!any_kept) {
        out = 0.0;  // a text that begins with its separator reads as 0
        return true;
      }
      if (separator) return false;
      separator = true;
    } else if (k == '-' && !any_kept) {
      negative = true;
    } else if (k != '+' || any_kept) {
      return false;  // exponents and inner signs: the full reader decides
    }
    any_kept = true;
  }
  if (digits == 0) return false;
  const double value = double(mantissa) / kPow10[size_t(decimals)];
  out = negative ? -value : value;
  return true;
}

// True when the first four characters spell one of the Boolean words.
bool ReadBoolWord(std::string_view text, bool& value) {
  if (text.size() < 4) return false;
  switch (text[0]) {
    case 'T': case 't': case 'A': case 'a': case 'F': case 'f': case 'I': case 'i':
      break;
    default:
      return false;
  }
  char w[4];
  for (int i = 0; i < 4; ++i) w[i] = AsciiUpper(text[size_t(i)]);
  const std::string_view word(w, 4);
  if (word == "TRUE" || word == "ACTI") {
    value = true;
    return true;
  }
  if (word == "FALS" || word == "INAC") {
    value = false;
    return true;
  }
  return false;
}

// Blanks skipped, digits read until another character, saturated at max.
uint64_t ReadDigits(std::string_view text, uint64_t max) {
  uint64_t value = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (!IsDigit(c)) break;
    value = value * 10 + uint64_t(c - '0');
    // Capping after each digit keeps the next multiplication by ten inside 64 bits however long
    // the text is; a capped value stays at max when more digits follow.
    if (value > max) value = max;
  }
  return value;
}

// The first part of a serial text is the low word and the second the high word, the order
// SerialToText writes: "00001-00002" gives 2 x 65536 + 1 = 131073. Each part is capped at 65535,
// so one cannot spill into the other.
uint32_t SerialFromParts(std::string_view low_text, std::string_view high_text) {
  const uint32_t low = uint32_t(std::min<uint64_t>(ReadDigits(low_text, 65535), 65535));
  const uint32_t high = uint32_t(std::min<uint64_t>(ReadDigits(high_text, 65535), 65535));
  return high * 65536u + low;
}

}  // namespace

// ---- Integers to text --------------------------------------------------

std::string IntToText(int32_t value) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string IntToTextOrEmpty(int32_t value) {
  return value == 0 ? std::string() : IntToText(value);
}

// The width is exact, so a number that is too long loses its leading digits: 12345 at width 3
// gives "345". The sign takes the first place and may replace a digit: -7 at width 4 gives "-007",
// and -1234 gives "-234". A width of 0 or less gives an empty text.
std::string IntToTextPadded(int32_t value, int width) {
  width = std::clamp(width, 0, 15);
  std::string out(size_t(width), '0');
  uint32_t mag = Magnitude(value);
  for (int i = width - 1; i >= 0 && mag != 0; --i) {
    out[size_t(i)] = char('0' + mag % 10);
    mag /= 10;
  }
  if (value < 0 && width > 0) out[0] = '-';
  return out;
}

std::string IntToTextLeft(int32_t value, int width) {
  std::string out = IntToText(value);
  if (width <= 0) return out;
  const size_t w = size_t(std::min(width, 15));
  // resize both pads and cuts. Unlike the right-aligned form, a number that is too long keeps its
  // leading digits: 12345 at width 3 gives "123".
  out.resize(w, ' ');
  return out;
}

std::string IntToTextRight(int32_t value, int width) {
  if (width <= 0) return IntToText(value);
  const int w = std::min(width, 10);
  std::string out(size_t(w), ' ');
  uint32_t mag = Magnitude(value);
  int i = w - 1;
  // The body runs at least once, so that 0 is written as "0" and not as blanks only.
  do {
    out[size_t(i)] = char('0' + mag % 10);
    mag /= 10;
    --i;
  } while (i >= 0 && mag != 0);
  // The sign stands in the first column, not next to the digits: -5 at width 4 gives "-  5".
  if (value < 0) out[0] = '-';
  return out;
}

std::string IntToTextGrouped(int32_t value) {
  const uint32_t mag = Magnitude(value);
  if (mag < 1000) return IntToText(value);
  return GroupedText(value < 0, mag);
}

std::string CardinalToText(uint32_t value) {
  std::string out;
  AppendDigits(out, value);
  return out;
}

// Ten places hold the largest 32-bit value, 4294967295, so no digit is lost. TextToSerial needs
// the leading zeros to split the text after the fifth digit.
std::string CardinalToText10(uint32_t value) {
  std::string out(10, '0');
  for (int i = 9; i >= 0 && value != 0; --i) {
    out[size_t(i)] = char('0' + value % 10);
    value /= 10;
  }
  return out;
}

std::string Int64ToText(int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string IntToHexText(uint32_t value, int digits) {
  return Int64ToHexText(value, digits);
}

std::string IntToHex8(uint32_t value) { return Int64ToHexText(value, 8); }

std::string IntToHexDollar(uint32_t value) {
  std::string out = "$";
  out.append(Int64ToHexText(value, 8));
  return out;
}

// Digits are taken from the low end, so a short width drops the high ones: 0x1234 with 2 digits
// gives "34". The other hexadecimal writers for 32-bit and byte values go through here.
std::string Int64ToHexText(uint64_t value, int digits) {
  digits = std::clamp(digits, 0, 16);
  std::string out(size_t(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    out[size_t(i)] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

std::string ByteToHex(uint8_t value) { return Int64ToHexText(value, 2); }

std::string IntToBinText(uint32_t value, int bits) {
  bits = std::clamp(bits, 0, 32);
  std::string out(size_t(bits), '0');
  for (int i = 0; i < bits; ++i) {
    // Bit 0 belongs in the last place, so the position is mirrored: 5 at 4 bits gives "0101".
    if (value & (1u << i)) out[size_t(bits - 1 - i)] = '1';
  }
  return out;
}

std::string ByteToBinText(uint8_t value) { return IntToBinText(value, 8); }

std::string WordToBinText(uint16_t value) {
  return IntToBinText(value >> 8, 8) + "." + IntToBinText(value & 0xFF, 8);
}

std::string SerialToText(uint32_t value) {
  if (!IsValidRef(value)) return "#####-#####";
  if (IsSerialPlain(value)) return CardinalToText(value);
  // The low word comes first, so 131073 in this two-part form is "00001-00002". Both words are at
  // most 65535 and fit in five digits, and neither can turn negative in the cast.
  return IntToTextPadded(int32_t(value & 0xFFFF), 5) + "-" +
         IntToTextPadded(int32_t(value >> 16), 5);
}

std::string SizeToKoText(int64_t bytes) {
  const int64_t ko = BytesToKo(bytes);
  std::string out = GroupedText(ko < 0, ko < 0 ? uint64_t(0) - uint64_t(ko) : uint64_t(ko));
  out.push_back(' ');
  out.append(GetLangText(kTextKilobytes));
  return Cut(std::move(out), 15);
}

std::string IntToByteCountText(int32_t count) {
  std::string out = IntToTextGrouped(count);
  out.push_back(' ');
  out.append(GetLangText(kTextBytes));
  return Cut(std::move(out), kShortTextMax);
}

// ---- Floats to text ----------------------------------------------------

double SanitizeDouble(double value) {
  if (std::isnan(value)) return 0.0;
  if (std::isinf(value)) return value > 0 ? kInfinityStandIn : -kInfinityStandIn;
  return value;
}

namespace {
// The exponent form, cut to the float text's length.
size_t CopyOut(const std::string& text, char (&out)[kFloatTextBufSize]) {
  const size_t n = std::min(text.size(), kFloatTextMax);
  std::memcpy(out, text.data(), n);
  return n;
}
}  // namespace

// Writes the text into out and returns its length; no terminating zero is added. Numbers from 1e14
// upwards take the exponent form, smaller ones the fixed form with at most 14 significant digits,
// filled up with zeros to the decimals asked for. With trim set, trailing zeros and a bare
// separator are dropped.
size_t FloatToTextCoreInto(double value, int decimals, char separator, bool trim,
                           char (&out)[kFloatTextBufSize]) {
  const double x = SanitizeDouble(value);
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  const bool negative = x < 0;
  const double a = std::fabs(x);
  int p = decimals;
  if (a != 0) {
    const int e = DecimalExponent(a);
    if (e >= kSignificantDigits) return CopyOut(ExponentText(negative, a, separator), out);
    // For 1234.5 with 15 decimals asked, e is 3 and p becomes 10: four integer digits and ten
    // decimals make 14. The other five decimals are added as zeros below.
    p = std::min(decimals, kSignificantDigits - 1 - e);
  }
  // Written after a sign slot, so the text is made in place: "-", the
  // integer digits, then the decimals with the separator and padding zeros.
  char buf[80];
  char* const digits = buf + 1;
  const size_t len = FixedDigits(digits, 64, a, p);
  // to_chars writes exactly p decimals after "." (none and no "." for p = 0).
  const size_t int_len = p > 0 ? len - size_t(p) - 1 : len;
  // DecimalExponent looks at the value before rounding, so 99999999999999.9 passes the first test
  // and only here shows its 15 digits.
  if (int_len > size_t(kSignificantDigits)) {
    // Rounding carried into a 15th integer digit.
    return CopyOut(ExponentText(negative, a, separator), out);
  }
  // A value rounded to zero shows no sign.
  bool all_zero = true;
  for (size_t i = 0; i < len && all_zero; ++i) all_zero = digits[i] == '0' || digits[i] == '.';
  size_t end = len;
  if (decimals > 0) {
    if (p > 0) {
      digits[int_len] = separator;
    } else {
      digits[end++] = separator;
    }
    std::memset(digits + end, '0', size_t(decimals - p));
    end += size_t(decimals - p);
    // Trimming is done only where a separator was written, since that is what stops the loop:
    // "12,00" ends as "12". Without decimals the zeros of "100" would be eaten.
    if (trim) {
      while (digits[end - 1] == '0') --end;
      if (digits[end - 1] == separator) --end;
    }
  }
  char* begin = digits;
  if (negative && !all_zero) *--begin = '-';
  const size_t n = std::min(size_t(digits + end - begin), kFloatTextMax);
  std::memcpy(out, begin, n);
  return n;
}

std::string FloatToTextCore(double value, int decimals, char separator, bool trim) {
  char out[kFloatTextBufSize];
  return std::string(out, FloatToTextCoreInto(value, decimals, separator, trim, out));
}

std::string FloatToTextTrim(double value) {
  return FloatToTextCore(value, 8, kDecimalSeparator, true);
}

std::string FloatToTextTrimDot(double value) { return FloatToTextCore(value, 8, '.', true); }

std::string FloatToTextDec(int decimals, double value) {
  return FloatToTextCore(value, decimals, kDecimalSeparator, false);
}

// Pads the integer part with zeros, after the sign if there is one: 5.25 with 3 integer digits and
// 2 decimals gives "005,25". A text that is too long keeps its right end, with "#" in the first
// place: 12345.25 gives "#45,25".
std::string FloatToTextWidth(int int_digits, int decimals, double value) {
  std::string t = FloatToTextDec(decimals, value);
  if (int_digits <= 0) return t;
  int_digits = std::min(int_digits, int(kFloatTextMax));  // the text is cut there anyway
  // Same limits as in FloatToTextCoreInto, so that width is worked out from the number of decimals
  // really written.
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  const bool negative = !t.empty() && t[0] == '-';
  const size_t width =
      size_t(int_digits) + size_t(decimals) + (decimals > 0 ? 1 : 0) + (negative ? 1 : 0);
  if (t.size() <= width) {
    t.insert(negative ? 1 : 0, width - t.size(), '0');
    return Cut(std::move(t), kFloatTextMax);
  }
  std::string out = t.substr(t.size() - width);
  out[0] = '#';
  return Cut(std::move(out), kFloatTextMax);
}

int DecimalCount(double value) {
  const std::string t = FloatToTextTrim(value);
  const size_t sep = t.find(kDecimalSeparator);
  // An exponent text such as "1,5E+20" also holds a separator, and counting from there would take
  // in the exponent.
  if (sep == std::string::npos || t.find('E') != std::string::npos) return 0;
  return int(t.size() - sep - 1);
}

// ---- Text to numbers ---------------------------------------------------

double TextToFloatLoose(std::string_view text) {
  bool b = false;
  if (TextToBoolStrict(text, b)) return b ? 1.0 : 0.0;
  text = text.substr(0, kShortTextMax);
  double value = 0.0;
  if (ReadPlainDecimal(text, value)) return value;
  // Kept characters, with "." for either separator.
  char kept[kShortTextMax];
  size_t len = 0;
  for (char c : text) {
    const char k = kLooseKeep[static_cast<unsigned char>(c)];
    if (k == kLooseStop) break;
    if (k != kLooseSkip) kept[len++] = k;
  }
  if (len == 0 || kept[0] == '.') return 0.0;
  ParseNumber(kept, len, value);
  return value;
}

// Stricter than TextToFloatLoose: only outer blanks are dropped, and the whole remaining text must
// be a number. "12,5 " gives 12.5, but "12.5", "12 km" and "true" give 0.
double TextToFloatRaw(std::string_view text) {
  text = text.substr(0, kShortTextMax);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0.0;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  // Only "," separates decimals here.
  if (text.find('.') != std::string_view::npos) return 0.0;
  char buf[kShortTextMax];
  size_t len = 0;
  for (char c : text) buf[len++] = c == kDecimalSeparator ? '.' : c;
  double value = 0.0;
  ParseNumber(buf, len, value);
  return value;
}

int32_t TextToIntLoose(std::string_view text) {
  if (text.empty()) return 0;
  bool b = false;
  if (ReadBoolWord(text, b)) return b ? 1 : 0;
  // Plain whole numbers are read directly; anything with a separator or an
  // exponent goes the float way.
  text = text.substr(0, kShortTextMax);
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (!IsDigit(c)) break;
    // The cap of 2^40 lies far outside the 32-bit range, so the final clamp still saturates, and
    // ten times the cap fits easily in 64 bits.
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(1) << 40);
  }
  if (i < n) {
    const char c = text[i];
    if (c == ',' || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
      // Starts again from the whole text, since the digits read so far are not enough: "1e3" gives
      // 1000 and "2,9" gives 2. Another character just ends the number, so "12abc" gives 12.
      return FloatToIntSat(TextToFloatLoose(text));
    }
  }
  return int32_t(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

bool TextToBoolLoose(std::string_view text) {
  bool b = false;
  if (ReadBoolWord(text, b)) return b;
  return TextToFloatLoose(text) > 0;
}

bool TextToBoolStrict(std::string_view text, bool& value) {
  value = false;
  // Empty text counts as a recognised false, which is how TextToFloatLoose comes to return 0 for
  // it.
  if (text.empty()) return true;
  return ReadBoolWord(text, value);
}

int32_t TextToIntClamp(std::string_view text, int32_t min, int32_t max) {
  return ClampInt(TextToIntLoose(text), min, max);
}

uint8_t TextToByteClamp(std::string_view text) {
  return uint8_t(ClampInt(TextToIntLoose(text), 0, 255));
}

int8_t TextToSmallClamp(std::string_view text) {
  return int8_t(ClampInt(TextToIntLoose(text), -128, 127));
}

uint16_t TextToWordClamp(std::string_view text) {
  return uint16_t(ClampInt(TextToIntLoose(text), 0, 65535));
}

int16_t TextToShortClamp(std::string_view text) {
  return int16_t(ClampInt(TextToIntLoose(text), -32768, 32767));
}

uint16_t TextToWordSat(std::string_view text) { return ClampToWord(TextToIntLoose(text)); }

int64_t TextToInt64Loose(std::string_view text) {
  if (text.empty() || text.size() > 16) return 0;
  return FloatToInt64Sat(TextToFloatLoose(text));
}

int32_t DigitsToInt(std::string_view text) { return int32_t(ReadDigits(text, INT32_MAX)); }

uint32_t HexTextToInt(std::string_view text) {
  uint32_t value = 0;
  for (char c : text.substr(0, 8)) {
    // Other characters are skipped but still use up one of the eight places: "12-34" gives 0x1234.
    // HexTextToInt64 instead returns 0 for a text with such a character.
    if (!IsHexDigit(c)) continue;
    value = (value << 4) | HexDigitValue(c);
  }
  return value;
}

uint64_t HexTextToInt64(std::string_view text) {
  if (text.empty() || text.size() > 16) return 0;
  uint64_t value = 0;
  for (char c : text) {
    if (!IsHexDigit(c)) return 0;
    value = (value << 4) | HexDigitValue(c);
  }
  return value;
}

uint8_t HexPairToByte(std::string_view text) {
  if (text.size() < 2) return 0;
  // HexDigitValue turns a bad character into 0, so "G5" gives 5; characters after the second are
  // ignored.
  return uint8_t(HexDigitValue(text[0]) << 4 | HexDigitValue(text[1]));
}

int HexDigitOrNegative(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

uint8_t HexDigitValue(char c) {
  const int v = HexDigitOrNegative(c);
  return v < 0 ? 0 : uint8_t(v);
}

uint32_t BinTextToInt(std::string_view text) {
  uint32_t value = 0;
  const size_t n = text.size();
  // Bits are read from the right end, so "101" gives 5 and, in a longer text, characters before
  // the last 32 have no effect.
  for (size_t bit = 0; bit < 32 && bit < n; ++bit) {
    if (text[n - 1 - bit] == '1') value |= 1u << bit;
  }
  return value;
}

// Accepts two parts split by a dash, two parts split by a blank after five characters, or digits
// alone. A dash in the first place does not count as a split.
uint32_t TextToSerial(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash != std::string_view::npos && dash >= 1) {
    return SerialFromParts(text.substr(0, dash), text.substr(dash + 1));
  }
  if (text.find(' ') == 5) return SerialFromParts(text.substr(0, 5), text.substr(5));
  const uint32_t v = uint32_t(ReadDigits(text, UINT32_MAX));
  if (IsSerialPlain(v)) return v;
  // Writing the number back with ten digits restores leading zeros: 100002 becomes "0000100002",
  // split into low 1 and high 2.
  const std::string ten = CardinalToText10(v);
  return SerialFromParts(std::string_view(ten).substr(0, 5), std::string_view(ten).substr(5));
}

// ---- Conversions, clamps and compares ----------------------------------

int32_t FloatToIntSat(double value) {
  // NaN and values outside the range must be caught before the cast, which is undefined for them.
  // The cast drops the fraction, so -2.9 gives -2.
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return int32_t(value);
}

int64_t FloatToInt64Sat(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact in a double; every double below it fits.
  if (value <= -9223372036854775808.0) return INT64_MIN;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  return int64_t(value);
}

double RoundFloat(int decimals, double value) {
  if (decimals > 8) return value;
  if (decimals < 0) decimals = 0;
  const double scale = kPow10[size_t(decimals)];
  const double v = value * scale;
  // Adding half in the direction of the sign and cutting off the rest rounds halves away from
  // zero: 2.5 gives 3 and -2.5 gives -3.
  const double r = std::trunc(v < 0 ? v - 0.5 : v + 0.5);
  return decimals == 0 ? r : r / scale;
}

// Splits the digits asked for between the integer part and the decimals: 1234.56 has four integer
// digits, so 5 digits leave one decimal and give 1234.6. When the integer part uses them all, the
// fraction is cut off without rounding.
double RoundSignificant(int digits, double value) {
  const int d = MagnitudeDigits(value);
  if (d >= digits) return double(FloatToInt64Sat(value));
  return RoundFloat(digits - d, value);
}

double ClampFloat(double value, double min, double max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

int CompareFloat(double a, double b, double tolerance) {
  // The tolerance is inclusive and its sign is ignored. With NaN both comparisons fail and the
  // result is kCompareSmaller.
  if (std::fabs(a - b) <= std::fabs(tolerance)) return kCompareEqual;
  return a > b ? kCompareGreater : kCompareSmaller;
}

int MagnitudeDigits(double value) {
  // Infinity has to be replaced first: divided by ten it stays infinite, and the loop would not
  // end.
  double a = std::fabs(SanitizeDouble(value));
  int d = 1;
  while (a > 10) {
    a /= 10;
    ++d;
  }
  return d;
}

int32_t ClampInt(int32_t value, int32_t min, int32_t max) {
  // std::clamp requires min <= max; a reversed range collapses to min.
  if (max < min) max = min;
  return std::clamp(value, min, max);
}

uint8_t ClampToByte(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

uint16_t ClampToWord(int32_t value) {
  if (value <= 0) return 0;
  if (value > 65534) return 65535;
  return uint16_t(value);
}

int32_t ClampNonNegative(int32_t value) { return std::max(value, 0); }

int CompareInt(int32_t a, int32_t b) {
  if (a == b) return kCompareEqual;
  return a > b ? kCompareGreater : kCompareSmaller;
}

int CompareBool(bool a, bool b) { return CompareInt(a ? 1 : 0, b ? 1 : 0); }

int DigitCount(int32_t value) {
  uint32_t mag = Magnitude(value);
  int n = 1;
  while (mag >= 10) {
    mag /= 10;
    ++n;
  }
  return n;
}

int32_t AddSat2G(int32_t counter, int32_t increment) {
  // Added in 64 bits, so the sum cannot overflow before it is limited. The upper limit is
  // 2000000000, not INT32_MAX.
  const int64_t sum = int64_t(counter) + int64_t(increment);
  return int32_t(std::clamp<int64_t>(sum, INT32_MIN, 2000000000));
}

int64_t BytesToKo(int64_t count) {
  const int64_t ko = count / 1024;
  // The division rounds towards zero, so 2047 gives 1; sizes from 1 to 1023 are raised to 1 so
  // that a size that is not empty does not show as 0.
  return (count > 0 && ko == 0) ? 1 : ko;
}

int32_t PointsToPixels(int16_t points) { return int32_t(points / 0.75 + 0.5); }

// ---- Booleans and bits -------------------------------------------------

std::string BoolToText(bool b) { return b ? "True" : "False"; }
std::string BoolToTextLower(bool b) { return b ? "true" : "false"; }
std::string BoolToYesNo(bool b) { return b ? "Yes" : "No"; }
std::string BoolToDigit(bool b) { return b ? "1" : "0"; }

// The range is tested first because shifting by a negative count or by 32 and more is undefined.
bool TestBit32(uint32_t value, int n) { return n >= 0 && n <= 31 && (value >> n) & 1u; }

uint32_t SetBit32(uint32_t value, int n) { return value | BitValue(n); }

uint32_t ClearBit32(uint32_t value, int n) { return value & ~BitValue(n); }

uint32_t ToggleBit32(uint32_t value, int n) { return value ^ BitValue(n); }

// An index outside 0 to 31 gives an empty mask, so SetBit32, ClearBit32 and ToggleBit32 then
// return the value unchanged.
uint32_t BitValue(int n) { return (n >= 0 && n <= 31) ? 1u << n : 0u; }

// Bits are numbered from the lowest bit of the first byte: n = 10 is bit 2 of byte 1. An index
// outside the span reads as false here, and the set and clear functions ignore it.
bool TestBitInBytes(std::span<const uint8_t> bytes, int n) {
  if (n < 0 || size_t(n / 8) >= bytes.size()) return false;
  return (bytes[size_t(n / 8)] >> (n % 8)) & 1u;
}

void SetBitInBytes(std::span<uint8_t> bytes, int n) {
  if (n < 0 || size_t(n / 8) >= bytes.size()) return;
  bytes[size_t(n / 8)] = uint8_t(bytes[size_t(n / 8)] | (1u << (n % 8)));
}

void ClearBitInBytes(std::span<uint8_t> bytes, int n) {
  if (n < 0 || size_t(n / 8) >= bytes.size()) return;
  bytes[size_t(n / 8)] = uint8_t(bytes[size_t(n / 8)] & ~(1u << (n % 8)));
}

bool HasEvenParity(uint8_t value) { return std::popcount(value) % 2 == 0; }
