#include "terminals/text/dolmec_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

TEST(DolmecCodes, PositionGlyphsAndBeeperAreByteExact) {
  EXPECT_EQ(DolmecGotoXY(1, 1), Bytes({0x1F, 65, 65}));
  EXPECT_EQ(DolmecGotoXY(4, 20), Bytes({0x1F, 68, 84}));
  EXPECT_EQ(DolmecDefineGlyph(17, 0), Bytes({0x0F, '0', 0x00, 0x00, 0x04, 0x0E, 0x1F, 0x0E, 0x04, 0x00}));
  EXPECT_EQ(DolmecDefineGlyph(20, 7), Bytes({0x0F, '7', 0x1F, 0x17, 0x1B, 0x1D, 0x1D, 0x1B, 0x17, 0x1F}));
  EXPECT_EQ(DolmecDefineGlyph(0, 3).size(), 10u);
  EXPECT_EQ(DolmecDefineGlyph(21, 0), "");
  EXPECT_EQ(DolmecDefineGlyph(0, 8), "");
  EXPECT_EQ(DolmecGlyph(5), Bytes({0x19, 5}));
  EXPECT_EQ(kDolmecBeep, Bytes({0x1B, 'B', '2', '0'}));
  EXPECT_EQ(kDolmecBeeperOff, Bytes({0x1B, 'B', '0', '0'}));
  EXPECT_EQ(kDolmecShortBeep, Bytes({0x1B, 'B', '1', '1'}));
  // Every glyph uses the five pixels of a row only.
  for (int g = 0; g < kDolmecGlyphCount; ++g)
    for (int r = 0; r < 8; ++r) EXPECT_EQ(DolmecGlyphRows(g)[r] & 0xE0, 0) << g;
}

TEST(DolmecCodes, TextLinesAreTransliteratedAndTwentyWide) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\xE9T", "ET"},           // before a capital: the capital
      {"\xE9t", "et"},           // before a small letter: the small one
      {"t\xE9", "te"},           // at the end: the small one
      {"a\tb", "a b"},           // a tab is a space
      {"\xE0\xE2\xE4\xE7\xE8\xEA\xEB\xEC\xEE\xEF\xF2\xF4\xF6\xF9\xFB\xFC", "aaaceeeiiiooouuu"},
      {"\xC9t\xE9", " te"},      // capitals with accents are not in the table
      {"x\x7F\x80\xFF", "x\x7F  "},
  };
  for (const Case& c : cases) EXPECT_EQ(DolmecTransliterate(c.in), c.out) << c.in;
  EXPECT_EQ(DolmecLineText(std::string(25, 'x')), std::string(20, 'x'));
  EXPECT_EQ(DolmecLineText(""), std::string(20, ' '));
  EXPECT_EQ(DolmecTextLine(1, "Hi"), Bytes({0x1F, 65, 65, 0x14}) + "Hi" + std::string(18, ' '));
  EXPECT_EQ(DolmecTextLine(2, "Hi"), Bytes({0x1F, 66, 65}) + "Hi" + std::string(18, ' '));
  EXPECT_EQ(DolmecRawLine(3, "\x19\x01"), Bytes({0x1F, 67, 65, 0x19, 1}));
}

std::vector<std::string> Keys(TDolmecKeyReader& r) {
  std::vector<std::string> out;
  TDolmecKey k;
  while (r.Next(k)) out.push_back(std::to_string(k.Digit) + (k.Lowercase ? "f" : "F"));
  return out;
}

TEST(DolmecKeys, ReaderFindsKeysAmongOtherBytes) {
  struct Case {
    std::string in;
    std::vector<std::string> keys;
    size_t left;
  } cases[] = {
      {"xx\x1bG\x1b" "f2", {"2f"}, 0},
      {"\x1b" "F1\x1b" "F4", {"1F", "4F"}, 0},
      {"\x1b" "FA\x1b" "F3", {"3F"}, 0},     // a third byte not a digit drops the code
      {"\x1b\x1b" "F0", {"0F"}, 0},
      {"\x1b" "F", {}, 2},                 // waits for the third byte
      {"\x1b", {}, 1},
      {"abc", {}, 0},
  };
  for (const Case& c : cases) {
    TDolmecKeyReader r;
    r.Append(c.in);
    EXPECT_EQ(Keys(r), c.keys) << c.in;
    EXPECT_EQ(r.Pending(), c.left) << c.in;
  }
}

TEST(DolmecKeys, KeySplitAcrossReceptionsAndInputBound) {
  TDolmecKeyReader r;
  r.Append("\x1b");
  EXPECT_TRUE(Keys(r).empty());
  r.Append("F");
  EXPECT_TRUE(Keys(r).empty());
  r.Append("3");
  EXPECT_EQ(Keys(r), std::vector<std::string>{"3F"});

  // Input past 255 pending bytes is lost: a key behind it never comes.
  r.Append(std::string(252, 'x'));
  r.Append("\x1b" "F9\x1b" "F1");
  EXPECT_EQ(r.Pending(), 255u);
  EXPECT_EQ(Keys(r), std::vector<std::string>{"9F"});
}

}  // namespace
