// The meter's frames as bytes: 40-bit counters, poll replies and their
// measurement blocks, the configuration and labels frames, the firmware
// file's header.
#include "fieldbus/pelmo/pelmo_frames.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fieldbus/pelmo/pelmo_test_bytes.h"

namespace {

using pelmo_test::Block;
using pelmo_test::Channel;

// Each row is checked in both directions, so its bytes must be exactly what the encoder writes for
// the value. The rows include both ends of the 40-bit range, 2^39 - 1 and -2^39. In the last row
// the bytes read as 0x12D687, which is 1234567.
TEST(PelmoFrames, Energy40DecodesSignExtended) {
  struct Case {
    const char* bytes;
    int64_t value;
  };
  const Case cases[] = {
      {"\x00\x00\x00\x00\x00", 0},
      {"\x01\x00\x00\x00\x00", 1},
      {"\xFF\xFF\xFF\xFF\x7F", 549755813887},
      {"\xFF\xFF\xFF\xFF\xFF", -1},
      {"\x00\x00\x00\x00\x80", -549755813888},
      {"\x87\xD6\x12\x00\x00", 1234567},
  };
  for (const Case& c : cases) {
    // The length 5 is given because the texts hold zero bytes, and a view made from the bare
    // pointer would end at the first of them.
    EXPECT_EQ(PelmoEnergy40(std::string_view(c.bytes, 5)), c.value) << c.value;
    std::string out;
    PelmoAppendEnergy40(out, double(c.value));
    EXPECT_EQ(out, std::string(c.bytes, 5)) << c.value;
  }
  // Fewer than five bytes decode to 0, not to a partial number.
  EXPECT_EQ(PelmoEnergy40("\x01\x02"), 0) << "short";
  std::string out;
  // Cutting toward zero gives -12, where rounding down would give -13.
  PelmoAppendEnergy40(out, -12.9);
  EXPECT_EQ(PelmoEnergy40(out), -12);
}

TEST(PelmoFrames, ThreePhaseReplyFillsThePhasesAndTheTotals) {
  // The head takes 12 bytes: echo, status, two 4-byte dates and the 2-byte status word. Echo 0 is
  // group 0 with a three-phase block, and status 0x02 leaves the configuration error bit clear, so
  // the block is read.
  std::string payload = pelmo_test::PollHead(0x00, 0x02, 1000, 2000, 0x0050);
  payload += Block(0, {230, 231, 232}, 50, {Channel(10, 0.9, 2000, 100, 2100, 1000, 10, 1100),
                                            Channel(11, 0.8, 2001, 101, 2101, -1, 11, 1101),
                                            Channel(12, 0.7, 2002, 102, 2102, 549755813887, 12,
                                                    1102)});
  payload += "\x01\x02";  // serial port data
  TPelmoPollReply r;
  ASSERT_TRUE(PelmoDecodePollReply(payload, r));
  EXPECT_EQ(r.Group(), 0);
  EXPECT_TRUE(r.HasDates);
  EXPECT_EQ(r.ConfigDate, 1000);
  EXPECT_EQ(r.LabelsDate, 2000);
  ASSERT_TRUE(r.HasRecord);
  EXPECT_EQ(r.Record.Status, 0x50);
  EXPECT_FLOAT_EQ(float(r.Record.Phases[1].Voltage), 231);
  EXPECT_FLOAT_EQ(float(r.Record.Phases[2].Current), 12);
  EXPECT_FLOAT_EQ(float(r.Record.Phases[0].CosPhi), 0.9f);
  EXPECT_DOUBLE_EQ(r.Record.Phases[1].ActiveEnergy, -1);
  EXPECT_DOUBLE_EQ(r.Record.Phases[2].ActiveEnergy, 549755813887.0);
  EXPECT_FLOAT_EQ(float(r.Record.Frequency), 50);
  EXPECT_FLOAT_EQ(float(r.Record.TotalCurrent), 33);
  // The totals are sums over the three phases. This one exceeds what a single 40-bit counter can
  // hold, so it must be added up after decoding.
  EXPECT_DOUBLE_EQ(r.Record.TotalEnergy[0], 1000 - 1 + 549755813887.0);
  EXPECT_DOUBLE_EQ(r.Record.TotalEnergy[2], 3303);
  EXPECT_FLOAT_EQ(float(r.Record.TotalPower[0]), 6003);
  EXPECT_EQ(r.PortDataAt, 12u + 121u);
}

TEST(PelmoFrames, SinglePhaseBlocksBySize) {
  // Kind 2: two channels behind a header of two voltages and the frequency.
  std::string payload = pelmo_test::PollHead(0x06, 0, 0, 0, 0);
  // The 82 bytes are two voltages and the frequency at 4 bytes each, then two channels of 35.
  const std::string block = Block(2, {229, 228}, 49.9, {Channel(5, 1, 1150, 0, 1150, 77, 0, 80),
                                                        Channel(6, 1, 1380, 0, 1380, 88, 0, 90)});
  ASSERT_EQ(block.size(), 82u);
  TPelmoPollReply r;
  ASSERT_TRUE(PelmoDecodePollReply(payload + block, r));
  EXPECT_EQ(r.Group(), 1);
  ASSERT_TRUE(r.HasRecord);
  EXPECT_DOUBLE_EQ(r.Record.Phases[1].ActiveEnergy, 88);
  EXPECT_FLOAT_EQ(float(r.Record.Phases[1].Voltage), 228);
  EXPECT_FLOAT_EQ(float(r.Record.Frequency), 49.9f);
  EXPECT_DOUBLE_EQ(r.Record.TotalEnergy[0], 0) << "no totals for single-phase circuits";
  // One byte short: dates but no measurement.
  ASSERT_TRUE(PelmoDecodePollReply(payload + block.substr(0, 81), r));
  EXPECT_TRUE(r.HasDates);
  EXPECT_FALSE(r.HasRecord);
  // A configuration error or the no-data bit: no measurement either.
  ASSERT_TRUE(PelmoDecodePollReply(pelmo_test::PollHead(0x06, 0x01, 0, 0, 0) + block, r));
  EXPECT_FALSE(r.HasRecord);
  // 0x16 is echo 0x06 with the no-data bit added; the block still follows but must be ignored.
  ASSERT_TRUE(PelmoDecodePollReply(pelmo_test::PollHead(0x16, 0, 0, 0, 0) + block, r));
  EXPECT_FALSE(r.HasRecord);
  // The idle poll of a finished round: no dates.
  ASSERT_TRUE(PelmoDecodePollReply(std::string("\x0C\x00", 2), r));
  EXPECT_FALSE(r.HasDates);
  // Echo 0x04 names group 1, whose reply must hold both dates. The idle echo 0x0C above has 3 in
  // its group bits, so two bytes are enough for it.
  EXPECT_FALSE(PelmoDecodePollReply(std::string("\x04\x00\x01", 3), r)) << "a group without dates";
  EXPECT_FALSE(PelmoDecodePollReply("", r));
}

TEST(PelmoFrames, ConfigurationTravelsBothWays) {
  TPelmoConfig c;
  c.VirtualVoltage = 1;
  c.Groups[0] = {{2, 2, 2}, 1, 3, {0, 1, 2}};
  c.Groups[1] = {{0, 0, 0}, 2, 2, {2, 0, 1}};
  c.Groups[2] = {{1, 1, 1}, 0, 1, {0, 0, 0}};
  const std::string out = PelmoConfigPayload(c, 0x01020304, -1, true, "A site caption too long");
  ASSERT_EQ(out.size(), 1u + 4 + 2 + 1 + 3 + 9 + 1 + 15);
  EXPECT_EQ(uint8_t(out[0]), 128);
  EXPECT_EQ(out.substr(1, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(uint8_t(out[5]), 0xFF);
  EXPECT_EQ(uint8_t(out[6]), 1);
  // Bit 7 is the virtual voltage, and the network types take two bits a group from bit 0: 1 for
  // group 0, and 2 shifted to 8 for group 1.
  EXPECT_EQ(uint8_t(out[7]), 0x80 | 0x01 | 0x08);
  // The phase count sits in bits 0-1 and the three references follow, two bits each: 3 + 0 + 16 +
  // 128 = 147.
  EXPECT_EQ(uint8_t(out[8]), 3 | (1 << 4) | (2 << 6));
  EXPECT_EQ(uint8_t(out[9]), 2 | (2 << 2) | (1 << 6));
  EXPECT_EQ(uint8_t(out[10]), 0) << "a group not used sends no phase count";
  // The caption is cut at 15 bytes, which here leaves a trailing space, and its count byte goes
  // before it.
  EXPECT_EQ(out.substr(out.size() - 16), std::string("\x0F") + "A site caption ");

  // The module's answer: the same layout without zone and summer bytes.
  std::string reply = out.substr(0, 5) + out.substr(7);
  int32_t date = 0;
  TPelmoConfig back;
  std::string caption;
  ASSERT_TRUE(PelmoDecodeConfigReply(reply, date, back, caption));
  EXPECT_EQ(date, 0x01020304);
  EXPECT_EQ(back.VirtualVoltage, 1);
  EXPECT_EQ(back.Groups[1].Network, 2);
  EXPECT_EQ(back.Groups[1].Phases, 2);
  EXPECT_EQ(back.Groups[1].Reference[0], 2);
  EXPECT_EQ(back.Groups[2].Loop[1], 1);
  EXPECT_EQ(caption, "A site caption ");
  // 17 bytes is one short of type, date, network byte, three group bytes and nine loop types.
  EXPECT_FALSE(PelmoDecodeConfigReply(reply.substr(0, 17), date, back, caption));
  reply[0] = char(130);
  EXPECT_FALSE(PelmoDecodeConfigReply(reply, date, back, caption));
}

TEST(PelmoFrames, LabelsReplyCutsTitlesAndStopsAtTheEnd) {
  std::string p("\x82\x10\x00\x00\x00", 5);
  // The text is kept apart from the escapes because "B" and "a" are hex digits and would be read
  // as part of \x03.
  p += std::string("\x05\x03", 2) + "Bar";
  p += std::string("\x00\x28", 2) + std::string(40, 'x');
  p += std::string("\x09\x10", 2) + "short";  // a count past the end
  int32_t date = 0;
  std::vector<TPelmoLabel> labels;
  ASSERT_TRUE(PelmoDecodeLabelsReply(p, date, labels));
  EXPECT_EQ(date, 16);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].Index, 5);
  EXPECT_EQ(labels[0].Text, "Bar");
  // The text is cut to 31, but the decoder must step over the full 40 bytes, or the leftover ones
  // would be read as the next entry.
  EXPECT_EQ(labels[1].Text, std::string(31, 'x'));
  EXPECT_EQ(labels[2].Text, "short");
  EXPECT_FALSE(PelmoDecodeLabelsReply(std::string("\x82\x10\x00\x00", 4), date, labels));
}

TEST(PelmoFrames, FirmwareHeaderAndSize) {
  uint32_t version = 99;
  std::string file = pelmo_test::FirmwareFile(300, 7);
  EXPECT_TRUE(PelmoCheckFirmware(file, version));
  EXPECT_EQ(version, 7u);
  EXPECT_FALSE(PelmoCheckFirmware(file.substr(0, 38), version)) << "shorter than its header";
  file[5] = 'W';
  EXPECT_FALSE(PelmoCheckFirmware(file, version));
  // The limit is exclusive: a file of 0x40000 bytes is refused and one a byte shorter passes.
  EXPECT_FALSE(PelmoCheckFirmware(pelmo_test::FirmwareFile(kPelmoFirmwareAbortOffset, 0), version))
      << "a block would start at the abort offset";
  EXPECT_TRUE(PelmoCheckFirmware(pelmo_test::FirmwareFile(kPelmoFirmwareAbortOffset - 1, 0), version));
}

}  // namespace
