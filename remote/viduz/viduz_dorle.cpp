// The "R=" reply of a DORLE device and the point settings its resource type
// gives (viduz_items.h).
#include <algorithm>
#include <cstring>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/vn_points.h"
#include "remote/viduz/viduz_items.h"

namespace {

constexpr size_t kCaptionMax = 63;
constexpr uint32_t kTextDay = 1200;  // "Day"

// Byte i (from 1) of b; 0 past its end.
uint8_t At(const std::string& b, size_t i) {
  return i >= 1 && i <= b.size() ? uint8_t(b[i - 1]) : 0;
}

// Bytes i..j of b (from 1) as characters with bit 7 cleared; a NUL ends
// nothing but is dropped.
std::string Chars(const std::string& b, size_t i, size_t j) {
  std::string out;
  // The range is clipped at the end of b, so a short register block gives a shorter text.
  for (size_t k = i; k <= j && k <= b.size(); ++k) {
    // For example 0xC1 becomes "A", while 0x80 becomes NUL and is dropped on the next line.
    const char c = char(uint8_t(b[k - 1]) & 0x7F);
    if (c != '\0') out.push_back(c);
  }
  return out;
}

// Four bytes from i (from 1) as a big-endian IEEE 754 single; 0 when all
// four are 0 or missing, and for a value that is not a number.
double BigEndianFloat(const std::string& b, size_t i) {
  // The casts come before the shifts, because a promoted int would overflow on a first byte of
  // 0x80 or more. Bytes 42 48 00 00 (hex) give 0x42480000, which is 50.0.
  const uint32_t bits = uint32_t(At(b, i)) << 24 | uint32_t(At(b, i + 1)) << 16 |
                        uint32_t(At(b, i + 2)) << 8 | uint32_t(At(b, i + 3));
  if (bits == 0) return 0;
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  // NaN is the one value that differs from itself; an infinity passes through unchanged.
  return f == f ? double(f) : 0;
}

// A text that holds a character other than blanks and control characters.
bool Visible(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) > ' '; });
}

bool OneOf(int32_t t, std::initializer_list<int32_t> types) {
  return std::find(types.begin(), types.end(), t) != types.end();
}

}  // namespace

bool VidUZReadDorleRess(const TVidUZLine& line, TVidUZDorleRess& out) {
  // The reset comes before the keyword test, so a refused line leaves default values and nothing
  // of an earlier reply.
  out = TVidUZDorleRess{};
  if (line.Keyword() != "R=") return false;
  TVNRegisters registers;
  VNReadRegisters(line.Payload, registers);
  const std::string number = line.Field(2);
  // A missing number and one outside 0..999 both end as -1; "1000" is such a case.
  out.Number = number.empty() ? -1 : TextToIntLoose(number);
  if (out.Number < 0 || out.Number > 999) out.Number = -1;
  out.Type = TextToIntLoose(line.Field(3));
  out.B5 = registers.Bytes[0];
  out.B6 = registers.Bytes[1];
  out.B7 = registers.Bytes[2];
  // Trimming comes first so that leading blanks do not use up the 63 characters.
  out.Caption = Cut(StrTrim(line.Field(8)), kCaptionMax);
  out.Field12 = Cut(line.Field(12), 255);
  return true;
}

// The result selects the branch in VidUZDorleConfigOf. Each type stands in one list; an unlisted
// type gives -1 and so gets no texts, unit or limits.
int32_t VidUZDorleFamily(int32_t t) {
  if (OneOf(t, {22, 28, 29, 30, 35, 38, 39, 45, 46, 47, 48, 49, 50, 51, 53})) return 0;
  if (OneOf(t, {1, 6, 7, 8})) return 1;
  if (t == 2) return 2;
  if (t == 3) return 3;
  if (OneOf(t, {9, 10, 13, 14, 70})) return 4;
  if (t == 11) return 5;
  if (t == 5) return 6;
  if (t == 12) return 7;
  if (t == 20 || t == 21) return 8;
  if (t == 23) return 9;
  if (OneOf(t, {16, 27, 44, 54, 55, 57, 58, 60, 61, 62})) return 10;
  if (OneOf(t, {15, 17, 24, 25, 26, 31, 32, 34, 36, 37, 40, 41, 42, 59, 64, 65})) return 11;
  if (t == 18 || t == 19) return 12;
  if (t == 33) return 13;
  if (t == 43) return 14;
  if (t == 52) return 15;
  if (OneOf(t, {56, 63, 66, 67, 68, 69})) return 16;
  if (t == 4) return 17;
  return -1;
}

TVidUZDorleConfig VidUZDorleConfigOf(const TVidUZDorleRess& r) {
  TVidUZDorleConfig c;
  const int32_t t = r.Type;
  const std::string& b5 = r.B5;
  const std::string& b6 = r.B6;
  c.CmdActif = (t >= 4 && t <= 7) || t == 19;
  c.ClassNo = At(b6, 2);
  // Becomes ImportOnly at the end; the branches clear it for particular types.
  bool mark = true;
  // HasUnit is set even for an empty text, so a unit can be present and blank.
  auto unit = [&c](std::string text) {
    c.HasUnit = true;
    c.Unit = std::move(text);
  };
  // The unit of field 12: its first ":"-part without one leading "=", "+"
  // or "-"; only when the field has two parts or more.
  auto unit_of_field12 = [&]() {
    // "=kWh:1" gives "kWh"; "kWh" without a colon leaves HasUnit as it was.
    const size_t colon = r.Field12.find(':');
    if (colon == std::string::npos) return;
    std::string first = r.Field12.substr(0, colon);
    if (!first.empty() && (first[0] == '=' || first[0] == '+' || first[0] == '-'))
      first.erase(0, 1);
    unit(first);
  };
  // Takes the position of the minimum first: limits(5, 1) reads WMin from bytes 5 to 8 and WMax
  // from bytes 1 to 4.
  auto limits = [&](size_t min_at, size_t max_at) {
    c.HasLimits = true;
    c.WMin = BigEndianFloat(b5, min_at);
    c.WMax = BigEndianFloat(b5, max_at);
  };
  switch (VidUZDorleFamily(t)) {
    case 0:
      if (t == 47) mark = false;
      break;
    case 1: {
      const std::string f = Chars(b5, 1, 8);
      const std::string tr = Chars(b5, 9, 16);
      // The comma joins both assignments under the if, so a blank text leaves its flag false.
      if (Visible(f)) c.FalseStr = f, c.HasFalse = true;
      if (Visible(tr)) c.TrueStr = tr, c.HasTrue = true;
      if (t == 6 || t == 7) mark = false;
      break;
    }
    case 2:
      unit(Chars(b5, 9, 11));
      mark = false;
      break;
    case 3:
      unit_of_field12();
      mark = false;
      break;
    case 4:
      limits(5, 1);
      unit(Chars(b6, 12, 14));
      if (t == 10) mark = false;
      break;
    case 5:
      limits(5, 1);
      unit(Chars(b5, 13, 15));
      break;
    case 6:
      if ((At(b6, 11) & 0x01) != 0) mark = false;
      break;
    case 7: {
      // Without a colon find gives npos, and substr then takes the whole field.
      const std::string first = r.Field12.substr(0, r.Field12.find(':'));
      unit(first.size() >= 5 && first[4] == 'R' ? Lang(kTextDay) : std::string("Cumul"));
      break;
    }
    case 8:
      unit(Chars(b5, 13, 15));
      limits(5, 1);
      if (t == 21) mark = false;
      break;
    case 9: {
      std::string text = Chars(b5, 13, 15);
      mark = true;
      // Tests bits 4 to 6 alone: 0x10 and 0x90 both give 1, which moves the maximum to bytes 9 to
      // 12 and blanks the unit.
      if (((At(b6, 11) >> 4) & 0x07) == 1) {
        limits(5, 9);
        text.clear();
      } else {
        limits(5, 1);
      }
      unit(text);
      break;
    }
    case 10:
      mark = true;
      unit_of_field12();
      break;
    case 11:
      mark = false;
      unit_of_field12();
      break;
    case 12:
      if (t == 19) mark = false;
      break;
    case 13:
      limits(5, 1);
      unit_of_field12();
      break;
    case 14: {
      unit_of_field12();
      const uint8_t how = At(b5, 1);
      const char* tail = how == 0 ? "Moyenne" : how == 1 ? "Min" : how == 2 ? "Maxi" : ", ";
      // Without a colon in field 12 c.Unit is still empty here, and the unit is the tail alone.
      unit(c.Unit + tail);
      break;
    }
    case 15: {
      const uint8_t how = At(b6, 11) & 0x03;
      const char* tail = how == 0 ? "Mini" : how == 1 ? "Moy" : how == 2 ? "Max" : ", ";
      unit(Chars(b6, 13, 15) + tail);
      break;
    }
    case 16:
      unit_of_field12();
      if (t == 67) mark = false;
      break;
    case 17:
      c.TrueStr = Chars(b5, 1, 8) + " OFF";
      c.FalseStr = Chars(b5, 9, 16) + " ON";
      c.HasTrue = c.HasFalse = true;
      // Missing bytes read as 0, so a B6 shorter than 14 bytes also clears the mark.
      if ((At(b6, 9) & 0x02) != 0 || (At(b6, 14) == 0 && At(b6, 15) == 0)) mark = false;
      break;
    default:
      break;
  }
  c.ImportOnly = mark;
  return c;
}
