#include "fieldbus/kelbus/kelbus_frame.h"

#include <gtest/gtest.h>

#include "fieldbus/kelbus/kelbus_stats.h"
#include "fieldbus/kelbus/kelbus_test_bytes.h"

namespace {

using kelbus_test::Bytes;

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out += digits[static_cast<uint8_t>(c) >> 4];
    out += digits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

// Wire images worked out by hand from the frame rules (CRC-16 0xA001 from
// 0xFFFF, low byte first; 0x02, 0x03 and 0x10 escaped as 0x10, byte + 0x80).
struct TWireCase {
  const char* what;
  std::string body;
  const char* wire;
};

TEST(KelBusFrame, BodiesBecomeTheseBytesOnTheLine) {
  const TWireCase cases[] = {
      {"identification to VID 0x102: the 0x02 of the address is escaped", Bytes({1, 4, 0, 0, 1, 2}),
       "0201040000011082705b03"},
      {"short identification, L = 0", Bytes({0x21, 0}), "02210019e003"},
      {"read request with 0x10, 0x02 and 0x03 in address and data",
       Bytes({4, 6, 0x10, 2, 3, 4, 0x10, 3}), "020406109010821083041090108350ec03"},
      {"status answer 1 from VID 1", Bytes({0x43, 5, 0, 0, 0, 1, 1}), "0243050000000101a9c103"},
  };
  for (const TWireCase& c : cases) {
    std::string wire;
    ASSERT_TRUE(KelBusWireFrame(c.body, wire)) << c.what;
    EXPECT_EQ(Hex(wire), c.wire) << c.what;
  }
}

TEST(KelBusFrame, BuildersLayOutHeaderLengthAndAddress) {
  std::string out;
  KelBusFrame(kKelBusRead, 0x01020304, Bytes({0xAA, 0xBB}), out);
  EXPECT_EQ(Hex(out), "040601020304aabb");
  KelBusFrame(kKelBusEnrol, 0xFFFFFFFE, "", out);
  EXPECT_EQ(Hex(out), "0204fffffffe");
  KelBusShortFrame(kKelBusIdentify, "", out);
  EXPECT_EQ(Hex(out), "2100");
  // A length byte cannot say more than 255.
  KelBusFrame(kKelBusRead, 1, std::string(252, 'x'), out);
  EXPECT_TRUE(out.empty());

  EXPECT_EQ(Hex(KelBusVIDBytes(0x12345678)), "12345678");
  EXPECT_EQ(KelBusVIDOf(Bytes({0x12, 0x34, 0x56, 0x78})), 0x12345678u);
  const uint8_t raw[4] = {0xFE, 0, 0, 1};
  EXPECT_EQ(KelBusVIDOf(std::span<const uint8_t, 4>(raw)), 0xFE000001u);
}

TEST(KelBusFrame, TheEscapedSizeDecidesWhetherAFrameIsSent) {
  std::string body;
  // 120 data bytes of 0x10 take 240 once escaped: with header, length,
  // address and CRC at most 250, still sent; 124 of them (at least 256) are not.
  KelBusFrame(kKelBusDescendant, 5, std::string(120, '\x10'), body);
  EXPECT_TRUE(KelBusBodyFits(body));
  KelBusFrame(kKelBusDescendant, 5, std::string(124, '\x10'), body);
  EXPECT_EQ(body.size(), 130u);
  EXPECT_GT(KelBusBodyEscapedSize(body), kKelBusEscapedMax);
  std::string wire = "kept";
  EXPECT_FALSE(KelBusWireFrame(body, wire));
  EXPECT_EQ(wire, "kept");

  // The same length of plain bytes fits.
  KelBusFrame(kKelBusDescendant, 5, std::string(120, 'A'), body);
  EXPECT_TRUE(KelBusBodyFits(body));
  EXPECT_EQ(KelBusEscapedSize(Bytes({2, 3, 0x10, 0x11, 0x82})), 8u);
}

TEST(KelBusStats, TextShowsTxThenRxOnlyWhenNotZero) {
  TKelBusStats s;
  KelBusStatsClear(0, s);
  s.TX = 12;
  EXPECT_EQ(KelBusStatsText(s), "");  // an empty record shows nothing
  KelBusStatsClear(1, s);
  EXPECT_EQ(KelBusStatsText(s), "");
  s.TX = 12;
  EXPECT_EQ(KelBusStatsText(s), " TX:00000012");
  s.RX = 123456789;
  EXPECT_EQ(KelBusStatsText(s), " TX:00000012 RX:123456789");
  KelBusStatsClear(1, s);
  EXPECT_EQ(s, TKelBusStats{.Valid = 1});
}

TEST(KelBusStats, CountersStopAtFourBillion) {
  uint32_t c = TKelBusStats::kCounterMax - 1;
  KelBusCount(c);
  EXPECT_EQ(c, TKelBusStats::kCounterMax);
  KelBusCount(c);
  EXPECT_EQ(c, TKelBusStats::kCounterMax);
}

}  // namespace
