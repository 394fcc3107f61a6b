// The Dolmec panel's bytes (protocol 6): 4 lines of 20 characters, eight
// user characters, a beeper and keys reported as digits.
//
// Station to panel: the codes below, then plain characters 32..127 (every
// text line goes through DolmecLineText first). Panel to station: a key is
// ESC, "F" or "f", and a digit; every other byte is skipped. The key reader
// keeps what it has not worked through (at most 255 bytes, the rest is
// lost) so that a key split across two receptions is recognised when its
// last byte arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kDolmecLines = 4;
inline constexpr int kDolmecWidth = 20;
inline constexpr int kDolmecGlyphCount = 21;
inline constexpr int kDolmecSlotCount = 8;
inline constexpr size_t kDolmecInputMax = 255;

inline constexpr char kDolmecClear = 0x0C;
inline constexpr char kDolmecPosition = 0x1F;
inline constexpr char kDolmecLine1Mark = 0x14;
inline constexpr char kDolmecDefineGlyph = 0x0F;
inline constexpr char kDolmecShowGlyph = 0x19;
inline constexpr char kDolmecBell = 0x07;
inline constexpr char kDolmecEsc = 0x1B;
inline constexpr std::string_view kDolmecBeeperOff = "\x1b" "B00";
inline constexpr std::string_view kDolmecBeep = "\x1b" "B20";
inline constexpr std::string_view kDolmecShortBeep = "\x1b" "B11";

// The 3-byte position code, line 1..4, column 1..20.
std::string DolmecGotoXY(int line, int column);
// The 10-byte code that loads glyph 0..20 of the table into slot 0..7; empty
// for a glyph or slot out of range.
std::string DolmecDefineGlyph(int glyph, int slot);
// The 2-byte code that prints a slot (0..7).
std::string DolmecGlyph(int slot);
// The eight row bytes of a glyph (0..20), top row first.
const uint8_t* DolmecGlyphRows(int glyph);

// Bytes 32..127 stay; the accented small letters of Windows-1252 become
// plain letters, capitals before a capital A..Z; every other byte a space.
std::string DolmecTransliterate(std::string_view text);
// Cut or padded with spaces to exactly 20 characters.
std::string DolmecPadLine(std::string_view text);
// PadLine of Transliterate: the form of every text line sent.
std::string DolmecLineText(std::string_view text);
// A text line n: position at column 1, the line-1 mark on line 1, then the
// line text.
std::string DolmecTextLine(int line, std::string_view text);
// A raw line: position at column 1, then the bytes as they are.
std::string DolmecRawLine(int line, std::string_view bytes);

// One key press read from the panel.
struct TDolmecKey {
  uint8_t Digit = 0;      // 0..9
  bool Lowercase = false; // sent as ESC "f"
};

// Works through the received bytes. Append adds a reception (the input is
// cut at 255 bytes); Next gives the next whole key, false when the input
// holds no whole key yet (a partial one is kept for the next reception).
class TDolmecKeyReader {
 public:
  void Append(std::string_view bytes);
  bool Next(TDolmecKey& key);
  size_t Pending() const { return input_.size(); }
  void Clear() { input_.clear(); }

 private:
  std::string input_;
};
