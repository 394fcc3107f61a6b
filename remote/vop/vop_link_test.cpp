/*
 * Exercises both halves of the VOP link by joining them: messages go through TVOPSegmenter, the
 * frames are joined, altered or cut, and TVOPReassembler must hand back the messages that arrived
 * whole. The helpers form that path: Message makes the data, Frames sends it, Join builds the
 * stream and Receive steps the other side until it has no work. Segment opens a single frame so
 * that counter, announcement and payload can be compared byte by byte.
 */
#include "remote/vop/vop_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/crc.h"

namespace {

// A message whose byte i is i mod 251 plus 4, so that nothing needs stuffing
// and a misplaced slice shows.
std::string Message(size_t n) {
  // Bytes run from 4 to 254, so STX, ETX and 0xFF do not occur, while byte 12 is 0x10 and takes a
  // stuffing pair once a message is longer than 12 bytes. The period 251 divides neither 503 nor
  // 508, the usual payload sizes here, so neighbouring slices differ.
  std::string m;
  for (size_t i = 0; i < n; ++i) m += char(4 + i % 251);
  return m;
}

std::vector<std::string> Frames(const std::string& message, uint32_t send_buffer) {
  TVOPSegmenter out;
  out.Start(message);
  std::vector<std::string> frames;
  std::string frame;
  while (out.NextFrame(send_buffer, frame)) {
    frames.push_back(frame);
    // The string is reused, and VOPStuffFrame appends, so the stored frame is cleared before the
    // next one is built.
    frame.clear();
  }
  EXPECT_FALSE(out.Sending());
  return frames;
}

// The segment of a frame: unstuffed, CRC checked and removed.
std::string Segment(const std::string& frame) {
  EXPECT_EQ(uint8_t(frame.front()), kVOPStx);
  EXPECT_EQ(uint8_t(frame.back()), kVOPEtx);
  std::string s = VOPUnstuff(std::string_view(frame).substr(1, frame.size() - 2));
  // Running the CRC over the data followed by its own CRC, low byte first, leaves 0. One pass thus
  // checks the segment, and the last two bytes can then be cut off.
  EXPECT_EQ(Crc16Update(kCrc16Start, s.data(), s.size()), 0);
  s.resize(s.size() - 2);
  return s;
}

// Every message received from the stream, stepping until nothing is left.
std::vector<std::string> Receive(TVOPReassembler& in, std::string_view bytes) {
  in.Feed(bytes);
  std::vector<std::string> got;
  // A dropped frame returns something other than kNothing, so the loop goes on past it to later
  // messages. The guard ends the test if the receiver keeps reporting work.
  for (int guard = 0; guard < 10000; ++guard) {
    const TVOPReceived r = in.Step(false);
    if (r == TVOPReceived::kMessage) got.push_back(in.Message());
    if (r == TVOPReceived::kNothing) break;
  }
  return got;
}

// The default skip matches no index and joins the whole list; an index leaves that frame out, as
// if it were lost on the way.
std::string Join(const std::vector<std::string>& frames, size_t skip = SIZE_MAX) {
  std::string all;
  for (size_t i = 0; i < frames.size(); ++i)
    if (i != skip) all += frames[i];
  return all;
}

TEST(VOPLink, SegmentRoomKeepsAFullyStuffedFrameInTheSendBuffer) {
  // (1024 - 2) / 2 - 2 = 509. The loop below checks the reverse: 509 bytes and two of CRC, all
  // doubled, plus STX and ETX make 2 * 511 + 2 = 1024.
  EXPECT_EQ(VOPSegmentRoom(1024), 509u);
  EXPECT_EQ(VOPSegmentRoom(120), 57u);
  EXPECT_EQ(VOPSegmentRoom(7000), 3497u);
  for (uint32_t s : {20u, 120u, 1024u, 7000u})
    EXPECT_LE(2 * (VOPSegmentRoom(s) + 2) + 2, s) << s;
  // Too small a buffer is taken as the least that still moves a byte.
  EXPECT_EQ(VOPSegmentRoom(3), VOPSegmentRoom(kVOPSendBufferMin));
}

TEST(VOPLink, ShortMessageIsOneFrameWithoutAnnouncement) {
  const std::string m = Message(20);
  const auto frames = Frames(m, 1024);
  ASSERT_EQ(frames.size(), 1u);
  // The zero byte is the short counter 0 with "more follow" clear.
  std::string segment = std::string(1, '\0') + m;
  const uint16_t crc = Crc16Update(kCrc16Start, segment.data(), segment.size());
  segment += char(crc & 0xFF);
  segment += char(crc >> 8);
  std::string expected;
  VOPStuffFrame(segment, expected);
  EXPECT_EQ(frames[0], expected);
}

// Counter bytes, announcement and payload sizes of each segment.
struct TSplitCase {
  const char* what;
  size_t length;
  uint32_t send_buffer;
  std::vector<std::string> prefixes;
  std::vector<size_t> payloads;
};

TEST(VOPLink, MessagesSplitAsTheProtocolSays) {
  // 1200 is 0x04B0, sent as B0 04 00 00. Announcement and counter take 6 of the 509 bytes and
  // leave 503; the next segment loses 1 to its counter and holds 508; 189 remain. At 509 bytes
  // there is no announcement, yet the counter still pushes one byte into a second segment.
  // Explicit lengths keep the zero bytes inside the prefixes.
  const std::vector<TSplitCase> cases = {
      {"1200 bytes over P = 509", 1200, 1024,
       {std::string("\xFF\xB0\x04\x00\x00\x80", 6), "\x81", "\x02"}, {503, 508, 189}},
      {"exactly P bytes: no announcement, P - 1 then 1", 509, 1024,
       {"\x80", std::string("\x01", 1)}, {508, 1}},
      {"one byte more than P", 510, 1024,
       {std::string("\xFF\xFE\x01\x00\x00\x80", 6), std::string("\x01", 1)}, {503, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string m = Message(c.length);
    const auto frames = Frames(m, c.send_buffer);
    ASSERT_EQ(frames.size(), c.prefixes.size());
    std::string rebuilt;
    for (size_t i = 0; i < frames.size(); ++i) {
      const std::string s = Segment(frames[i]);
      ASSERT_EQ(s.substr(0, c.prefixes[i].size()), c.prefixes[i]) << i;
      EXPECT_EQ(s.size() - c.prefixes[i].size(), c.payloads[i]) << i;
      rebuilt += s.substr(c.prefixes[i].size());
    }
    EXPECT_EQ(rebuilt, m);
  }
}

TEST(VOPLink, SixtyFifthSegmentCarriesTheLongCounter) {
  // 120-byte buffer: 57 bytes a segment, 52 in the first.
  const uint32_t room = VOPSegmentRoom(120);
  // With room 57 this is 51 + 63 * 56 = 3579 bytes, filling segments 0 to 63. Adding 54, which is
  // 57 less the three-byte counter, makes segment 64 the last; adding 57 leaves 3 bytes for a
  // 66th.
  const size_t through_64 = (room - 6) + 63 * (room - 1);
  for (const bool last : {false, true}) {
    const std::string m = Message(through_64 + (last ? room - 3 : room));
    const auto frames = Frames(m, 120);
    ASSERT_EQ(frames.size(), last ? 65u : 66u);
    const std::string s = Segment(frames[64]);
    // Counter 64 is 0x40 in the last of the three bytes, as the high bits go first. 0xC0 instead
    // of 0x40 in front adds bit 7, "more follow".
    EXPECT_EQ(s.substr(0, 3), last ? std::string("\x40\x00\x40", 3) : std::string("\xC0\x00\x40", 3));
    EXPECT_EQ(Receive(*std::make_unique<TVOPReassembler>(), Join(frames)),
              std::vector<std::string>{m});
  }
}

TEST(VOPLink, StuffingCoversPayloadAndCrc) {
  std::string frame;
  VOPStuffFrame(std::string("\x10\x02\x03\x04", 4), frame);
  EXPECT_EQ(frame, std::string("\x02\x10\x90\x10\x82\x10\x83\x04\x03", 9));
  EXPECT_EQ(VOPUnstuff(frame.substr(1, frame.size() - 2)), std::string("\x10\x02\x03\x04", 4));
  // Search for a payload whose CRC holds a byte that must be stuffed; the
  // frame must then carry no bare 0x02, 0x03 or 0x10 between STX and ETX.
  int crc_stuffed = 0;
  // The payload has two bytes because a message of one byte would be dropped on receipt. The count
  // checked at the end shows that the search did find its three cases.
  for (int b = 0; b < 256 && crc_stuffed < 3; ++b) {
    const std::string m = std::string("\x20", 1) + char(b);
    const std::string segment = std::string(1, '\0') + m;
    const uint16_t crc = Crc16Update(kCrc16Start, segment.data(), segment.size());
    const uint8_t lo = crc & 0xFF, hi = crc >> 8;
    const auto special = [](uint8_t x) { return x == 2 || x == 3 || x == 0x10; };
    if (!special(lo) && !special(hi)) continue;
    ++crc_stuffed;
    const auto frames = Frames(m, 1024);
    ASSERT_EQ(frames.size(), 1u);
    const std::string inner = frames[0].substr(1, frames[0].size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      const uint8_t x = inner[i];
      EXPECT_TRUE(x != 2 && x != 3) << b;
      if (x == 0x10) EXPECT_TRUE(i + 1 < inner.size() && uint8_t(inner[i + 1]) >= 0x82) << b;
    }
    TVOPReassembler in;
    EXPECT_EQ(Receive(in, frames[0]), std::vector<std::string>{m});
  }
  EXPECT_EQ(crc_stuffed, 3);
}

TEST(VOPLink, ReceiverRebuildsWhateverArrivesInPieces) {
  const std::string m = Message(1200);
  const std::string stream = Join(Frames(m, 1024));
  TVOPReassembler in;
  std::vector<std::string> got;
  // The frames are far longer than 7 bytes, so a piece completes at most one of them and three
  // steps per piece keep up.
  for (size_t at = 0; at < stream.size(); at += 7) {
    in.Feed(std::string_view(stream).substr(at, 7));
    for (int k = 0; k < 3; ++k)
      if (in.Step(false) == TVOPReceived::kMessage) got.push_back(in.Message());
  }
  EXPECT_EQ(got, std::vector<std::string>{m});
  EXPECT_EQ(in.Assembled(), 0u);
}

TEST(VOPLink, BadFramesAreDroppedAndTheNextMessageArrivesWhole) {
  const std::string a = Message(1200), b = Message(40);
  const auto fa = Frames(a, 1024);
  const std::string fb = Join(Frames(b, 1024));
  std::string corrupt = fb;
  // Index 3 is message byte 1, after STX, the counter and byte 0. It turns from 0x05 into 0x04,
  // which is no framing byte, so the CRC has to catch the change.
  corrupt[3] ^= 0x01;
  struct TCase {
    const char* what;
    std::string stream;
  } cases[] = {
      {"garbage before STX", std::string("\x41\x42\x00\x99", 4) + fb},
      {"ETX without STX first", std::string("\x41\x03", 2) + fb},
      {"CRC wrong", corrupt + fb},
      {"middle segment lost", Join(fa, 1) + fb},
      {"first segment lost", Join(fa, 0) + fb},
      {"empty frame", std::string("\x02\x03", 2) + fb},
      {"one-byte message", Join(Frames(std::string("\x50", 1), 1024)) + fb},
  };
  // With segment 1 lost, counter 2 arrives where 1 is expected; with segment 0 lost, 1 arrives
  // where 0 is. Message b must still come through, because its counter 0 begins a new message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TVOPReassembler in;
    EXPECT_EQ(Receive(in, c.stream), std::vector<std::string>{b});
  }
}

TEST(VOPLink, BytesAfterTheLastEtxWaitForTheirEtx) {
  const std::string m = Message(30);
  const std::string frame = Join(Frames(m, 1024));
  TVOPReassembler in;
  in.Feed(frame + frame.substr(0, 10));
  EXPECT_TRUE(in.FrameWaiting());
  EXPECT_EQ(in.Step(false), TVOPReceived::kMessage);
  // Half a frame is no work for the next step.
  EXPECT_FALSE(in.FrameWaiting());
  EXPECT_EQ(in.Step(false), TVOPReceived::kNothing);
  in.Feed(frame.substr(10));
  EXPECT_EQ(in.Step(false), TVOPReceived::kMessage);
  EXPECT_EQ(in.Message(), m);
}

TEST(VOPLink, FrameWaitsWhileOurMessageIsBeingSent) {
  const std::string m = Message(12);
  TVOPReassembler in;
  in.Feed(Join(Frames(m, 1024)));
  EXPECT_EQ(in.Step(true), TVOPReceived::kNothing);
  EXPECT_EQ(in.Step(true), TVOPReceived::kNothing);
  EXPECT_TRUE(in.FrameWaiting());
  EXPECT_EQ(in.Step(false), TVOPReceived::kMessage);
  EXPECT_FALSE(in.FrameWaiting());
  EXPECT_EQ(in.Message(), m);
}

TEST(VOPLink, MessagesPastTheLimitAreDropped) {
  const std::string small = Message(50);
  // Announced too big: dropped at the first segment, the rest out of step.
  {
    TVOPReassembler in(1000);
    in.Feed(Join(Frames(Message(1200), 1024)));
    EXPECT_EQ(in.Step(false), TVOPReceived::kTooBig);
    EXPECT_EQ(in.Step(false), TVOPReceived::kOutOfStep);
    EXPECT_EQ(in.Step(false), TVOPReceived::kOutOfStep);
    EXPECT_EQ(Receive(in, Join(Frames(small, 1024))), std::vector<std::string>{small});
  }
  // A lying announcement: small, then segments that pass the limit.
  {
    TVOPReassembler in(1100);
    auto frames = Frames(Message(1200), 1024);
    std::string seg0 = Segment(frames[0]);
    seg0[1] = char(0x10);  // announces 16 bytes
    seg0[2] = 0;
    // Segment cut off the old CRC. A new one over the altered bytes lets the frame pass the CRC
    // check, so that the length limit is what gets tested.
    const uint16_t crc = Crc16Update(kCrc16Start, seg0.data(), seg0.size());
    seg0 += char(crc & 0xFF);
    seg0 += char(crc >> 8);
    frames[0].clear();
    VOPStuffFrame(seg0, frames[0]);
    in.Feed(Join(frames));
    EXPECT_EQ(in.Step(false), TVOPReceived::kSegment);
    EXPECT_EQ(in.Step(false), TVOPReceived::kSegment);
    // The first two segments bring 503 and then 1011 bytes, within 1100; the third would make
    // 1200.
    EXPECT_EQ(in.Step(false), TVOPReceived::kTooBig);
    EXPECT_EQ(in.Assembled(), 0u);
  }
  // A stream that never closes a frame is not kept without end.
  {
    // 300 bytes without STX or ETX arrive against a limit of 100. Fewer than 250 pending shows
    // that some were let go, without fixing the exact bound.
    TVOPReassembler in(100);
    in.Feed(std::string(150, '\x41'));
    in.Feed(std::string(150, '\x41'));
    EXPECT_LT(in.PendingBytes(), 250u);
  }
}

}  // namespace
