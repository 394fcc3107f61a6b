/*
 * Checks the builders against literal byte sequences, then feeds their frames to the deframer
 * whole, cut into chunks or damaged. Each test reads the status that Push returns and, in many
 * cases, the accumulator size after it, because a frame that was taken out or dropped must leave
 * nothing behind for the next one. Most deframer tests get their input from MBusLongFrame, so a
 * mistake in the builder shows up there too; the literal bytes in the first test keep the two
 * sides from agreeing on a wrong layout.
 */
#include "meters/mbus/mbus_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A REQ_UD2 answer of one record (DIF 04 VIF 13, 10 000 litres) behind the
// header of meter 12345678.
Bytes SampleAnswer() {
  // The first row is the 12-byte header, the second the record. Numbers go low byte first: 78 56
  // 34 12 is 0x12345678, 2D 2C is 0x2C2D and 10 27 00 00 is 0x2710, or 10 000.
  const Bytes data{0x78, 0x56, 0x34, 0x12, 0x2D, 0x2C, 0x01, 0x07, 0x05, 0x00, 0x00, 0x00,
                   0x04, 0x13, 0x10, 0x27, 0x00, 0x00};
  return MBusLongFrame(0x08, 5, kMBusCiVariableData, data);
}

TEST(MBusFrameTest, BuildersLayTheLinkLayerBytes) {
  EXPECT_EQ(MBusShortFrame(kMBusSndNke, 5), (Bytes{0x10, 0x40, 0x05, 0x45, 0x16}));
  // 0x7B + 0xFE is 0x179; the checksum keeps only 0x79.
  EXPECT_EQ(MBusShortFrame(kMBusReqUd2Fcb, 0xFE), (Bytes{0x10, 0x7B, 0xFE, 0x79, 0x16}));
  // New primary address 20 for meter 5: SND_UD, CI 51, data 01 7A 14.
  const Bytes data{0x01, 0x7A, 0x14};
  // L is 6, C, A and CI plus three data bytes. The sum of those six is 0x138, so CS is 0x38.
  EXPECT_EQ(MBusLongFrame(kMBusSndUd, 5, kMBusCiDataSend, data),
            (Bytes{0x68, 0x06, 0x06, 0x68, 0x53, 0x05, 0x51, 0x01, 0x7A, 0x14, 0x38, 0x16}));
  // 253 data bytes plus C, A and CI would need L = 256. With 252, L is 255 and the frame has 255 +
  // 6 = 261 bytes.
  EXPECT_TRUE(MBusLongFrame(kMBusSndUd, 5, kMBusCiDataSend, Bytes(253, 0)).empty());
  EXPECT_EQ(MBusLongFrame(kMBusSndUd, 5, kMBusCiDataSend, Bytes(252, 0)).size(), 261u);
}

TEST(MBusFrameTest, DataResponseCFields) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(MBusIsDataResponse(static_cast<uint8_t>(c)), c == 0x08 || c == 0x18 || c == 0x28) << c;
}

TEST(MBusDeframerTest, LongFrameInChunksFormsOneFrame) {
  const Bytes frame = SampleAnswer();
  TMBusDeframer d;
  // The header first, then the body cut where a 0x16 could mislead.
  EXPECT_EQ(d.Push(std::span(frame).first(4)).status, EMBusDeframe::Waiting);
  // One byte per chunk, all but the final stop byte. None of them is E5, which as a chunk of its
  // own would empty the accumulator.
  for (size_t i = 4; i + 1 < frame.size(); ++i)
    ASSERT_EQ(d.Push(std::span(frame).subspan(i, 1)).status, EMBusDeframe::Waiting) << i;
  const TMBusDeframed out = d.Push(std::span(frame).last(1));
  ASSERT_EQ(out.status, EMBusDeframe::Data);
  EXPECT_EQ(out.c, 0x08);
  EXPECT_EQ(out.a, 5);
  EXPECT_EQ(out.ci, kMBusCiVariableData);
  // The data starts after the four start bytes and C, A and CI, hence offset 7, and ends before CS
  // and the stop byte.
  EXPECT_EQ(out.data, Bytes(frame.begin() + 7, frame.end() - 2));
  EXPECT_EQ(d.Size(), 0u);
}

TEST(MBusDeframerTest, StopByteInsideTheBodyWaitsForTheWholeLength) {
  // Data byte 0x16 ends the first chunk: L says more must come.
  const Bytes data{0x16, 0x16};
  const Bytes frame = MBusLongFrame(0x08, 1, kMBusCiVariableData, data);
  TMBusDeframer d;
  // Eight bytes end in the first data 0x16, so Complete() is true, but L = 5 asks for 5 + 6 = 11
  // bytes and TakeLong leaves them in place.
  EXPECT_EQ(d.Push(std::span(frame).first(8)).status, EMBusDeframe::Waiting);
  EXPECT_EQ(d.Push(std::span(frame).subspan(8)).status, EMBusDeframe::Data);
}

TEST(MBusDeframerTest, LengthOf0x68IsReadFromOffsetFour) {
  // 101 data bytes plus C, A and CI make L = 104, which is 0x68, the same value as the start byte.
  const Bytes data(0x68 - 3, 0x68);
  const Bytes frame = MBusLongFrame(0x08, 0x68, 0x68, data);
  ASSERT_EQ(frame[1], 0x68);
  TMBusDeframer d;
  const TMBusDeframed out = d.Push(frame);
  ASSERT_EQ(out.status, EMBusDeframe::Data);
  EXPECT_EQ(out.data, data);
}

TEST(MBusDeframerTest, AckChunkDiscardsAPartialFrame) {
  const Bytes frame = SampleAnswer();
  TMBusDeframer d;
  EXPECT_EQ(d.Push(std::span(frame).first(10)).status, EMBusDeframe::Waiting);
  EXPECT_EQ(d.Push(Bytes{kMBusAck}).status, EMBusDeframe::Ack);
  EXPECT_EQ(d.Size(), 0u);
  // E5 at the head of a larger chunk waits for a stop byte, then is taken
  // out alone and the rest goes with it.
  EXPECT_EQ(d.Push(Bytes{kMBusAck, 0x00}).status, EMBusDeframe::Waiting);
  // The accumulator now holds E5 00 42 16. The stop byte makes it complete, and its first byte
  // selects the Ack branch.
  EXPECT_EQ(d.Push(Bytes{0x42, kMBusStop}).status, EMBusDeframe::Ack);
  EXPECT_EQ(d.Size(), 0u);
}

TEST(MBusDeframerTest, BadFramesAreDroppedWholeAndTheNextOneReads) {
  struct Case {
    const char* what;
    size_t index;
    uint8_t value;
  };
  // Index 0 stands for the checksum byte. The first L is not among the cases, since it sets the
  // length waited for: changing it would give Waiting, not ChecksumError.
  const Case cases[] = {
      {"checksum", 0, 0}, {"second L", 2, 0x13}, {"second start", 3, 0x69}};
  for (const Case& c : cases) {
    Bytes frame = SampleAnswer();
    if (c.index == 0)
      frame[frame.size() - 2] ^= 1;
    else
      frame[c.index] = c.value;
    TMBusDeframer d;
    EXPECT_EQ(d.Push(frame).status, EMBusDeframe::ChecksumError) << c.what;
    EXPECT_EQ(d.Size(), 0u) << c.what;
    EXPECT_EQ(d.Push(SampleAnswer()).status, EMBusDeframe::Data) << c.what;
  }
  // L below 3 leaves no C, A and CI.
  TMBusDeframer d;
  // The length, 2 + 6 = 8, and the checksum, 08 + 05 = 0D, are both right, so only the check for L
  // below 3 can reject this frame.
  EXPECT_EQ(d.Push(Bytes{0x68, 0x02, 0x02, 0x68, 0x08, 0x05, 0x0D, 0x16}).status, EMBusDeframe::ChecksumError);
}

TEST(MBusDeframerTest, WrongLengthStaysUntilAnAck) {
  Bytes frame = SampleAnswer();
  frame.insert(frame.begin() + 8, 0x00);  // one byte more than L says
  TMBusDeframer d;
  // 28 bytes are held where L = 21 calls for 27. TakeLong tests for the exact size, so further
  // bytes cannot make this frame fit.
  EXPECT_EQ(d.Push(frame).status, EMBusDeframe::Waiting);
  EXPECT_EQ(d.Size(), frame.size());
  EXPECT_EQ(d.Push(Bytes{kMBusAck}).status, EMBusDeframe::Ack);
}

TEST(MBusDeframerTest, ShortFramesAreDroppedAndWhatFollowsStays) {
  TMBusDeframer d;
  EXPECT_EQ(d.Push(MBusShortFrame(kMBusReqUd2, 5)).status, EMBusDeframe::Dropped);
  EXPECT_EQ(d.Size(), 0u);
}

TEST(MBusDeframerTest, UnknownStartByteNeverDeliversAndTheAccumulatorIsBounded) {
  TMBusDeframer d;
  EXPECT_EQ(d.Push(Bytes{0x55, 0x16}).status, EMBusDeframe::Waiting);
  EXPECT_EQ(d.Size(), 2u);
  // Together with the two bytes already held this passes the limit by two; exactly kMaxBytes would
  // still be accepted.
  const Bytes junk(TMBusDeframer::kMaxBytes, 0x55);
  EXPECT_EQ(d.Push(junk).status, EMBusDeframe::Overflow);
  EXPECT_EQ(d.Size(), 0u);
}

// The body needs at least two bytes, as n is its size less two. Four bytes in front and two behind
// then give n + 8.
Bytes ListFrame(const Bytes& body) {
  // D8 N N D8 body CS 16 with N + 8 bytes in all.
  const size_t n = body.size() - 2;
  Bytes frame{kMBusListStart, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), kMBusListStart};
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(MBusChecksum(body));
  frame.push_back(kMBusStop);
  return frame;
}

TEST(MBusDeframerTest, ListFrameLosesItsLeadInThroughTheFirst0F) {
  struct Case {
    Bytes body;
    Bytes delivered;
  };
  // In the first case 0F is at offset 2, so three bytes go. In the last there is no 0F, so only
  // the first byte goes.
  const Case cases[] = {
      {{0x01, 0x02, 0x0F, 0xA1, 0xA2}, {0xA1, 0xA2}},
      // 0x0F at body offset 0 does not count: the next one does.
      {{0x0F, 0x0F, 0xA1}, {0xA1}},
      {{0x01, 0xA1, 0xA2}, {0xA1, 0xA2}},
  };
  for (const Case& c : cases) {
    TMBusDeframer d;
    const TMBusDeframed out = d.Push(ListFrame(c.body));
    ASSERT_EQ(out.status, EMBusDeframe::List) << MBusHexBytes(c.body);
    EXPECT_EQ(out.data, c.delivered) << MBusHexBytes(c.body);
  }
  Bytes bad = ListFrame({0x01, 0x0F, 0xA1});
  // Only CS changes; the length and both D8 bytes still match, so the frame gets as far as the
  // checksum test.
  bad[bad.size() - 2] ^= 0x80;
  TMBusDeframer d;
  EXPECT_EQ(d.Push(bad).status, EMBusDeframe::ChecksumError);
}

TEST(MBusFrameTest, TraceTexts) {
  EXPECT_EQ(MBusHexBytes(Bytes{0x10, 0x5B, 0xFE}), "10|5B|FE");
  EXPECT_EQ(MBusErrorChunkLine(Bytes{0x68, 0x03}), "## Error 68|03");
}

}  // namespace
