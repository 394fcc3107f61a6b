/*
 * Checks the frame splitter, the readers, the builders and the time tags against byte strings
 * written out by hand. Literals containing zero bytes carry the s suffix, because a plain C string
 * would end at the first zero.
 */
#include "drivers/iec/iec104_apci.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"

namespace {

using namespace std::string_literals;

TEST(Iec104Apci, SplitsFramesOutOfAStream) {
  struct Case {
    std::string bytes;
    TIec104Scan scan;
    size_t length;
  };
  // The waiting cases stop one step short of a whole frame: the last row has L = 7, so 9 bytes are
  // needed and 8 are there. In the row with a second 0x68, the length stays 6 because the next
  // frame's start is not counted.
  const Case cases[] = {
      {"", TIec104Scan::kWait, 0},
      {"\x68"s, TIec104Scan::kWait, 0},
      {"\x68\x04\x07\x00\x00"s, TIec104Scan::kWait, 0},
      {"\x68\x04\x07\x00\x00\x00"s, TIec104Scan::kFrame, 6},
      {"\x68\x04\x07\x00\x00\x00\x68"s, TIec104Scan::kFrame, 6},
      {"\x00\x68\x04\x07\x00\x00\x00"s, TIec104Scan::kInvalid, 0},  // no start byte
      {"\x68\x03\x07\x00\x00"s, TIec104Scan::kInvalid, 0},           // L below 4
      {"\x68\xFE"s, TIec104Scan::kInvalid, 0},                        // L above 253
      {"\x68\x05\x07\x00\x00\x00\x00"s, TIec104Scan::kInvalid, 0},   // a U-frame with an ASDU
      {"\x68\x05\x00\x00\x00\x00\x64"s, TIec104Scan::kInvalid, 0},   // an I-frame without cause
      {"\x68\x07\x00\x00\x00\x00\x64\x01"s, TIec104Scan::kWait, 0},
  };
  for (const Case& c : cases) {
    const TIec104Split split = Iec104SplitFrame(c.bytes);
    EXPECT_EQ(split.Scan, c.scan) << Iec104Hex(c.bytes);
    EXPECT_EQ(split.Length, c.length) << Iec104Hex(c.bytes);
  }
}

TEST(Iec104Apci, ReadsTheThreeFormats) {
  TIec104Apdu apdu;
  ASSERT_TRUE(Iec104ReadApdu("\x68\x04\x43\x00\x00\x00"s, apdu));
  EXPECT_EQ(apdu.Format, TIec104Format::kU);
  EXPECT_EQ(apdu.Function, kIec104TestFrAct);
  EXPECT_FALSE(Iec104ReadApdu("\x68\x04\x03\x00\x00\x00"s, apdu)) << "no such U function";
  ASSERT_TRUE(Iec104ReadApdu("\x68\x04\x01\x00\x0A\x01"s, apdu));
  EXPECT_EQ(apdu.Format, TIec104Format::kS);
  // The bytes 0A 01 are read low byte first, and the value stays in its shifted wire form.
  EXPECT_EQ(apdu.ReceiveSeq, 0x010A);
  const std::string interrogation =
      "\x68\x0E\x02\x00\x04\x00\x64\x01\x06\x00\x01\x00\x00\x00\x00\x14"s;
  ASSERT_TRUE(Iec104ReadApdu(interrogation, apdu));
  EXPECT_EQ(apdu.Format, TIec104Format::kI);
  // Wire values 2 and 4 stand for frame numbers 1 and 2.
  EXPECT_EQ(apdu.SendSeq, 2);
  EXPECT_EQ(apdu.ReceiveSeq, 4);
  TIec104Asdu asdu;
  ASSERT_TRUE(Iec104ReadAsdu(apdu.Asdu, TIec104Sizes{}, asdu));
  EXPECT_EQ(asdu.Type, 100);
  EXPECT_EQ(asdu.Vsq, 1);
  EXPECT_EQ(asdu.Cause, 6);
  EXPECT_EQ(asdu.CommonAddress, 1);
  // Starts at 99 so that the expected 0 can only come from the read.
  uint32_t ioa = 99;
  ASSERT_TRUE(Iec104ReadIoa(asdu.Objects, TIec104Sizes{}, ioa));
  EXPECT_EQ(ioa, 0u);
  // The object address takes three bytes, so the qualifier is at index 3.
  EXPECT_EQ(uint8_t(asdu.Objects[3]), 0x14);
  // The header of one-byte fields, and an ASDU shorter than its header.
  const std::string command = "\x2D\x01\x06\x07\x05\x00\x81"s;
  ASSERT_TRUE(Iec104ReadAsdu(command, TIec104Sizes{1, 1, 1}, asdu));
  // With one-byte fields the header ends after four bytes, leaving 05 00 81 as objects. The
  // four-byte ASDU below fails because the default sizes need six.
  EXPECT_EQ(asdu.CommonAddress, 7);
  EXPECT_EQ(asdu.Objects.size(), 3u);
  EXPECT_FALSE(Iec104ReadAsdu("\x2D\x01\x06\x00"s, TIec104Sizes{}, asdu));
}

TEST(Iec104Apci, BuildsFrames) {
  EXPECT_EQ(Iec104UFrame(kIec104StartDtCon), "\x68\x04\x0B\x00\x00\x00"s);
  EXPECT_EQ(Iec104SFrame(0x0010), "\x68\x04\x01\x00\x10\x00"s);
  const std::string asdu = Iec104Asdu(TIec104Sizes{}, 70, 1, 4, 0, 1, "\x00\x00\x00\x00"s);
  EXPECT_EQ(asdu, "\x46\x01\x04\x00\x01\x00\x00\x00\x00\x00"s);
  EXPECT_EQ(Iec104IFrame(2, 4, asdu), "\x68\x0E\x02\x00\x04\x00"s + asdu);
}

TEST(Iec104Apci, Cp56TimeTagsBothWays) {
  // Wednesday 2024-03-13 14:25:37.
  const int32_t t = EncodeSecs(2024, 3, 13, 14, 25, 37);
  const std::string tag = Iec104Cp56(t, true);
  EXPECT_EQ(tag, "\x88\x90\x19\x8E\x6D\x03\x18"s);  // 37000 ms, SU set, day 13 with weekday 3
  int32_t back = 0;
  // Starts at 1 to show that the reader writes the milliseconds.
  uint16_t ms = 1;
  ASSERT_TRUE(Iec104ReadCp56(tag, back, ms));
  EXPECT_EQ(back, t);
  EXPECT_EQ(ms, 0);
  EXPECT_FALSE(Iec104ReadCp56("\x00\x00\x00\x00\x00\x0D\x18"s, back, ms)) << "month 13";
  EXPECT_FALSE(Iec104ReadCp56("\x00\x00\x00\x00\x1F\x02\x18"s, back, ms)) << "31 February";
  EXPECT_FALSE(Iec104ReadCp56("\x00\x00\x00"s, back, ms));
}

}  // namespace
