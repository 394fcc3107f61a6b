/*
 * Compares built frames with exact bytes, then feeds the reader complete, cut-off and damaged
 * input. The s suffix on the literals keeps their zero bytes, which a plain C string would end at.
 */
#include "drivers/iec/ft12_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Ft12Frame, BuildsTheStationsFrames) {
  // The status request to the meter at link address 1 (2-byte address).
  EXPECT_EQ(Ft12FixedFrame(0x49, 1, TFt12Options{}), "\x10\x49\x01\x00\x4A\x16"s);
  // One address byte and no checksum: the frame shrinks from six bytes to four.
  EXPECT_EQ(Ft12FixedFrame(0x49, 1, TFt12Options{1, false}), "\x10\x49\x01\x16"s);
  // The body sums to 0x132, so the checksum byte is 0x32; the length byte counts the six body
  // bytes.
  EXPECT_EQ(Ft12VariableFrame(0x73, 1, "\xB7\x01\x06"s, TFt12Options{}),
            "\x68\x06\x06\x68\x73\x01\x00\xB7\x01\x06\x32\x16"s);
}

TEST(Ft12Frame, ReadsWholeFramesOnly) {
  struct Case {
    std::string bytes;
    TFt12Scan scan;
    size_t length;
  };
  const Case cases[] = {
      {"", TFt12Scan::kWait, 0},
      {"\xE5"s, TFt12Scan::kFrame, 1},
      {"\x10\x0B\x01\x00"s, TFt12Scan::kWait, 0},
      {"\x10\x0B\x01\x00\x0C\x16"s, TFt12Scan::kFrame, 6},
      {"\x10\x0B\x01\x00\x0D\x16"s, TFt12Scan::kInvalid, 0},  // checksum
      {"\x10\x0B\x01\x00\x0C\x17"s, TFt12Scan::kInvalid, 0},  // end byte
      {"\x68\x06\x06\x68\x73\x01"s, TFt12Scan::kWait, 0},
      {"\x68\x06\x06\x68\x73\x01\x00\xB7\x01\x06\x32\x16"s, TFt12Scan::kFrame, 12},
      {"\x68\x06\x07\x68"s, TFt12Scan::kInvalid, 0},  // lengths differ
      {"\x68\x01\x01\x68"s, TFt12Scan::kInvalid, 0},  // shorter than C and address
      {"\x55"s, TFt12Scan::kInvalid, 0},
  };
  for (const Case& c : cases) {
    const TFt12Frame f = Ft12Read(c.bytes, TFt12Options{});
    EXPECT_EQ(f.Scan, c.scan) << c.bytes.size();
    EXPECT_EQ(f.Length, c.length) << c.bytes.size();
  }
  // The body runs from the control byte to the last ASDU byte; header, checksum and end byte are
  // gone.
  const TFt12Frame f = Ft12Read("\x68\x06\x06\x68\x73\x01\x00\xB7\x01\x06\x32\x16"s, TFt12Options{});
  EXPECT_EQ(f.Body, "\x73\x01\x00\xB7\x01\x06"s);
}

}  // namespace
