/*
 * Builds the byte sequences that drive the panel's display and picks key presses out of the bytes
 * it sends back. On the output side, text is reduced to plain characters, fitted to the line width
 * and prefixed with a cursor position. On the input side, Append gathers chunks of whatever size
 * and Next is called until it returns false, so a key split over two chunks is still found.
 */
#include "terminals/text/dolmec_protocol.h"

#include <algorithm>

namespace {

// One row of eight bytes per glyph. The row index is the glyph number callers pass, so reordering
// rows changes what they draw.
constexpr uint8_t kGlyphs[kDolmecGlyphCount][8] = {
    {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F},
    {0x01, 0x03, 0x03, 0x07, 0x07, 0x0F, 0x0F, 0x1F},
    {0x1F, 0x1E, 0x1E, 0x1C, 0x1C, 0x18, 0x18, 0x10},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x03, 0x07, 0x07, 0x07, 0x07, 0x03, 0x00},
    {0x06, 0x11, 0x1D, 0x1F, 0x1E, 0x1C, 0x18, 0x00},
    {0x00, 0x00, 0x00, 0x03, 0x0C, 0x03, 0x00, 0x00},
    {0x00, 0x06, 0x1A, 0x02, 0x02, 0x02, 0x1A, 0x06},
    {0x00, 0x0C, 0x0B, 0x08, 0x08, 0x08, 0x0B, 0x0C},
    {0x00, 0x00, 0x00, 0x18, 0x06, 0x18, 0x00, 0x00},
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x11, 0x1A, 0x1C},
    {0x10, 0x08, 0x04, 0x08, 0x10, 0x00, 0x00, 0x00},
    {0x00, 0x04, 0x0C, 0x1F, 0x0C, 0x04, 0x00, 0x00},
    {0x00, 0x04, 0x06, 0x1F, 0x06, 0x04, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x1C, 0x02, 0x02, 0x02, 0x1C},
    {0x00, 0x02, 0x02, 0x1C, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x04, 0x06, 0x1F, 0x06, 0x04, 0x00},
    {0x00, 0x00, 0x04, 0x0E, 0x1F, 0x0E, 0x04, 0x00},
    {0x00, 0x04, 0x04, 0x0E, 0x0E, 0x1F, 0x1F, 0x00},
    {0x00, 0x1F, 0x1F, 0x0E, 0x0E, 0x04, 0x04, 0x00},
    {0x1F, 0x17, 0x1B, 0x1D, 0x1D, 0x1B, 0x17, 0x1F},
};

// The plain letter of an accented small letter of Windows-1252; 0 for none.
char PlainLetter(uint8_t c) {
  switch (c) {
    case 0xE0: case 0xE2: case 0xE4: return 'a';
    case 0xE7: return 'c';
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: return 'e';
    case 0xEC: case 0xEE: case 0xEF: return 'i';
    case 0xF2: case 0xF4: case 0xF6: return 'o';
    case 0xF9: case 0xFB: case 0xFC: return 'u';
    default: return 0;
  }
}

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string DolmecGotoXY(int line, int column) {
  std::string out(1, kDolmecPosition);
  out += static_cast<char>(64 + line);
  out += static_cast<char>(64 + column);
  return out;
}

std::string DolmecDefineGlyph(int glyph, int slot) {
  // A glyph or slot out of range yields an empty string, so nothing reaches the panel.
  if (glyph < 0 || glyph >= kDolmecGlyphCount || slot < 0 || slot >= kDolmecSlotCount) return {};
  std::string out(1, kDolmecDefineGlyph);
  out += static_cast<char>('0' + slot);
  for (uint8_t row : kGlyphs[glyph]) out += static_cast<char>(row);
  return out;
}

std::string DolmecGlyph(int slot) {
  std::string out(1, kDolmecShowGlyph);
  // The slot goes out as a raw value here, not as the digit used to define it, and is masked to
  // 0..7, so 9 would show slot 1.
  out += static_cast<char>(slot & 7);
  return out;
}

const uint8_t* DolmecGlyphRows(int glyph) {
  if (glyph < 0 || glyph >= kDolmecGlyphCount) return nullptr;
  return kGlyphs[glyph];
}

std::string DolmecTransliterate(std::string_view text) {
  // Starting from spaces keeps one output byte per input byte; a character with no plain form
  // simply stays a space.
  std::string out(text.size(), ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c >= 32 && c <= 127) {
      out[i] = static_cast<char>(c);
    } else if (const char plain = PlainLetter(c)) {
      // Only the next byte decides the case: 0xE9 before 'T' becomes 'E', but before 't' or at the
      // end of the text it becomes 'e'.
      const bool before_capital = i + 1 < text.size() && IsCapital(text[i + 1]);
      out[i] = before_capital ? static_cast<char>(plain - 'a' + 'A') : plain;
    }
  }
  return out;
}

std::string DolmecPadLine(std::string_view text) {
  std::string out(text.substr(0, kDolmecWidth));
  out.resize(kDolmecWidth, ' ');
  return out;
}

// Transliterating before the cut lets the last kept letter still see the byte after it when its
// case is chosen.
std::string DolmecLineText(std::string_view text) { return DolmecPadLine(DolmecTransliterate(text)); }

std::string DolmecTextLine(int line, std::string_view text) {
  std::string out = DolmecGotoXY(line, 1);
  if (line == 1) out += kDolmecLine1Mark;
  out += DolmecLineText(text);
  return out;
}

// The bytes go out untouched, with no line-1 mark, padding or cut, so the caller must supply a
// complete line.
std::string DolmecRawLine(int line, std::string_view bytes) {
  std::string out = DolmecGotoXY(line, 1);
  out += bytes;
  return out;
}

void TDolmecKeyReader::Append(std::string_view bytes) {
  // Taking the minimum first keeps the unsigned subtraction from wrapping. Bytes beyond the limit
  // are dropped from the end of the new chunk.
  const size_t room = kDolmecInputMax - std::min(input_.size(), kDolmecInputMax);
  input_.append(bytes.substr(0, room));
}

bool TDolmecKeyReader::Next(TDolmecKey& key) {
  while (!input_.empty()) {
    if (input_[0] != kDolmecEsc) {
      input_.erase(0, 1);
      continue;
    }
    // An unfinished sequence stays in the buffer, so the next Append can complete it.
    if (input_.size() < 2) return false;
    if (input_[1] != 'F' && input_[1] != 'f') {
      // Only the escape is dropped, since the byte after it may itself start a key: ESC ESC F 5
      // still gives 5.
      input_.erase(0, 1);
      continue;
    }
    if (input_.size() < 3) return false;
    const char digit = input_[2];
    const bool lower = input_[1] == 'f';
    // The three bytes are consumed before the digit is checked, so a sequence with no digit is
    // skipped and the search goes on.
    input_.erase(0, 3);
    if (digit >= '0' && digit <= '9') {
      key.Digit = static_cast<uint8_t>(digit - '0');
      key.Lowercase = lower;
      return true;
    }
  }
  return false;
}
