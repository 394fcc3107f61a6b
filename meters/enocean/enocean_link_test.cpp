/*
 * Feeds TEnOceanLink hand-built gateway packets and checks its reactions through two recording
 * fakes. A test opens a link, passes wire bytes with two clock values to Receive, and the link
 * calls back into FakePeer, which may name a FakeDevice to be answered. The answer, the stored
 * base ID and the trace texts then land in the fakes' vectors, where the test compares them. Steps
 * within a test build on each other: the link keeps its base ID, send state and recent telegrams
 * between calls.
 */
#include "meters/enocean/enocean_link.h"

#include <gtest/gtest.h>

#include <utility>

#include "kernel/lib/number_text.h"
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class FakeDevice : public TEnOceanDeviceRef {
 public:
  uint8_t kind = 0;
  bool transmitting = true;
  uint8_t offset = 5;
  int built = 0;
  bool lastTeachIn = false;
  std::vector<int16_t> exportsDone;
  uint8_t Kind() const override { return kind; }
  bool Transmitting() const override { return transmitting; }
  uint8_t SenderOffset() const override { return offset; }
  // Returns 42, a marker the pairing test finds again in exportsDone. The two payloads differ so
  // that a sent packet shows which branch was asked for, and typeByte leads both because the link
  // picks it by protocol: 0xA5 goes out on ESP3, 0x07 on ESP2.
  int16_t BuildTelegramData(bool teachIn, uint8_t typeByte, std::array<uint8_t, 5>& out) override {
    lastTeachIn = teachIn;
    ++built;
    out = teachIn ? std::array<uint8_t, 5>{typeByte, 0x80, 0x08, 0x02, 0xF0}
                  : std::array<uint8_t, 5>{typeByte, 0x86, 0x00, 0x7F, 0x08};
    return 42;
  }
  void ExportDone(int16_t n) override { exportsDone.push_back(n); }
};

constexpr uint32_t kDeviceId = 0x01825DAB;

class FakePeer : public TEnOceanLinkPeer {
 public:
  bool site = true;
  FakeDevice* device = nullptr;  // the point of kDeviceId
  std::vector<TEnOceanTelegram> handed;
  std::vector<std::string> sent;
  std::vector<std::string> stored;
  std::vector<std::pair<EEnOceanTrace, std::string>> traces;
  bool HasSite() const override { return site; }
  // Records the telegram before looking up its sender, so handed counts unknown senders too. For
  // those, d is set to null and the result is false.
  bool HandleTelegram(const TEnOceanTelegram& t, TEnOceanDeviceRef*& d) override {
    handed.push_back(t);
    d = t.senderId == kDeviceId ? device : nullptr;
    return d != nullptr;
  }
  void StoreBaseId(const std::string& text) override { stored.push_back(text); }
  void Send(std::string_view wire) override { sent.emplace_back(wire); }
  bool Tracing() const override { return true; }
  void Trace(EEnOceanTrace kind, std::string_view text) override { traces.emplace_back(kind, std::string(text)); }
};

// The iterator range keeps embedded zero bytes, which a C string constructor would cut at.
std::string Wire(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Data and sender go in high byte first: sender 0x01825DAB becomes 01 82 5D AB.
Bytes Radio4bs(uint32_t data, uint32_t sender, uint8_t status) {
  const Bytes body{0xA5,
                   uint8_t(data >> 24),
                   uint8_t(data >> 16),
                   uint8_t(data >> 8),
                   uint8_t(data),
                   uint8_t(sender >> 24),
                   uint8_t(sender >> 16),
                   uint8_t(sender >> 8),
                   uint8_t(sender),
                   status};
  // The 0x2D in the optional data is the signal strength: 45, traced as RSSI=-45.
  return EnOceanEsp3Packet(kEnOceanPacketRadio, body, Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x2D, 0x00});
}

Bytes Esp2(uint8_t org, uint32_t data, uint32_t sender, bool plusOne) {
  Bytes b{0xA5, 0x5A, 0x0B, org, uint8_t(data >> 24), uint8_t(data >> 16), uint8_t(data >> 8), uint8_t(data),
          uint8_t(sender >> 24), uint8_t(sender >> 16), uint8_t(sender >> 8), uint8_t(sender), 0x00};
  // The sum is taken over the 13 bytes present so far, then appended as the 14th. plusOne selects
  // between two sums that differ by one.
  b.push_back(EnOceanESP2Checksum(plusOne, b));
  return b;
}

TEST(EnOceanLinkTest, RepetitionsWithinTwoSecondsAreHandedOnce) {
  FakePeer peer;
  TEnOceanLink link;
  link.Open({.esp3 = true}, 100, peer);
  link.Receive(Wire(Radio4bs(0x00008008, 0x01825DAB, 0x00)), 1000, 100, peer);
  // Only the status byte differs from the first telegram, so the comparison for repetitions must
  // not include it.
  link.Receive(Wire(Radio4bs(0x00008008, 0x01825DAB, 0x01)), 1500, 101, peer);  // through a repeater
  EXPECT_EQ(peer.handed.size(), 1u);
  link.Receive(Wire(Radio4bs(0x00008008, 0x01825DAB, 0x00)), 4000, 104, peer);
  EXPECT_EQ(peer.handed.size(), 2u);
  // Silence counts from the last reception, at second 104, and the limit itself is still not
  // silent: 1800 seconds is false, 1801 is true.
  EXPECT_FALSE(link.Silent(104 + 1800));
  EXPECT_TRUE(link.Silent(104 + 1801));
}

TEST(EnOceanLinkTest, Esp3ValveActuatorPairing) {
  FakeDevice valve;
  FakePeer peer;
  peer.device = &valve;
  TEnOceanLink link;
  link.Open({.esp3 = true}, 0, peer);
  // Its teach-in query while the base ID is unknown: the query goes out.
  link.Receive(Wire(Radio4bs(0x08284680, 0x01825DAB, 0)), 0, 10, peer);
  ASSERT_EQ(peer.sent.size(), 1u);
  EXPECT_EQ(peer.sent[0], Wire({0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x08, 0x38}));
  EXPECT_EQ(peer.traces.back(), std::make_pair(EEnOceanTrace::Tx, std::string("55|00|01|00|05|70|08|38")));
  EXPECT_EQ(link.SendState(), 2);
  // No telegram could be built without a base ID, so the export is closed with 0 instead of the
  // device's 42.
  EXPECT_EQ(valve.exportsDone, (std::vector<int16_t>{0}));
  // The gateway's answer: base ID FF800000.
  link.Receive(Wire({0x55, 0x00, 0x05, 0x00, 0x02, 0xCE, 0x00, 0xFF, 0x80, 0x00, 0x00, 0xDA}), 100, 10, peer);
  EXPECT_EQ(peer.stored, (std::vector<std::string>{"FF800000"}));
  EXPECT_EQ(peer.traces.back(), std::make_pair(EEnOceanTrace::Rx, std::string("Response=Ok ID=$FF800000")));
  EXPECT_EQ(link.SendState(), 0);
  // The query again: answered from base ID + offset 5 to the device.
  link.Receive(Wire(Radio4bs(0x08284680, 0x01825DAB, 0)), 200, 13, peer);
  // The same query gets through because the seconds value moved from 10 to 13, although the first
  // clock advanced by only 200.
  ASSERT_EQ(peer.sent.size(), 2u);
  // Bit 3 of the last data byte tells the two kinds apart: clear in 0x80 means teach-in, set in
  // 0x08 means data.
  EXPECT_TRUE(valve.lastTeachIn);
  // The sender is FF800000 + 5 = FF800005, and the valve's own ID follows in the optional data as
  // the destination.
  EXPECT_EQ(peer.sent[1], Wire({0x55, 0x00, 0x0A, 0x07, 0x01, 0xEB, 0xA5, 0x80, 0x08, 0x02, 0xF0, 0xFF, 0x80, 0x00,
                                0x05, 0x00, 0x01, 0x01, 0x82, 0x5D, 0xAB, 0xFF, 0x00, 0xB2}));
  EXPECT_EQ(peer.traces.back().second, "Type=$A5 Data=$800802F0 ID=$FF800005 Status=$00 Chk=$B2");
  EXPECT_EQ(link.SendState(), 3);
  EXPECT_EQ(valve.exportsDone.back(), 42);
  // A data telegram: not a teach-in.
  link.Receive(Wire(Radio4bs(0x7F7F0008, 0x01825DAB, 0)), 300, 14, peer);
  EXPECT_FALSE(valve.lastTeachIn);
  // Without a free offset nothing is sent, the export is still done.
  valve.offset = kEnOceanNoSenderOffset;
  // The data ends in 09 instead of 08 because an identical telegram one second later would be
  // dropped as a repetition.
  link.Receive(Wire(Radio4bs(0x7F7F0009, 0x01825DAB, 0)), 400, 15, peer);
  // The third packet is the reply to the data telegram before; this call added none.
  EXPECT_EQ(peer.sent.size(), 3u);
  EXPECT_EQ(valve.exportsDone.size(), 4u);
}

TEST(EnOceanLinkTest, Esp3ErrorsAndResponsesAreTraced) {
  FakePeer peer;
  peer.site = false;
  TEnOceanLink link;
  link.Open({.esp3 = true}, 0, peer);
  Bytes bad = Radio4bs(1, 2, 0);
  // Inverting the final byte guarantees a checksum mismatch while leaving the length and header
  // valid.
  bad.back() ^= 0xFF;
  link.Receive(Wire(bad), 0, 0, peer);
  ASSERT_EQ(peer.traces.size(), 1u);
  EXPECT_EQ(peer.traces[0].first, EEnOceanTrace::Error);
  EXPECT_EQ(peer.traces[0].second, EnOceanHexBytes(Bytes(bad.begin(), bad.end() - 1)) + "|" + IntToHexText(bad.back(), 2));
  // Without a site a radio telegram is only traced as an error.
  link.Receive(Wire(Radio4bs(1, 2, 0)), 10, 0, peer);
  EXPECT_EQ(peer.traces.back().first, EEnOceanTrace::Error);
  // rfind with position 0 is a starts-with test, leaving the rest of the text unchecked.
  EXPECT_EQ(peer.traces.back().second.rfind("RSSI=-45 Type=$A5 Data=$00000001 ID=$00000002", 0), 0u);
  link.Receive(Wire(EnOceanEsp3Packet(kEnOceanPacketResponse, Bytes{0x09}, {})), 20, 0, peer);
  // A code without a known name is shown in hex, whereas 0x02 below has a text.
  EXPECT_EQ(peer.traces.back().second, "Response=$09");
  link.Receive(Wire(EnOceanEsp3Packet(kEnOceanPacketResponse, Bytes{0x02}, {})), 30, 0, peer);
  EXPECT_EQ(peer.traces.back().second, "Response=Not supported");
  EXPECT_TRUE(peer.handed.empty());
}

TEST(EnOceanLinkTest, Esp2OnSerialAndOverHex) {
  struct Case {
    const char* name;
    TEnOceanLinkSettings settings;
    bool plusOne;  // the sum the gateway sends
    bool hex;
  };
  const Case cases[] = {
      {"serial: one less", {.esp3 = false}, false, false},
      {"serial with the standard sum option", {.esp3 = false, .esp2StandardSumOnSerial = true}, true, false},
      {"tcp hex: standard", {.esp3 = false, .hexTransport = true}, true, true},
  };
  for (const Case& c : cases) {
    FakeDevice valve;
    FakePeer peer;
    peer.device = &valve;
    TEnOceanLink link;
    link.Open(c.settings, 0, peer);
    const Bytes teachIn = Esp2(7, 0x08284680, 0x01825DAB, c.plusOne);
    // Off by exactly one, this is the sum the opposite setting would accept.
    const Bytes wrongSum = Esp2(7, 0x08284680, 0x01825DAB, !c.plusOne);
    const auto wire = [&](const Bytes& b) { return c.hex ? EnOceanBytesToHex(b) : Wire(b); };
    link.Receive(wire(wrongSum), 0, 0, peer);
    EXPECT_TRUE(peer.handed.empty()) << c.name;
    EXPECT_EQ(peer.traces.back().first, EEnOceanTrace::Error) << c.name;
    // Same content and same second as the rejected telegram, yet it is handed on: a telegram with
    // a bad sum must not be remembered as a first copy.
    link.Receive(wire(teachIn), 0, 0, peer);
    ASSERT_EQ(peer.handed.size(), 1u) << c.name;
    ASSERT_EQ(peer.sent.size(), 1u) << c.name;
    // The closing byte is the standard sum, 0xAB + 0x58 = 0x103, cut to 0x03. It is expected in
    // all three cases, even where the gateway itself sends one less.
    Bytes query{0xA5, 0x5A, 0xAB, 0x58, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03};
    if (!c.hex) query.push_back(0x0B);  // a serial gateway wants the address byte after it
    EXPECT_EQ(peer.sent[0], wire(query)) << c.name;
    // The 0x98 answer carries the base ID in its data bytes.
    link.Receive(wire(Esp2(kEnOceanEsp2BaseIdAnswer, 0xFF800000, 0, c.plusOne)), 0, 10, peer);
    EXPECT_EQ(peer.stored, (std::vector<std::string>{"FF800000"})) << c.name;
    link.Receive(wire(teachIn), 0, 20, peer);
    ASSERT_EQ(peer.sent.size(), 2u) << c.name;
    // From 0x6B on the bytes add up to 0x370, hence 0x70.
    Bytes answer{0xA5, 0x5A, 0x6B, 0x07, 0x80, 0x08, 0x02, 0xF0, 0xFF, 0x80, 0x00, 0x05, 0x00, 0x70};
    if (!c.hex) answer.push_back(0x0B);
    EXPECT_EQ(peer.sent[1], wire(answer)) << c.name;
    EXPECT_EQ(peer.traces.back().second, "Add=$6B Type=$07 Data=$800802F0 ID=$FF800005 Status=$00 Chk=$70") << c.name;
  }
}

TEST(EnOceanLinkTest, HexTransportSplitAtAnEvenBoundaryAndOddTail) {
  FakePeer peer;
  TEnOceanLink link;
  link.Open({.esp3 = false, .hexTransport = true}, 0, peer);
  const std::string hex = EnOceanBytesToHex(Esp2(7, 0x01020304, 0x0A0B0C0D, true));
  // Ten characters are five whole bytes, so the link has to hold a partial telegram until the next
  // call.
  link.Receive(hex.substr(0, 10), 0, 0, peer);
  link.Receive(hex.substr(10) + "A", 0, 0, peer);  // the odd character is lost
  ASSERT_EQ(peer.handed.size(), 1u);
  EXPECT_EQ(peer.handed[0].data, 0x01020304u);
  // If the odd character had been kept, it would shift each following pair by one digit and this
  // telegram would be unreadable. Five seconds later it is no repetition.
  link.Receive(hex, 0, 5, peer);
  EXPECT_EQ(peer.handed.size(), 2u);
}

// The address is stored as eight upper-case digits, padded with zeros on the left: ff80 gives
// 0000FF80. Empty text stores nothing, while an already tidy one is still stored once.
TEST(EnOceanLinkTest, OpenTidiesTheReceiverAddress) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}}, {"ff800000zz", {"FF800000"}}, {"ff80", {"0000FF80"}}, {"FF800000", {"FF800000"}}};
  for (const auto& [text, want] : cases) {
    FakePeer peer;
    TEnOceanLink link;
    link.Open({.esp3 = true, .baseId = text}, 0, peer);
    EXPECT_EQ(peer.stored, want) << text;
  }
}

}  // namespace
