// The push text's kind column, header and reader.
#include "remote/vop/vop_push_text.h"

#include <gtest/gtest.h>

namespace {

TEST(VOPPushText, TheKindColumnBothWays) {
  EXPECT_EQ(VOPKindColumn('V', 1, true, true, false), "V1WR.");
  EXPECT_EQ(VOPKindColumn('T', 6, false, true, true), "T6.RF");
  // Type 9 lies outside 1..7 and is written as 0.
  EXPECT_EQ(VOPKindColumn('V', 9, false, false, false), "V0...");
  // The rows include a number without digits, which counts as present but 0, a second bar, which
  // ends the number, and four characters, one too few for a kind column.
  struct TCase {
    const char* text;
    bool ok;
    char letter;
    uint8_t type;
    bool w, r, f, has_number;
    int32_t number;
  } cases[] = {
      {"V1WR.", true, 'V', 1, true, true, false, false, 0},
      {"V7.R.|12", true, 'V', 7, false, true, false, true, 12},
      {"E7.R.|x", true, 'E', 7, false, true, false, true, 0},
      {"J9..F", true, 'J', 0, false, false, true, false, 0},
      {"V7.R.|3|4", true, 'V', 7, false, true, false, true, 3},
      {"V1WR", false, 0, 0, false, false, false, false, 0},
      {"", false, 0, 0, false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    // Names the text of the row that fails, since all rows share the same expectations.
    SCOPED_TRACE(c.text);
    TVOPKindColumn k;
    EXPECT_EQ(VOPKindColumnParse(c.text, k), c.ok);
    // Compared for refused texts too: the parser resets its output before checking the length, so
    // defaults are expected.
    EXPECT_EQ(k.Letter, c.letter);
    EXPECT_EQ(k.Type, c.type);
    EXPECT_EQ(k.Settable, c.w);
    EXPECT_EQ(k.Readable, c.r);
    EXPECT_EQ(k.Flag, c.f);
    EXPECT_EQ(k.HasNumber, c.has_number);
    EXPECT_EQ(k.Number, c.number);
  }
}

TEST(VOPPushText, HeaderAndLinesReadBack) {
  // The literal is split because B is a hex digit and would otherwise be read as part of the \x01
  // escape.
  const std::string header = VOPPushHeaderLine("ST\x01" "B", "pub:pw", 3600, true);
  EXPECT_EQ(header, "ST B\tpub:pw\t2C\t3600\tTrue\t\r");
  TVOPPushText text;
  ASSERT_TRUE(VOPReadPushText(header + "20260101120000\tSITE\tST B\tV7.R.\tSTART\r", text));
  EXPECT_EQ(text.Identity, "ST B");
  EXPECT_EQ(text.Login, "pub:pw");
  ASSERT_EQ(text.Lines.size(), 1u);
  // No TAB stands before this line's CR, so five fields come back and no empty sixth.
  EXPECT_EQ(text.Lines[0].size(), 5u);
  EXPECT_EQ(text.Lines[0][4], "START");
  // No header, or a header that is no push text: refused.
  EXPECT_FALSE(VOPReadPushText("", text));
  // Three fields are too few; the next text has all six but the wrong third one.
  EXPECT_FALSE(VOPReadPushText("a\tb\tc\r", text));
  EXPECT_FALSE(VOPReadPushText("a\tb\t3C\t0\tFalse\t\r", text));
  // A last line without its CR is left out.
  ASSERT_TRUE(VOPReadPushText(header + "x\ty", text));
  // The line read earlier into the same object is gone as well, since each call starts by
  // resetting it.
  EXPECT_TRUE(text.Lines.empty());
}

}  // namespace
