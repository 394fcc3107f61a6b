// Key codes shown in decimal, whole or split, and typed back.
#include "terminals/keys/key_display.h"

#include <gtest/gtest.h>

namespace {

// Runs both directions against a whole-number display and a split one, with the site in characters
// 1 to 2 and the badge in 3 to 6.
TEST(KeyDisplay, CodesShownAndTypedInDecimal) {
  TKeyDisplay whole;
  whole.AsDecimal = true;
  TKeyDisplay split = whole;
  split.SiteFirst = 1;
  split.SiteLen = 2;
  split.CodeFirst = 3;
  split.CodeLen = 4;
  // In the split case 0x1A is 26 and 0x2B3C is 11068.
  const struct {
    const TKeyDisplay* d;
    const char* stored;
    bool marker;
    const char* shown;
  } shown[] = {
      {&whole, "00A1", false, "0161"},
      {&whole, "00A1", true, "(D)161"},
      {&split, "1A2B3C", false, "26-11068"},
      {&whole, "NOTHEX", false, "NOTHEX"},
      {&whole, "12345678901234567", false, "12345678901234567"},  // past 16 digits
  };
  for (const auto& c : shown) EXPECT_EQ(DisplayKeyCode(*c.d, c.stored, c.marker), c.shown) << c.stored;
  // The typed length sets the hex width: "161" gives three digits, "0161" four.
  const struct {
    const TKeyDisplay* d;
    const char* typed;
    const char* stored;
  } typed[] = {
      {&split, "26-11068", "1A2B3C"},
      {&whole, "(D)161", "0A1"},
      {&whole, "0161", "00A1"},
  };
  for (const auto& c : typed) EXPECT_EQ(ParseKeyCode(*c.d, c.typed), c.stored) << c.typed;
  // With decimal display off, both directions leave the text alone and the marker has no effect.
  TKeyDisplay hex;
  EXPECT_EQ(DisplayKeyCode(hex, "00A1", true), "00A1");
  EXPECT_EQ(ParseKeyCode(hex, "(D)161"), "(D)161");
}

}  // namespace
