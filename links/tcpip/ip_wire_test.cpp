// Crafted datagrams against the own stack's readers: what is taken, what is
// dropped (malformed headers never read past their bytes), fragments put
// together out of order, fragments cut for the MTU.
#include <gtest/gtest.h>

#include <vector>

#include "links/tcpip/ip_wire.h"
#include "links/tcpip/nat_table.h"
#include "links/tcpip/stack_items.h"
#include "links/tcpip/transport_wire.h"

namespace {

// Builds a datagram with a valid 20-byte header. Only the precedence bits of tos are carried over;
// the delay, throughput and reliability bits stay zero.
std::vector<uint8_t> Datagram(uint8_t kind, std::vector<uint8_t> payload, uint8_t tos = 0) {
  TIPHeader h;
  h.Kind = kind;
  h.Source = 0x0A090001;
  h.Dest = 0x0A090002;
  h.TimeToLive = 64;
  h.Precedence = uint8_t(tos >> 5);
  h.TotalLength = uint16_t(20 + payload.size());
  std::vector<uint8_t> d(20);
  WriteIpHeader(h, d.data());
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

// Makes the checksum valid again after an edit, so that a case is refused for the field it changed
// and not for its checksum. It covers the options too, so the IHL must be set first.
void Recheck(std::vector<uint8_t>& d) {
  d[10] = d[11] = 0;
  WriteBE16(d.data() + 10, InternetChecksum({d.data(), size_t((d[0] & 15) * 4)}, 0));
}

TEST(IpWire, HeadersTakenAndRefused) {
  struct Case {
    const char* what;
    void (*edit)(std::vector<uint8_t>&);
    bool taken;
  };
  const Case cases[] = {
      {"plain", [](std::vector<uint8_t>&) {}, true},
      {"version 6", [](std::vector<uint8_t>& d) { d[0] = 0x65; Recheck(d); }, false},
      {"IHL 4", [](std::vector<uint8_t>& d) { d[0] = 0x44; }, false},
      {"bad checksum", [](std::vector<uint8_t>& d) { d[10] ^= 1; }, false},
      {"total past the bytes", [](std::vector<uint8_t>& d) { d[3] += 1; Recheck(d); }, false},
      {"total below the header", [](std::vector<uint8_t>& d) { d[2] = 0; d[3] = 10; Recheck(d); }, false},
      {"IHL past the bytes", [](std::vector<uint8_t>& d) { d[0] = 0x4F; }, false},
      {"option length 0", [](std::vector<uint8_t>& d) {
         // Option 3 with length 0 could never be stepped over. The four bytes raise the IHL from 5
         // to 6 and the total length from 28 to 32, so only the option itself is wrong.
         d.insert(d.begin() + 20, {0x83, 0x00, 0x00, 0x00});
         d[0] = 0x46; d[3] += 4; Recheck(d); }, false},
      {"unknown option ends the list", [](std::vector<uint8_t>& d) {
         d.insert(d.begin() + 20, {0x05, 0x00, 0x00, 0x00});
         d[0] = 0x46; d[3] += 4; Recheck(d); }, true},
  };
  for (const Case& c : cases) {
    // 20 bytes of header and 8 of payload; the edits of the total length start from 28.
    std::vector<uint8_t> d = Datagram(kIpKindUdp, std::vector<uint8_t>(8, 0));
    c.edit(d);
    TIPHeader h;
    EXPECT_EQ(ParseIpHeader(d, h), c.taken) << c.what;
  }
}

TEST(IpWire, PrecedenceIsTheHighBitsOfTheServiceByte) {
  TIPHeader h;
  // 0xA0 is 101 in its high three bits, which gives precedence 5.
  ASSERT_TRUE(ParseIpHeader(Datagram(kIpKindUdp, {}, 0xA0), h));
  EXPECT_EQ(h.Precedence, 5);
}

TEST(IpWire, UdpLengthPastTheDatagramIsDropped) {
  TIPHeader ip;
  ip.Source = 1;
  ip.Dest = 2;
  TUDPRecord r;
  // The UDP length field says 200 while 10 bytes are there. Set to 10, it leaves 2 bytes of data
  // after the 8-byte UDP header.
  std::vector<uint8_t> d = {0, 1, 0, 2, 0, 200, 0, 0, 'a', 'b'};
  EXPECT_FALSE(ParseUdpHeader(d, ip, r));
  d[5] = 10;
  ASSERT_TRUE(ParseUdpHeader(d, ip, r));
  EXPECT_EQ(r.DataLength, 2);
}

TEST(IpWire, FragmentsOutOfOrderJoin) {
  TFragmentBuffer f;
  std::vector<uint8_t> piece(8, 1);
  ASSERT_TRUE(f.Add(piece, 0));
  // Leaves a hole at 8-16, so there are two ranges until the third piece joins them.
  ASSERT_TRUE(f.Add(piece, 16));
  EXPECT_FALSE(f.Complete());
  ASSERT_TRUE(f.Add(piece, 8));
  EXPECT_TRUE(f.Complete());
  EXPECT_EQ(f.Length(), 24u);
  TFragmentBuffer many;
  bool all = true;
  // Pieces of 8 bytes every 16 bytes never touch, so each needs a range of its own and the last
  // one passes the limit of 32.
  for (uint32_t i = 0; i < 33; ++i) all = all && many.Add(piece, i * 16);
  EXPECT_FALSE(all) << "a 33rd separate range is refused";
  // 65530 + 8 = 65538, above the 65515 bytes that remain after a 20-byte header.
  EXPECT_FALSE(TFragmentBuffer().Add(piece, 65530)) << "past 65535 bytes";
}

TEST(IpWire, SegmentsAreCutForTheMtu) {
  struct Case {
    uint32_t mtu;
    size_t length;
    std::vector<size_t> pieces;
  };
  // Each piece holds the MTU less the 20-byte header: 1480 for 1500, and 80 for 100. Exactly 1480
  // bytes must go out as one piece, with no empty one after it.
  const Case cases[] = {{1500, 3000, {1480, 1480, 40}}, {100, 100, {80, 20}}, {1500, 1480, {1480}}};
  for (const Case& c : cases) {
    TIPDatagramTx d(1, std::vector<uint8_t>(c.length, 7), kIpKindUdp, 0, nullptr, 2, 1);
    std::vector<uint8_t> out(1500);
    std::vector<size_t> got;
    size_t offset = 0;
    while (d.Active) {
      const size_t n = d.NextFragment(out, c.mtu);
      ASSERT_NE(n, 0u);
      TIPHeader h;
      ASSERT_TRUE(ParseIpHeader({out.data(), n}, h));
      EXPECT_EQ(h.Offset, offset);
      // Active, read after the call, tells whether more data is left, which is what the MF bit
      // must say.
      EXPECT_EQ(h.MF, d.Active ? 1 : 0);
      offset += h.DataLength;
      got.push_back(h.DataLength);
    }
    EXPECT_EQ(got, c.pieces) << c.mtu;
  }
}

TEST(NatTable, RulesTextAndTranslations) {
  TNatTable nat;
  // Fields end with a bar and rules with a carriage return. The second rule has 0 as its first
  // port and the third has 0 as its target port; neither is kept.
  nat.ReadRulesText("8080|192.168.1.10|80|True|1|\r0|1.2.3.4|1|True|0|\r9000|10.0.0.1|0|True|0|\r");
  ASSERT_EQ(nat.UsedRules(), 1u);
  EXPECT_EQ(nat.RulesText(), "8080|192.168.1.10|80|True|1|\r");
  TNatRecord r{0x0A090001, 5000, 0x0A090002, 8080};
  bool forward = false;
  EXPECT_FALSE(nat.Translate(r, forward, 2, 100)) << "a TCP rule leaves UDP alone";
  ASSERT_TRUE(nat.Translate(r, forward, 1, 100));
  ASSERT_TRUE(forward);
  EXPECT_EQ(r.Dest, 0xC0A8010Au);
  EXPECT_EQ(r.DestPort, 80);
  EXPECT_EQ(r.SourcePort, 65435);
  TNatRecord back{0xC0A8010A, 80, 0x0A090002, 65435};
  ASSERT_TRUE(nat.Translate(back, forward, 1, 110));
  EXPECT_TRUE(forward);
  EXPECT_EQ(back.Dest, 0x0A090001u);
  EXPECT_EQ(back.DestPort, 5000);
  TNatRecord late{0xC0A8010A, 80, 0x0A090002, 65435};
  // True with forward false means that the table handled the datagram but it is not to be passed
  // on.
  EXPECT_TRUE(nat.Translate(late, forward, 1, 200));
  EXPECT_FALSE(forward) << "an answer after the translation expired is dropped";
}

}  // namespace
