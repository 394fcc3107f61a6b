/*
 * Tests the frame code without a session or a real clock: byte arrays go through the readers one
 * byte at a time, with arrival times made up by the test. The fixed packets serve both ways, as
 * input to the ESP3 reader and as expected output of the frame builders. Small feed helpers count
 * or return what the readers report, so a test can tell a silent drop (only More) from a refused
 * packet (Bad). ESP2 telegrams and odd ESP3 packets are built with the code's own checksum
 * functions, which the first test pins to known values.
 */
#include "meters/enocean/enocean_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixtures checked against a CRC-8 written apart from this code; the first
// is the public CO_RD_IDBASE packet of the ESP3 text.
const Bytes kBaseIdQuery{0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x08, 0x38};
// 4BS teach-in A5-02-05 from 01825DAB, heard at -45 dBm.
const Bytes kTeachIn4bs{0x55, 0x00, 0x0A, 0x07, 0x01, 0xEB, 0xA5, 0x08, 0x28, 0x46, 0x80, 0x01, 0x82, 0x5D,
                        0xAB, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x2D, 0x00, 0xD0};
// RPS telegram 50 from 00298979, status 30, heard at -45 dBm (2D).
const Bytes kRocker{0x55, 0x00, 0x07, 0x07, 0x01, 0x7A, 0xF6, 0x50, 0x00, 0x29, 0x89,
                    0x79, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x2D, 0x00, 0x48};
// Without optional data: of 9 data bytes, RORG, sender and status take 6, leaving the payload 01
// 02 03.
const Bytes kVld{0x55, 0x00, 0x09, 0x00, 0x01, 0x3D, 0xD2, 0x01, 0x02, 0x03, 0x01, 0x02, 0x03, 0x04, 0x00, 0x2F};
// A type 2 packet: return code 00, then base ID FF800000. These are the 5 data bytes at which the
// reader takes an ID.
const Bytes kBaseIdAnswer{0x55, 0x00, 0x05, 0x00, 0x02, 0xCE, 0x00, 0xFF, 0x80, 0x00, 0x00, 0xDA};

// What a run of bytes produced. Since the reader writes its output only on Done, last keeps its
// defaults when nothing was decoded.
struct TFed {
  int done = 0;
  int bad = 0;
  TEnOceanTelegram last;
};

// The first byte arrives at ms and each later one stepMs after it. The reader keeps its state
// between calls, so a packet may be split over several; the caller then chooses the times so that
// the gap is the one meant.
TFed FeedEsp3(TEnOceanEsp3Reader& reader, const Bytes& bytes, uint64_t ms = 0, uint64_t stepMs = 1) {
  TFed fed;
  for (uint8_t b : bytes) {
    const EEnOceanFeed r = reader.Feed(b, ms, fed.last);
    fed.done += r == EEnOceanFeed::Done;
    fed.bad += r == EEnOceanFeed::Bad;
    ms += stepMs;
  }
  return fed;
}

TEST(EnOceanCodecTest, Crc8AndSumsMatchTheFixtures) {
  // No bytes leave the start value 0.
  EXPECT_EQ(EnOceanCrc8(Bytes{}), 0x00);
  EXPECT_EQ(EnOceanCrc8(Bytes{0x00, 0x07, 0x07, 0x01}), 0x7A);
  EXPECT_EQ(EnOceanCrc8(Bytes{0x08}), 0x38);
  // The four bytes add up to 0x111; the low byte is 0x11, or 0x12 with plusOne.
  EXPECT_EQ(EnOceanESP2Checksum(true, Bytes{0xA5, 0x5A, 0x0B, 0x07}), 0x12);
  EXPECT_EQ(EnOceanESP2Checksum(false, Bytes{0xA5, 0x5A, 0x0B, 0x07}), 0x11);
  EXPECT_EQ(EnOceanEsp3BaseIdQuery(), kBaseIdQuery);
  EXPECT_EQ(EnOceanEsp2BaseIdQuery(false, 0x0B),
            (Bytes{0xA5, 0x5A, 0xAB, 0x58, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03}));
  EXPECT_EQ(EnOceanEsp2BaseIdQuery(true, 0x0B).back(), 0x0B);
  EXPECT_EQ(EnOceanEsp2BaseIdQuery(true, 0x0B).size(), 15u);
}

// Compares whole telegrams, so fields a packet kind does not use are checked to stay 0 as well.
// The values follow the order of the structure's fields: address byte, type, data, sender, status,
// level, payload.
TEST(EnOceanEsp3ReaderTest, DecodesEachPacketKind) {
  struct Case {
    const char* name;
    const Bytes* packet;
    TEnOceanTelegram want;
  };
  const Case cases[] = {
      {"4bs teach-in", &kTeachIn4bs, {0, 0xA5, 0x08284680, 0x01825DAB, 0x00, 0x2D, ""}},
      {"rps", &kRocker, {0, 0xF6, 0x50000000, 0x00298979, 0x30, 0x2D, ""}},
      {"vld without optional data", &kVld, {0, 0xD2, 0, 0x01020304, 0x00, 0, std::string("\x01\x02\x03", 3)}},
      {"base-id response", &kBaseIdAnswer, {0, 0x00, 0x00, 0xFF800000, 0, 0, ""}},
  };
  for (const Case& c : cases) {
    TEnOceanEsp3Reader reader;
    const TFed fed = FeedEsp3(reader, *c.packet);
    EXPECT_EQ(fed.done, 1) << c.name;
    EXPECT_EQ(fed.bad, 0) << c.name;
    EXPECT_EQ(fed.last, c.want) << c.name;
    // The final CRC is kept apart from the held bytes, so it needs a check of its own.
    EXPECT_EQ(reader.LastCrc(), c.packet->back()) << c.name;
  }
}

TEST(EnOceanEsp3ReaderTest, RefusesWhatFailsItsChecksOrIsNotOurs) {
  // A bad header CRC is dropped silently; the packet after it is read whole.
  Bytes badHeader = kRocker;
  // One flipped bit in CRC8H. The rest of this packet holds no 0x55, so the next sync byte the
  // reader meets is that of the good packet behind it.
  badHeader[5] ^= 0x01;
  Bytes stream = badHeader;
  stream.insert(stream.end(), kRocker.begin(), kRocker.end());
  TEnOceanEsp3Reader reader;
  TFed fed = FeedEsp3(reader, stream);
  EXPECT_EQ(fed.done, 1);
  EXPECT_EQ(fed.bad, 0);

  // Builds packets with correct CRCs, so a Bad result comes from the content and not from a check
  // byte.
  const auto withData = [](uint8_t packetType, const Bytes& data, const Bytes& opt = {}) {
    return EnOceanEsp3Packet(packetType, data, opt);
  };
  // One packet for each reason to refuse. The 22-byte VLD has 22 - 6 = 16 payload bytes, one over
  // the limit; the response without data goes from the header straight to its final CRC.
  const Bytes refused[] = {
      [] {
        Bytes b = kRocker;
        b.back() ^= 0xFF;
        return b;
      }(),                                                                  // CRC8D
      withData(0x0A, {0x00}),                                               // packet type
      withData(kEnOceanPacketRadio, {0xB0, 1, 2, 3, 4, 0}),                 // RORG
      withData(kEnOceanPacketRadio, {0xA5, 1, 2, 3}),                       // 4BS cut short
      withData(kEnOceanPacketRadio, Bytes(22, 0xD2)),                       // VLD of 16 bytes
      withData(kEnOceanPacketResponse, {}),                                 // response without code
  };
  for (const Bytes& packet : refused) {
    TEnOceanEsp3Reader r;
    fed = FeedEsp3(r, packet);
    EXPECT_EQ(fed.done, 0) << EnOceanHexBytes(packet);
    // Exactly one Bad for the whole packet: the verdict falls on its last byte, not earlier.
    EXPECT_EQ(fed.bad, 1) << EnOceanHexBytes(packet);
  }
  // A VLD of 15 bytes is the longest taken.
  TEnOceanEsp3Reader r;
  // 21 data bytes minus 6 leave the 15 that are allowed.
  EXPECT_EQ(FeedEsp3(r, withData(kEnOceanPacketRadio, Bytes(21, 0xD2))).done, 1);
}

TEST(EnOceanEsp3ReaderTest, APauseOverTwoSecondsDropsThePartialPacket) {
  TEnOceanEsp3Reader reader;
  TEnOceanTelegram out;
  // Half a packet, then silence for 2.001 s: the rest no longer belongs to it.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(reader.Feed(kRocker[i], i, out), EEnOceanFeed::More);
  // The last byte came at 9 ms, so this one at 2010 is 2001 ms late and the reader goes back to
  // waiting for sync. No 0x55 is among the remaining bytes, hence neither Done nor Bad.
  TFed fed = FeedEsp3(reader, Bytes(kRocker.begin() + 10, kRocker.end()), 9 + 2001);
  EXPECT_EQ(fed.done + fed.bad, 0);
  fed = FeedEsp3(reader, kRocker, 5000);
  EXPECT_EQ(fed.done, 1);
  // Exactly 2 s between bytes still belongs to the packet.
  fed = FeedEsp3(reader, kRocker, 10000, 2000);
  EXPECT_EQ(fed.done, 1);
  // A sync byte arriving late starts the next packet.
  for (size_t i = 0; i < 8; ++i) reader.Feed(kTeachIn4bs[i], 20000 + i, out);
  // The teach-in stopped two bytes into its data at 20007. The 0x55 at 30000 would be data by
  // position; only the gap check makes it a sync byte.
  fed = FeedEsp3(reader, kRocker, 30000);
  EXPECT_EQ(fed.done, 1);
  EXPECT_EQ(fed.last.type, kEnOceanRps);
}

TEST(EnOceanEsp3ReaderTest, APacketPastTheBufferIsDroppedWhole) {
  // 250 data bytes need 256: the reader waits for the next sync byte.
  Bytes big = EnOceanEsp3Packet(kEnOceanPacketRadio, Bytes(250, 0x00), {});
  // The oversized packet is all zeros after its header, so nothing in it can pass for a sync byte
  // before the good packet begins.
  big.insert(big.end(), kRocker.begin(), kRocker.end());
  TEnOceanEsp3Reader reader;
  const TFed fed = FeedEsp3(reader, big);
  EXPECT_EQ(fed.last.type, kEnOceanRps);
  EXPECT_EQ(fed.done, 1);
  // The limit applies to the stored bytes: the large packet was given up at its header, before any
  // data was kept.
  EXPECT_LE(reader.Held().size(), TEnOceanEsp3Reader::kMaxBytes);
}

// Builds a 14-byte telegram with data and sender sent high byte first. The sum runs over all 13
// bytes before it, sync included, so plusOne true gives the standard sum and false gives one less.
Bytes Esp2(uint8_t header, uint8_t org, uint32_t data, uint32_t sender, uint8_t status, bool plusOne) {
  Bytes b{0xA5, 0x5A, header, org};
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(data >> s));
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(sender >> s));
  b.push_back(status);
  b.push_back(EnOceanESP2Checksum(plusOne, b));
  return b;
}

// Returns only the answer to the last byte, which is the verdict when the bytes end with a whole
// telegram. The buffer belongs to the caller, so a telegram can be fed in pieces.
EEnOceanFeed FeedEsp2(const Bytes& bytes, bool plusOne, bool stc, TEnOceanTelegram& out, std::string& buffer) {
  EEnOceanFeed last = EEnOceanFeed::More;
  for (uint8_t b : bytes) last = EnOceanFeedESP2Byte(plusOne, b, buffer, stc, out);
  return last;
}

TEST(EnOceanEsp2ReaderTest, SumsDataOrderAndSync) {
  struct Case {
    const char* name;
    Bytes telegram;
    bool plusOne;
    bool stc;
    EEnOceanFeed want;
    uint32_t data;
  };
  // The first three cases vary the sum with the same data. The last three vary the byte order:
  // type 6 is reversed only with stc, F6 also without it.
  const Case cases[] = {
      // The standard sum (offsets 2..12) where the reader is told to add one.
      {"tcp standard sum", Esp2(0x0B, 7, 0x00008008, 0x01825DAB, 0, true), true, false, EEnOceanFeed::Done, 0x00008008},
      {"serial standard sum refused", Esp2(0x0B, 7, 0x00008008, 0x01825DAB, 0, true), false, false, EEnOceanFeed::Bad, 0},
      {"serial one less", Esp2(0x0B, 7, 0x00008008, 0x01825DAB, 0, false), false, false, EEnOceanFeed::Done, 0x00008008},
      {"1bs src: first data byte", Esp2(0x0B, 6, 0x09000000, 0x1, 0, true), true, false, EEnOceanFeed::Done, 0x09000000},
      {"1bs stc: last data byte", Esp2(0x0B, 6, 0x00000009, 0x1, 0, true), true, true, EEnOceanFeed::Done, 0x09000000},
      {"rps reversed", Esp2(0x0B, 0xF6, 0x00000030, 0x1, 0, true), true, false, EEnOceanFeed::Done, 0x30000000},
  };
  for (const Case& c : cases) {
    TEnOceanTelegram out;
    std::string buffer;
    EXPECT_EQ(FeedEsp2(c.telegram, c.plusOne, c.stc, out, buffer), c.want) << c.name;
    // Holds for Done and Bad alike: neither may leave bytes behind for the next telegram.
    EXPECT_TRUE(buffer.empty()) << c.name;
    if (c.want != EEnOceanFeed::Done) continue;
    EXPECT_EQ(out.data, c.data) << c.name;
    EXPECT_EQ(out.addressByte, 0x0B) << c.name;
    EXPECT_EQ(out.radioLevel, 255) << c.name;
    // Byte 8 is the first sender byte, 01 for sender 01825DAB and 00 for sender 1, so it tells
    // which sender the case used.
    EXPECT_EQ(out.senderId, c.telegram[8] == 1 ? 0x01825DABu : 0x1u) << c.name;
  }
  // After A5 a byte other than 5A empties the buffer and is not a new A5.
  TEnOceanTelegram out;
  std::string buffer;
  EXPECT_EQ(EnOceanFeedESP2Byte(true, 0xA5, buffer, false, out), EEnOceanFeed::More);
  EXPECT_EQ(EnOceanFeedESP2Byte(true, 0xA5, buffer, false, out), EEnOceanFeed::More);
  EXPECT_TRUE(buffer.empty());
  const Bytes good = Esp2(0x0B, 7, 1, 2, 0, true);
  // None of these bytes is A5, so the empty buffer stays empty and the good telegram that follows
  // is read from its start.
  EXPECT_EQ(FeedEsp2(Bytes{0x00, 0x5A, 0x13}, true, false, out, buffer), EEnOceanFeed::More);
  EXPECT_EQ(FeedEsp2(good, true, false, out, buffer), EEnOceanFeed::Done);
}

TEST(EnOceanHexTransportTest, PairsAcrossReceptionsAndOddTail) {
  const Bytes telegram = Esp2(0x0B, 7, 0x0A0B0C0D, 0x01825DAB, 0, true);
  const std::string hex = EnOceanBytesToHex(telegram);
  ASSERT_EQ(hex.size(), 28u);
  TEnOceanTelegram out;
  std::string buffer;
  // 12 characters are 6 bytes. They wait in the buffer until the other 16 characters bring the
  // remaining 8.
  EXPECT_EQ(FeedEsp2(EnOceanHexToBytes(hex.substr(0, 12)), true, false, out, buffer), EEnOceanFeed::More);
  EXPECT_EQ(FeedEsp2(EnOceanHexToBytes(hex.substr(12)), true, false, out, buffer), EEnOceanFeed::Done);
  EXPECT_EQ(out.data, 0x0A0B0C0Du);
  EXPECT_EQ(EnOceanHexToBytes("a55"), (Bytes{0xA5}));
  EXPECT_EQ(EnOceanHexToBytes("0aFf"), (Bytes{0x0A, 0xFF}));
}

TEST(EnOceanRepeatFilterTest, TheSameTelegramWithinTwoSecondsCountsOnce) {
  TEnOceanTelegram direct{0, 0xA5, 0x00008008, 0x01825DAB, 0x00, 50, ""};
  TEnOceanTelegram repeated = direct;
  repeated.status = 0x01;  // one repeater
  TEnOceanTelegram esp2 = direct;
  esp2.type = 7;
  TEnOceanTelegram other = direct;
  other.data ^= 0x100;
  TEnOceanRepeatFilter filter;
  EXPECT_TRUE(filter.Accept(direct, 100));
  EXPECT_FALSE(filter.Accept(repeated, 101));
  // Two rules at once: type 7 counts as the same 4BS type as A5, and exactly 2 s after the
  // accepted telegram still falls in the window.
  EXPECT_FALSE(filter.Accept(esp2, 102));
  EXPECT_TRUE(filter.Accept(direct, 105));  // 3 s after the last accepted
  EXPECT_TRUE(filter.Accept(other, 105));
  TEnOceanTelegram flagged = other;
  flagged.status = 0x10;
  // Same second and same data, but 0x10 lies in the upper status nibble, which is compared; the
  // 0x01 above lies in the repeater count, which is not.
  EXPECT_TRUE(filter.Accept(flagged, 105));
  // A zeroed telegram is not taken for a repetition of nothing.
  TEnOceanRepeatFilter fresh;
  EXPECT_TRUE(fresh.Accept(TEnOceanTelegram{}, 0));
}

TEST(EnOceanAnswerTest, TeachInAnswerBytesAndTraces) {
  const std::array<uint8_t, 5> answer{0xA5, 0x80, 0x08, 0x02, 0xF0};
  EXPECT_EQ(EnOceanEsp3Answer(answer, 0xFF800005, 0x01825DAB),
            (Bytes{0x55, 0x00, 0x0A, 0x07, 0x01, 0xEB, 0xA5, 0x80, 0x08, 0x02, 0xF0, 0xFF, 0x80, 0x00,
                   0x05, 0x00, 0x01, 0x01, 0x82, 0x5D, 0xAB, 0xFF, 0x00, 0xB2}));
  const std::array<uint8_t, 5> answer2{0x07, 0x80, 0x08, 0x02, 0xF0};
  const Bytes esp2 = EnOceanEsp2Answer(answer2, 0xFF800005, true, 0x0B);
  // The sum 70 is the low byte of 0x370, added up from 6B to the status. The address byte 0B
  // follows it, uncounted.
  EXPECT_EQ(esp2, (Bytes{0xA5, 0x5A, 0x6B, 0x07, 0x80, 0x08, 0x02, 0xF0, 0xFF, 0x80, 0x00, 0x05, 0x00, 0x70, 0x0B}));
  EXPECT_EQ(EnOceanSentTraceText(answer, 0xFF800005, 0xB2), "Type=$A5 Data=$800802F0 ID=$FF800005 Status=$00 Chk=$B2");

  TEnOceanTelegram t{0x0B, 0x07, 0x00008008, 0x01825DAB, 0x30, 255, ""};
  EXPECT_EQ(EnOceanESP2TraceText(t, 0x25), "Add=$0B Type=$07 Data=$00008008 ID=$01825DAB Status=$30 Chk=$25");
  t.radioLevel = 45;
  t.type = 0xA5;
  EXPECT_EQ(EnOceanEsp3RadioTraceText(t, 0xD0), "RSSI=-45 Type=$A5 Data=$00008008 ID=$01825DAB Status=$30 Chk=$D0");
  EXPECT_TRUE(EnOceanIsTeachInQuery(TEnOceanTelegram{0, 0xA5, 0x08284680, 1, 0, 0, ""}));
  // DB0 = 87 still qualifies because bits 0-2 are masked out, while 88 in the next line sets bit 3
  // and fails. The F6 telegram has the right DB0 but is not 4BS.
  EXPECT_TRUE(EnOceanIsTeachInQuery(TEnOceanTelegram{0, 7, 0x08284687, 1, 0, 0, ""}));
  EXPECT_FALSE(EnOceanIsTeachInQuery(TEnOceanTelegram{0, 0xA5, 0x08284688, 1, 0, 0, ""}));
  EXPECT_FALSE(EnOceanIsTeachInQuery(TEnOceanTelegram{0, 0xF6, 0x80, 1, 0, 0, ""}));
  TEnOceanTelegram vld{0, 0xD2, 0, 0x01020304, 0, 60, std::string("\x01\xAB", 2)};
  EXPECT_EQ(EnOceanEsp3RadioTraceText(vld, 0x2F), "RSSI=-60 Type=$D2 Data=$01AB ID=$01020304 Chk=$2F");
}

// Code 7 is the last with a name and 9 falls back to hex. The ID appears only in the first case,
// the one whose sender is not 0.
TEST(EnOceanAnswerTest, ResponseTraceNamesCodesZeroToSeven) {
  const std::pair<TEnOceanTelegram, const char*> cases[] = {
      {{0, 0, 0, 0xFF800000, 0, 0, ""}, "Response=Ok ID=$FF800000"},
      {{0, 2, 2, 0, 0, 0, ""}, "Response=Not supported"},
      {{0, 6, 6, 0, 0, 0, ""}, "Response=Buffer to small"},
      {{0, 7, 7, 0, 0, 0, ""}, "Response=No free buffer"},
      {{0, 9, 9, 0, 0, 0, ""}, "Response=$09"},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(EnOceanResponseTraceText(t), want);
}

}  // namespace
