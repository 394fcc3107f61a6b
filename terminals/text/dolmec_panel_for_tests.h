// A Dolmec panel in memory for the tests: rebuilds the 4 x 20 screen from
// the bytes a session sends (clear, position, line-1 mark, user glyphs,
// beeper codes), as the panel would show it. A user character shows as
// "{n}" of its slot in the text of a line, so a key legend reads
// "  {1}    {2}   {3}{4}   {3}{5}".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "terminals/text/dolmec_protocol.h"

class TDolmecTestPanel {
 public:
  TDolmecTestPanel() { Clear(); }

  void Feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const char c = bytes[i];
      if (c == kDolmecClear) {
        Clear();
        ++clears;
        ++i;
      } else if (c == kDolmecPosition && i + 2 < bytes.size()) {
        line_ = bytes[i + 1] - 64;
        col_ = bytes[i + 2] - 64;
        i += 3;
      } else if (c == kDolmecLine1Mark) {
        ++i;
      } else if (c == kDolmecDefineGlyph && i + 9 < bytes.size()) {
        const int slot = bytes[i + 1] - '0';
        if (slot >= 0 && slot < kDolmecSlotCount)
          slots[size_t(slot)] = std::string(bytes.substr(i + 2, 8));
        i += 10;
      } else if (c == kDolmecShowGlyph && i + 1 < bytes.size()) {
        Put("{" + std::to_string(int(bytes[i + 1])) + "}");
        i += 2;
      } else if (c == kDolmecEsc && i + 3 < bytes.size() && bytes[i + 1] == 'B') {
        const std::string code(bytes.substr(i, 4));
        if (code == kDolmecBeep) ++beeps;
        if (code == kDolmecShortBeep) ++short_beeps;
        if (code == kDolmecBeeperOff) ++beeper_offs;
        i += 4;
      } else if (c == kDolmecBell) {
        ++bells;
        ++i;
      } else {
        Put(std::string(1, c));
        ++i;
      }
    }
  }
  // Line 1..4 as cells joined; trailing spaces kept.
  std::string Line(int n) const {
    std::string out;
    for (const std::string& cell : cells_[size_t(n - 1)]) out += cell;
    return out;
  }
  // The line without its trailing spaces.
  std::string Trimmed(int n) const {
    std::string s = Line(n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::array<std::string, kDolmecSlotCount> slots;
  int clears = 0;
  int beeps = 0;
  int short_beeps = 0;
  int beeper_offs = 0;
  int bells = 0;

 private:
  void Clear() {
    for (auto& line : cells_) line.assign(kDolmecWidth, " ");
    line_ = 1;
    col_ = 1;
  }
  void Put(const std::string& cell) {
    if (line_ >= 1 && line_ <= kDolmecLines && col_ >= 1 && col_ <= kDolmecWidth)
      cells_[size_t(line_ - 1)][size_t(col_ - 1)] = cell;
    ++col_;
  }

  std::array<std::vector<std::string>, kDolmecLines> cells_;
  int line_ = 1;
  int col_ = 1;
};
