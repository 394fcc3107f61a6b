/*
 * Checks the code-to-text functions at their edges: zero, values just past a known code or range,
 * and codes whose extra high bits must be ignored.
 */
#include "kernel/lib/product_names.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductNames, VersionWordText) {
  EXPECT_EQ(VersionWordText(0, 0x0123), "v1.2.3");
  EXPECT_EQ(VersionWordText(0, 0x0A00), "v:.0.0");  // past 9 the characters go on
  EXPECT_EQ(VersionWordText(0, 0x0FFF), "v?.?.?");
  EXPECT_EQ(VersionWordText(0, 0), "");
  EXPECT_EQ(VersionWordText(0, 0x1000), "");
  EXPECT_EQ(VersionWordText(896, 0xABCD0123), "v1.2.3");  // high word ignored
  EXPECT_EQ(VersionWordText(0, 0x00010000), "");
}

TEST(ProductNames, PlatformName) {
  EXPECT_EQ(PlatformName(896), "RB417");
  // 0x0380 is 896, so only the high half differs from the line above.
  EXPECT_EQ(PlatformName(0x12340380), "RB417");  // low 16 bits
  EXPECT_EQ(PlatformName(0), "?");
  EXPECT_EQ(PlatformName(897), "?");
}

TEST(ProductNames, ProductTypeName) {
  EXPECT_EQ(ProductTypeName(19), "brixy-Data-PC");
  // 0x13 is 19.
  EXPECT_EQ(ProductTypeName(0x1213), "brixy-Data-PC");  // low 8 bits
  EXPECT_EQ(ProductTypeName(0), "???");
  EXPECT_EQ(ProductTypeName(31), "???");
}

}  // namespace
