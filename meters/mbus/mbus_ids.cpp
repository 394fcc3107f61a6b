/*
 * Converts meter identities between the packed numbers kept for a site and the text an operator
 * reads or types. The ident functions take a letter_form flag that picks one of two encodings, and
 * a value must be read back with the flag it was written with. Addresses travel as doubles; Low48
 * turns them into integers before bits are picked out. The lookup tables are constant and the
 * functions here keep no state between calls.
 */
#include "meters/mbus/mbus_ids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"

namespace {

struct TMaker {
  uint16_t code;
  std::string_view name;
};

constexpr TMaker kMakers[] = {
    {0x05B4, "Sappel (AMT)"}, {0x15B5, "EMU Elektronik"}, {0x26EB, "Metra"},
    {0x2C2D, "Kamstrup"},     {0x4C30, "Sappel"},         {0x4D82, "Schlumberger"},
    {0x4DEE, "Sontex"},       {0x4E18, "Sensus"},         {0x5F6A, "Zenner Zahler"},
    {0x6A5F, "Sappel Pallas"},
};

// The index is the medium code, 0x00 to 0x18, so entries must keep their places, the repeated ones
// included.
constexpr std::array<std::string_view, 0x19> kMedia{
    "Others",   "Oil",      "Electricity", "Gas",      "Heat",     "Steam",      "Hot Water",
    "Water",    "H.C.A.",   "Compressed Air", "CLM Out", "CLM In", "Heat",       "Hot/Cold volume",
    "Bus",      "Unknown",  "Reserved",    "Reserved", "Reserved", "Reserved",   "Reserved",
    "Reserved", "Cold Water", "Dual Water", "Unknown"};

// 27 bits hold numbers up to 134217727, enough for 99999999.
constexpr uint64_t kNumberMask = (uint64_t{1} << 27) - 1;
constexpr int kFirstLetterShift = 39;
// Thirteen digits stay below 2^48, so a number always fits the six bytes. It is also the last
// index of the table below, so the two must change together.
constexpr size_t kMaxDigits = 13;
// Letters that fit above a number of so many digits (index: digit count).
constexpr int kLettersForDigits[] = {0, 8, 8, 7, 6, 6, 5, 4, 4, 3, 2, 2, 1, 0};

std::string ZeroPadded(uint64_t n, size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// The negated test also sends NaN to 0. Values from 2^48 up become the largest 48-bit number
// before the cast, which is undefined for a double that is out of range.
uint64_t Low48(double value) {
  if (!(value > 0)) return 0;
  if (value >= 281474976710656.0) return (uint64_t{1} << 48) - 1;
  return static_cast<uint64_t>(value) & ((uint64_t{1} << 48) - 1);
}

}  // namespace

std::string MBusManufacturerLetters(uint16_t code) {
  std::string letters(3, ' ');
  // 0x2C2D splits into 11, 1 and 13, which gives K, A and M.
  letters[0] = static_cast<char>(64 + ((code >> 10) & 0x1F));
  letters[1] = static_cast<char>(64 + ((code >> 5) & 0x1F));
  letters[2] = static_cast<char>(64 + (code & 0x1F));
  return letters;
}

uint16_t MBusManufacturerCode(std::string_view letters) {
  if (letters.size() != 3) return 0;
  uint16_t code = 0;
  for (char ch : letters) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch < 'A' || ch > 'Z') return 0;
    // For "KAM" the code grows from 0x0B to 0x161 to 0x2C2D. Three letters fill 15 bits, so the
    // top bit stays clear.
    code = static_cast<uint16_t>((code << 5) | (ch - 64));
  }
  return code;
}

std::string MBusManufacturerName(uint16_t code) {
  if (code == 0) return std::string(GetLangText(kMBusUnknownTextId));
  // The whole 16-bit code must match. The table comes before the letters because some codes in it,
  // such as 0x5F6A, do not decode to three letters.
  for (const TMaker& maker : kMakers)
    if (maker.code == code) return std::string(maker.name);
  return MBusManufacturerLetters(code);
}

std::string MBusMediumName(uint8_t medium) {
  if (medium < kMedia.size()) return std::string(kMedia[medium]);
  return std::to_string(medium);
}

bool MBusIsLetterForm(uint8_t radio_version, uint16_t manufacturer) {
  return radio_version >= kMBusLetterFormMinVersion && manufacturer == kMBusLetterFormManufacturer;
}

std::string MBusLetterIdentToText(uint64_t value) {
  const std::string digits = ZeroPadded(value & kNumberMask, kMaxDigits);
  const std::string last8 = digits.substr(digits.size() - 8);
  std::string letters;
  // The groups run on below the third letter into the number's own bits, so a zero group has to
  // end the letters. That makes bits 28-24 the test for exactly three: a number from 16777216 up
  // fills them, and the text falls back to the digits alone.
  for (int shift = kFirstLetterShift; shift >= 0 && letters.size() < 8; shift -= 5) {
    const auto c = static_cast<int>((value >> shift) & 0x1F);
    if (c == 0) break;
    letters += static_cast<char>(64 + c);
  }
  if (letters.size() != 3) return last8;
  // Letters A, B, C and 12345678 give A, 12, BC, 345678.
  return letters.substr(0, 1) + last8.substr(0, 2) + letters.substr(1, 2) + last8.substr(2);
}

double MBusLetterTextToIdent(std::string_view text) {
  std::string digits;   // in reverse
  std::string letters;  // in reverse
  for (size_t i = text.size(); i-- > 0;) {
    char ch = text[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch >= '0' && ch <= '9') {
      // The text is read from its end, so when there are more than thirteen digits the leading
      // ones are dropped.
      if (digits.size() < kMaxDigits) digits += ch;
    } else if (ch >= 'A' && ch <= 'Z') {
      letters += ch;
    }
  }
  if (digits.empty()) return 0;
  uint64_t n = 0;
  for (size_t i = digits.size(); i-- > 0;) n = n * 10 + static_cast<uint64_t>(digits[i] - '0');
  // More digits leave room for fewer letters: eight digits allow four, thirteen none. At most
  // eight are kept, so the shift below never goes under 4.
  const size_t keep = std::min(letters.size(), static_cast<size_t>(kLettersForDigits[digits.size()]));
  uint64_t packed = 0;
  for (size_t k = 0; k < keep; ++k) {
    // Kept letters in text order: the last `keep` of the text.
    const char ch = letters[keep - 1 - k];
    packed |= static_cast<uint64_t>(ch - 64) << (kFirstLetterShift - 5 * static_cast<int>(k));
  }
  // Byte by byte, without carries from one byte into the next.
  uint64_t value = 0;
  for (int b = 0; b < 6; ++b) {
    // For A12BC345678 the letters pack to 0x8860000000 and the number is 0xBC614E, which add up to
    // 0x8860BC614E.
    const uint64_t sum = ((packed >> (8 * b)) + (n >> (8 * b))) & 0xFF;
    value |= sum << (8 * b);
  }
  // Six bytes fit a double's 53-bit precision, so the conversion is exact.
  return static_cast<double>(value);
}

std::string MBusIdentToText(double value, bool letter_form) {
  if (letter_form) return MBusLetterIdentToText(Low48(value));
  return FloatToTextWidth(8, 0, static_cast<double>(Low48(value) & 0xFFFFFFFFu));
}

double MBusTextToIdent(std::string_view text, bool letter_form) {
  return letter_form ? MBusLetterTextToIdent(text) : TextToFloatLoose(text);
}

uint32_t MBusRadioMeterIdent(double address, bool letter_form) {
  const uint64_t value = Low48(address);
  // Drops the version and medium bytes: 0x8860BC614E becomes 0x8860BC.
  if (letter_form) return static_cast<uint32_t>(value >> 16);
  // The decimal digits are read again as hexadecimal ones, so 12345678 becomes 0x12345678.
  // MBusIdentToNumeric goes the other way.
  return MBusHexTextToIdent(std::to_string(value & 0xFFFFFFFFu));
}

double MBusIdentToNumeric(uint32_t ident) {
  // The hexadecimal digits read as decimal ones, up to the first that is
  // not a decimal digit (as a loose reading of the text does).
  double n = 0;
  for (int shift = 28; shift >= 0; shift -= 4) {
    const uint32_t digit = (ident >> shift) & 0xF;
    // 0x1234ABCD stops at the A and gives 1234.
    if (digit > 9) break;
    n = n * 10 + digit;
  }
  return n;
}

uint32_t MBusHexTextToIdent(std::string_view text) {
  uint32_t ident = 0;
  // The text is cut before characters are skipped, so separators use up places: "1234-5678" gives
  // 0x1234567.
  for (char ch : text.substr(0, 8)) {
    int digit = -1;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (digit >= 0) ident = (ident << 4) | static_cast<uint32_t>(digit);
  }
  return ident;
}
