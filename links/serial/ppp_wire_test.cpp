/*
 * Checks the PPP byte layer and the trace texts against literal bytes and expected results. Most
 * tests are tables of cases run through one loop. The framing tests feed the output of
 * PppStuffFrame back into TPppUnframer, so sender and receiver are checked against each other,
 * while a published check value ties the FCS to something outside this code.
 */
#include "links/serial/ppp_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/serial/ppp_texts.h"

namespace {

std::vector<uint8_t> V(std::string_view s) { return {s.begin(), s.end()}; }

// Drops kNone, so the result lists just the frame endings in order and a test need not count
// single bytes.
std::vector<TPppRxEvent> FeedAll(TPppUnframer& u, const std::string& bytes) {
  std::vector<TPppRxEvent> events;
  for (char c : bytes) {
    const TPppRxEvent e = u.Feed(uint8_t(c));
    if (e != TPppRxEvent::kNone) events.push_back(e);
  }
  return events;
}

TEST(PppWire, FcsOfAKnownFrame) {
  // An LCP Configure-Request as pppd sends it: FF 03 C0 21 01 01 00 0A 02 06 00 00 00 00.
  const uint8_t frame[] = {0xFF, 0x03, 0xC0, 0x21, 0x01, 0x01, 0x00, 0x0A,
                           0x02, 0x06, 0x00, 0x00, 0x00, 0x00};
  // The complement is appended low byte first, as PppStuffFrame does. Running the check over all
  // sixteen bytes must then give the fixed good value.
  const uint16_t fcs = uint16_t(~PppFcs16(kPppFcsInit, frame));
  std::vector<uint8_t> whole(std::begin(frame), std::end(frame));
  whole.push_back(uint8_t(fcs));
  whole.push_back(uint8_t(fcs >> 8));
  EXPECT_EQ(PppFcs16(kPppFcsInit, whole), kPppFcsGood);
  // The RFC 1662 check value of "123456789" (CRC-16/X-25: 0x906E).
  EXPECT_EQ(uint16_t(~PppFcs16(kPppFcsInit, V("123456789"))), 0x906E);
}

TEST(PppWire, StuffAndUnframeRoundTrip) {
  // Holds the flag and escape bytes, which need escaping under every map, and 0x20, the first
  // value above the control range.
  std::vector<uint8_t> payload = {0xFF, 0x03, 0x00, 0x21, 0x7E, 0x7D, 0x11, 0x13, 0x01, 0x20};
  struct Case {
    uint32_t accm;
    bool lcp;
    std::vector<uint8_t> escaped;  // control bytes that must appear escaped
    std::vector<uint8_t> plain;    // control bytes that must appear as they are
  } cases[] = {
      {0x000A0000, false, {0x11, 0x13}, {0x01}},
      {0x000A0000, true, {0x11, 0x13, 0x01, 0x03}, {}},
      {0xFFFFFFFF, false, {0x11, 0x13, 0x01, 0x03}, {}},
  };
  // The first map escapes 0x11 and 0x13 but leaves 0x01 plain. The second case keeps that map and
  // sets the flag that overrides it, and the third reaches the same result through a full map.
  for (const Case& c : cases) {
    std::string out;
    PppStuffFrame(payload, c.accm, c.lcp, out);
    ASSERT_EQ(uint8_t(out.front()), kPppFlag);
    ASSERT_EQ(uint8_t(out.back()), kPppFlag);
    // Without its two outer flags the body must hold no flag at all, or the receiver would end the
    // frame early.
    const std::string body = out.substr(1, out.size() - 2);
    EXPECT_EQ(body.find(char(kPppFlag)), std::string::npos);
    for (uint8_t b : c.escaped) {
      EXPECT_NE(body.find(std::string{char(kPppEscape), char(b ^ 0x20)}), std::string::npos) << int(b);
    }
    for (uint8_t b : c.plain) EXPECT_NE(body.find(char(b)), std::string::npos) << int(b);
    TPppUnframer u;
    const auto events = FeedAll(u, out);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0], TPppRxEvent::kFrame);
    // Equality with the payload also shows that the two FCS bytes were removed and the escapes
    // undone.
    EXPECT_EQ(std::vector<uint8_t>(u.Frame().begin(), u.Frame().end()), payload);
  }
}

TEST(PppWire, BadFramesAreReportedAndDropped) {
  std::string good;
  const std::vector<uint8_t> payload = {0xFF, 0x03, 0xC0, 0x21, 9, 1, 0, 8, 0, 0, 0, 0};
  PppStuffFrame(payload, 0, true, good);
  std::string bad_fcs = good;
  // Index 5 is the protocol byte 0x21, since the opening flag takes one place and the escaped 0x03
  // takes two. Flipping its low bit gives 0x20, which is neither flag nor escape, so the frame
  // keeps its bounds and just the check fails.
  bad_fcs[5] ^= 0x01;
  struct Case {
    std::string bytes;
    std::vector<TPppRxEvent> events;
  } cases[] = {
      {"\x7E\x7E", {}},                                     // empty frames
      {"\x7E\x01\x02\x03\x04\x7E", {TPppRxEvent::kShort}},  // at most 4 bytes
      {"\x7E\x01\x02\x03\x04\x05\x7D\x7E", {TPppRxEvent::kAborted}},
      {bad_fcs, {TPppRxEvent::kBadFcs}},
      // A bad frame does not spoil the next one.
      {bad_fcs + good, {TPppRxEvent::kBadFcs, TPppRxEvent::kFrame}},
  };
  for (const Case& c : cases) {
    // A fresh unframer for each case keeps one case's leftovers out of the next.
    TPppUnframer u;
    EXPECT_EQ(FeedAll(u, c.bytes), c.events);
  }
  // Longer frames are cut at 1506 bytes (and then fail their check).
  TPppUnframer u;
  std::string longer(1, char(kPppFlag));
  longer.append(3000, 'a');
  longer.push_back(char(kPppFlag));
  EXPECT_EQ(FeedAll(u, longer), std::vector<TPppRxEvent>{TPppRxEvent::kBadFcs});
  // The size stays at the full limit because the two FCS bytes are taken off for a good frame
  // alone.
  EXPECT_EQ(u.Frame().size(), kPppFrameKeep);
}

TEST(PppWire, OptionWalkStaysInsideThePacket) {
  struct Case {
    std::vector<uint8_t> options;
    size_t count;
    bool malformed;
  } cases[] = {
      {{1, 4, 5, 0xDC, 7, 2, 8, 2}, 3, false},
      {{1, 4, 5}, 0, true},        // runs past the end
      {{7, 2, 3, 0, 8, 2}, 1, true},  // length 0 would never advance
      {{7, 2, 3, 1}, 1, true},     // length 1
      {{7}, 0, true},              // half an option
      {{}, 0, false},
  };
  for (const Case& c : cases) {
    TPppOptionWalk walk(c.options);
    uint8_t type = 0;
    std::span<const uint8_t> value;
    std::span<const uint8_t> whole;
    size_t n = 0;
    while (walk.Next(type, value, whole)) {
      ++n;
      // Each option must end within the input, even when its length byte claims more.
      EXPECT_LE(whole.data() + whole.size(), c.options.data() + c.options.size());
    }
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(walk.Malformed(), c.malformed);
  }
}

TEST(PppWire, ProtocolAndControlHeaders) {
  uint16_t protocol = 0;
  size_t pos = 0;
  // The leading 0xFF skips two bytes, and the even 0xC0 then calls for a two-byte protocol, so the
  // packet starts at 4.
  const uint8_t full[] = {0xFF, 0x03, 0xC0, 0x21, 1};
  ASSERT_TRUE(PppReadProtocol(full, protocol, pos));
  EXPECT_EQ(protocol, kPppLcp);
  EXPECT_EQ(pos, 4u);
  const uint8_t compressed[] = {0x21, 0x45};
  ASSERT_TRUE(PppReadProtocol(compressed, protocol, pos));
  EXPECT_EQ(protocol, kPppIp);
  EXPECT_EQ(pos, 1u);
  // After the skip a single even byte is left, half of a two-byte protocol.
  const uint8_t cut[] = {0xFF, 0x03, 0xC0};
  EXPECT_FALSE(PppReadProtocol(cut, protocol, pos));

  TPppControl c;
  const uint8_t too_long[] = {1, 7, 0x01, 0x00, 7, 2};  // says 256 bytes
  ASSERT_TRUE(PppReadControl(too_long, c));
  // The claimed 256 is cut to the six bytes given, which leaves two after the header.
  EXPECT_EQ(c.Length, 6u);
  EXPECT_EQ(c.Body.size(), 2u);
  // A length of 3 cannot cover the four header bytes, so the packet is refused although all four
  // are there.
  const uint8_t too_short[] = {1, 7, 0, 3};
  EXPECT_FALSE(PppReadControl(too_short, c));
}

// The whole line is compared, so padding and the space after the last option are part of what is
// expected. Changing a name's width in the formatters means changing these strings too.
TEST(PppTexts, FramesAsTheTraceShowsThem) {
  struct Case {
    std::vector<uint8_t> frame;
    std::string text;
  } cases[] = {
      {{0xFF, 3, 0xC0, 0x21, 1, 7, 0, 14, 1, 4, 2, 64, 2, 6, 0, 0, 0, 0},
       "PPP/LCP  Option!   Id:007 Len:00014 Options: MRU[0240] ACCM[00000000] "},
      {{0xFF, 3, 0xC0, 0x21, 9, 1, 0, 8, 1, 2, 3, 4}, "PPP/LCP  Echo!     Id:001 Len:00008 [01020304]"},
      {{0xFF, 3, 0x80, 0x21, 6, 2, 0, 4}, "PPP/IPCP EndACK    Id:002 Len:00004 []"},
      {{0xFF, 3, 0x80, 0x21, 1, 2, 0, 10, 3, 6, 10, 1, 2, 3},
       "PPP/IPCP Option!   Id:002 Len:00010 Options: IPAddress  [10.1.2.3] "},
      {{0xFF, 3, 0xC0, 0x21, 20, 1, 0, 4}, "PPP/LCP  ?\?(020)?\? Id:001 Len:00004 []"},
      {{0xFF, 3, 0x80, 0xFD, 0xAB}, "PPP/CCP  [AB]"},
      {{0xFF, 3, 0x80, 0x57, 0xAB}, "PPP/???  [AB]"},
      // Secrets never show.
      {{0xFF, 3, 0xC0, 0x23, 1, 5, 0, 12, 3, 'b', 'o', 'b', 3, 'p', 'w', 'd'},
       "PPP/PAP  Request   Id:005 Len:00012 Log:\"bob\" PSW:\"****\""},
      {{0xFF, 3, 0xC2, 0x23, 2, 5, 0, 10, 2, 0xAA, 0xBB, 'b', 'o', 'b'},
       "PPP/CHAP Reponse   Id:005 Len:00010 Reponse:\"****\" Who:\"bob\""},
      {{0xFF, 3, 0xC2, 0x23, 1, 5, 0, 7, 2, 0xAA, 0xBB},
       "PPP/CHAP Challenge Id:005 Len:00007 Challenge:\"AABB\" Who:\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(PppFrameText(c.frame), c.text);
}

}  // namespace
