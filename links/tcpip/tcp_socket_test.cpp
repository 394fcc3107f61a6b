// TCP and the stack node against crafted segments: a fake link hands
// datagrams in and collects what the stack sends, on simulated time.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/host/result_codes.h"
#include "kernel/lib/clock.h"
#include "links/core/links_test_support.h"
#include "links/tcpip/cv_tcp_vumo.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcp_socket.h"
#include "links/tcpip/tcpip_node.h"
#include "links/tcpip/udp_socket.h"
#include "tree/core/class_registry.h"

namespace {

using links_test::LinkFixture;

constexpr uint32_t kStation = 0x0A090002;
constexpr uint32_t kPeer = 0x0A090001;

class TNodNetFake : public TNodNetIPVumo {
  BRIXY_NOD_CLASS(TNodNetFake)

 public:
  // The address is set before the link goes up, so the interface already has its address and mask
  // when LinkUp runs.
  void Up(uint32_t address, uint32_t mask) {
    SetInterfaceAddress(address, mask, 0);
    LinkUp();
  }

 protected:
  TNodNetFake() = default;
};
BRIXY_NOD_CLASS_DEFINE(TNodNetFake, TNodNetIPVumo)

// Records what its socket tells; may answer, close or write.
class TRecorder : public TSocketOwner {
 public:
  // The receive buffer is emptied as it is read, otherwise the next data event would append the
  // same bytes again. The pointer is dropped on kSockDestroyed, so a test or TearDown never
  // reaches a socket that has reported its end.
  void SocketEvent(TTCPIPSocket* s, int event) override {
    events.push_back(event);
    if (event == kSockAttached) socket = s;
    if (event == kSockDataReceived && s->RxBuffer() != nullptr) {
      received += std::string(s->RxBuffer()->View());
      s->RxBuffer()->Clear();
    }
    if (event == kSockDestroyed) socket = nullptr;
  }
  bool Saw(int event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  TTCPIPSocket* socket = nullptr;
  std::vector<int> events;
  std::string received;
};

class TcpStackTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterLinksTcpipClasses();
    RegisterNodClass(TNodNetFake::StaticClass());
    stack = static_cast<TNodTCPIP*>(root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true));
    net = static_cast<TNodNetFake*>(root->AddChild(TNodNetFake::StaticClass(), "Fake", true));
    net->SetBoolean(true);
    Pass();
    net->Up(kStation, 0xFFFFFF00);
    Pass();
  }
  // Sockets that are still open lose their owner before the base class takes the tree down, so
  // nothing that happens to them there is reported to the recorders.
  void TearDown() override {
    for (TRecorder* r : {&client, &server}) {
      if (r->socket != nullptr) r->socket->SetOwner(nullptr);
    }
    LinkFixture::TearDown();
  }
  // A segment from the peer to the station.
  void Inject(TTCPSegment s, std::string_view data = {}) {
    s.Source = kPeer;
    s.Dest = kStation;
    // A window left at 0 becomes 20000, so a zero window can't be injected through this helper
    // except on a reset.
    if (s.Window == 0 && !s.RST) s.Window = 20000;
    // Source and Dest must be filled in by now, because the TCP checksum also covers the IP
    // addresses.
    const std::vector<uint8_t> tcp = BuildTcpSegment(
        s, 1460, {reinterpret_cast<const uint8_t*>(data.data()), data.size()});
    TIPHeader h;
    h.Kind = kIpKindTcp;
    h.Source = kPeer;
    h.Dest = kStation;
    h.TimeToLive = 64;
    h.TotalLength = uint16_t(20 + tcp.size());
    std::vector<uint8_t> d(20);
    WriteIpHeader(h, d.data());
    d.insert(d.end(), tcp.begin(), tcp.end());
    // The datagram is handled inside this call, so tests can check the socket's state right after
    // Inject without a pass.
    stack->ReceiveDatagram(d, net->InterfaceNumber());
  }
  // What the stack sent since the last call, as segments.
  std::vector<TTCPSegment> Sent(std::string* data = nullptr) {
    // Drains the interface until TakeFragment returns 0. Datagrams that aren't TCP are taken and
    // dropped. Payloads are appended in the order sent, so a retransmitted segment would appear
    // twice in the data.
    std::vector<TTCPSegment> out;
    std::vector<uint8_t> buf(1500);
    for (;;) {
      const size_t n = stack->TakeFragment(net->InterfaceNumber(), buf);
      if (n == 0) break;
      TIPHeader h;
      EXPECT_TRUE(ParseIpHeader({buf.data(), n}, h));
      TTCPSegment s;
      const std::span<const uint8_t> body(buf.data() + h.HeaderLength, h.DataLength);
      if (h.Kind == kIpKindTcp && ParseTcpHeader(body, h, s)) {
        out.push_back(s);
        if (data != nullptr) {
          data->append(reinterpret_cast<const char*>(body.data()) + s.HeaderLength, s.DataLength);
        }
      }
    }
    return out;
  }
  // The empty remote endpoint makes this a listener. The stack owns the returned socket; the test
  // only borrows it.
  TTCPSocket* Listen(uint16_t port) {
    TTCPIPSocket* s = nullptr;
    EXPECT_EQ(stack->OpenSocket(net->InterfaceNumber(), {{kStation, port}, {}}, s, &server, true,
                                kIpKindTcp),
              kComOk);
    return static_cast<TTCPSocket*>(s);
  }
  // A connection accepted on port 80 from the peer's port 40000, seq 1000.
  TTCPSocket* Accept() {
    TTCPSocket* s = Listen(80);
    TTCPSegment syn;
    syn.SourcePort = 40000;
    syn.DestPort = 80;
    syn.Seq = 1000;
    syn.SYN = 1;
    Inject(syn);
    Pass();
    const std::vector<TTCPSegment> out = Sent();
    EXPECT_EQ(out.size(), 1u);
    // EXPECT_EQ doesn't end the function, so this return keeps out[0] from being read when nothing
    // was sent.
    if (out.empty()) return s;
    TTCPSegment ack;
    ack.SourcePort = 40000;
    ack.DestPort = 80;
    // A SYN takes one sequence number: the peer goes on from 1000 to 1001 and acknowledges the
    // station's initial sequence plus one.
    ack.Seq = 1001;
    ack.Ack = out[0].Seq + 1;
    ack.ACK = 1;
    Inject(ack);
    EXPECT_EQ(s->State, kTcpEstablished);
    return s;
  }
  // Acknowledges everything the socket has sent up to this call. A test that needs another
  // acknowledgement overwrites Ack afterwards.
  TTCPSegment FromPeer(const TTCPSocket* s, uint32_t seq) {
    TTCPSegment r;
    r.SourcePort = 40000;
    r.DestPort = 80;
    r.Seq = seq;
    r.Ack = s->SndNxt();
    r.ACK = 1;
    return r;
  }

  TNodTCPIP* stack = nullptr;
  TNodNetFake* net = nullptr;
  TRecorder client;
  TRecorder server;
};

// The reset is sent while the SYN is being handled, so no pass is needed before Sent. It
// acknowledges 5001 because the SYN at 5000 counts as one.
TEST_F(TcpStackTest, SynToAClosedPortIsReset) {
  TTCPSegment syn;
  syn.SourcePort = 40000;
  syn.DestPort = 81;
  syn.Seq = 5000;
  syn.SYN = 1;
  Inject(syn);
  const std::vector<TTCPSegment> out = Sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].RST && out[0].ACK);
  EXPECT_EQ(out[0].Ack, 5001u);
}

TEST_F(TcpStackTest, HandshakeCarriesTheMssAndAnUnguessableIss) {
  TTCPSocket* s = Accept();
  ASSERT_TRUE(server.Saw(kSockPeerConnected));
  EXPECT_EQ(s->Addresses.Remote.Port, 40000);
  // The initial sequence does not follow the uptime (x 256) and differs
  // from one connection to the next.
  EXPECT_NE(s->Iss(), uint32_t(UptimeSecs()) << 8);
  // Local port 0 on an active open makes the stack pick an ephemeral port, so this second
  // connection can't collide with the accepted one.
  TTCPIPSocket* other = nullptr;
  ASSERT_EQ(stack->OpenSocket(net->InterfaceNumber(), {{kStation, 0}, {kPeer, 9}}, other, &client,
                              false, kIpKindTcp),
            kComOk);
  Pass();
  const std::vector<TTCPSegment> out = Sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].SYN);
  // 1460 is what remains of 1500 bytes after 20 bytes of IP header and 20 of TCP header.
  EXPECT_EQ(out[0].Mss, 1460);
  EXPECT_NE(out[0].Seq, s->Iss());
}

TEST_F(TcpStackTest, PeerFinLeavesTheStationSendingUntilItCloses) {
  TTCPSocket* s = Accept();
  TTCPSegment request = FromPeer(s, 1001);
  request.FIN = 1;
  Inject(request, "GET\r\n");
  EXPECT_EQ(server.received, "GET\r\n");
  EXPECT_EQ(s->State, kTcpCloseWait);
  EXPECT_FALSE(server.Saw(kSockClosed)) << "the station's side stays open";
  // The answer is written before Close and is still unsent when the state becomes LAST_ACK; the
  // passes below must deliver it all the same.
  s->TxBuffer()->AppendStr("ANSWER");
  s->Close();
  EXPECT_EQ(s->State, kTcpLastAck);
  std::string data;
  std::vector<TTCPSegment> out;
  for (int i = 0; i < 5; ++i) {
    Pass();
    for (const TTCPSegment& seg : Sent(&data)) out.push_back(seg);
  }
  EXPECT_EQ(data, "ANSWER");
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out.back().FIN);
  // The five bytes "GET\r\n" start at 1001 and end at 1005, the FIN takes 1006, so the next
  // expected number is 1007.
  EXPECT_EQ(out.back().Ack, 1007u) << "the peer's data and FIN acknowledged";
  TTCPSegment last = FromPeer(s, 1007);
  // The extra one acknowledges the station's own FIN, and only that ends LAST_ACK.
  last.Ack = out.back().Seq + out.back().DataLength + 1;
  Inject(last);
  EXPECT_TRUE(server.Saw(kSockClosed));
}

TEST_F(TcpStackTest, ALongAnswerClosedAfterThePeersEndGoesOutWholeBeforeTheFin) {
  TTCPSocket* s = Accept();
  TTCPSegment request = FromPeer(s, 1001);
  request.FIN = 1;
  Inject(request, "GET\r\n");
  ASSERT_EQ(s->State, kTcpCloseWait);
  // More than three segments' worth: the rest waits for acknowledgements
  // that arrive while the socket is in LAST_ACK.
  std::string answer;
  // At 1460 bytes a segment, 7000 bytes need five, two more than may be outstanding. Each line
  // carries its number, so a lost, repeated or swapped segment shows up in the comparison with the
  // answer.
  for (int i = 0; answer.size() < 7000; ++i) answer += "line " + std::to_string(i) + "\r\n";
  s->TxBuffer()->AppendStr(answer);
  s->Close();
  ASSERT_EQ(s->State, kTcpLastAck);
  std::string data;
  bool fin = false;
  for (int i = 0; i < 50 && !fin && !server.Saw(kSockClosed); ++i) {
    Pass();
    for (const TTCPSegment& seg : Sent(&data)) {
      fin = fin || seg.FIN;
      TTCPSegment ack = FromPeer(s, 1007);
      // Each segment is acknowledged exactly to its end, which frees room in the queue for the
      // next one.
      ack.Ack = seg.Seq + seg.DataLength + (seg.FIN ? 1 : 0);
      Inject(ack);
      if (server.Saw(kSockClosed)) break;
    }
  }
  EXPECT_EQ(data, answer);
  EXPECT_TRUE(fin);
  EXPECT_TRUE(server.Saw(kSockClosed));
}

TEST_F(TcpStackTest, SegmentsOutOfOrderAreAcknowledgedNotTaken) {
  TTCPSocket* s = Accept();
  Sent();
  // Bytes 1001 to 1009 are missing before this segment, so its data is dropped and the station
  // repeats that it expects 1001.
  Inject(FromPeer(s, 1010), "later");
  EXPECT_EQ(server.received, "");
  Pass();
  const std::vector<TTCPSegment> out = Sent();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().Ack, 1001u);
  // Overlapping the start: only the new bytes are taken.
  Inject(FromPeer(s, 1001), "abc");
  // After "abc" the station expects 1004. This segment covers 1002 to 1006, so "b" and "c" are cut
  // off and only "def" is taken.
  Inject(FromPeer(s, 1002), "bcdef");
  EXPECT_EQ(server.received, "abcdef");
}

TEST_F(TcpStackTest, UnansweredDataEndsTheSocketAfterFourTransmissions) {
  TTCPSocket* s = Accept();
  Sent();
  s->TxBuffer()->AppendStr("hello");
  int transmissions = 0;
  // With a time-out of at most 60 seconds, four transmissions take no more than 240 simulated
  // seconds, so 400 leave enough room for the socket to give up.
  for (int second = 0; second < 400 && !server.Saw(kSockClosed); ++second) {
    for (int i = 0; i < 2; ++i) Pass(500);
    // Segments without data, such as bare acknowledgements, are not counted.
    for (const TTCPSegment& seg : Sent()) transmissions += seg.DataLength != 0;
    EXPECT_GE(s->Rto(), 5);
    EXPECT_LE(s->Rto(), 60);
  }
  EXPECT_EQ(transmissions, 4);
  EXPECT_TRUE(server.Saw(kSockClosed));
}

TEST_F(TcpStackTest, FragmentsInAnyOrderReachTheUdpSocket) {
  TRecorder udp;
  TTCPIPSocket* s = nullptr;
  ASSERT_EQ(stack->OpenSocket(net->InterfaceNumber(), {{kStation, 7000}, {}}, s, &udp, true,
                              kIpKindUdp),
            kComOk);
  TUDPRecord r{0, kPeer, 5000, kStation, 7000, 0, 8};
  const std::string text(2000, 'x');
  const std::vector<uint8_t> dgram =
      BuildUdpDatagram(r, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  // Three pieces of 800, 800 and 408 bytes, the offset-0 piece last.
  for (int piece : {2, 1, 0}) {
    TIPHeader h;
    h.Kind = kIpKindUdp;
    h.Source = kPeer;
    h.Dest = kStation;
    h.Ident = 77;
    h.TimeToLive = 30;
    h.Offset = uint16_t(piece * 800);
    const size_t n = std::min<size_t>(800, dgram.size() - h.Offset);
    h.MF = piece < 2 ? 1 : 0;
    h.TotalLength = uint16_t(20 + n);
    std::vector<uint8_t> d(20);
    WriteIpHeader(h, d.data());
    d.insert(d.end(), dgram.begin() + h.Offset, dgram.begin() + long(h.Offset + n));
    stack->ReceiveDatagram(d, net->InterfaceNumber());
  }
  EXPECT_EQ(udp.received, text);
  // The recorder is local to this test and unknown to TearDown, so the socket must let go of it
  // before it goes out of scope.
  s->SetOwner(nullptr);
}

TEST_F(TcpStackTest, RoutingPortsAndRefusals) {
  struct Case {
    uint32_t address;
    uint32_t inside;
    uint32_t outside;
  };
  // Interfaces without a mask route by the class of their address.
  const Case cases[] = {{0x0A010203, 0x0AFF0001, 0x0B000001},
                        {0xAC100101, 0xAC10FF01, 0xAC110101},
                        {0xC0A8020A, 0xC0A802FE, 0xC0A80301}};
  for (const Case& c : cases) {
    net->SetInterfaceAddress(c.address, 0, 0);
    EXPECT_EQ(stack->Route(c.inside), net->InterfaceNumber());
    EXPECT_EQ(stack->Route(c.outside), 0);
    EXPECT_EQ(stack->Route(0xFFFFFFFF), net->InterfaceNumber());
  }
  net->Up(kStation, 0xFFFFFF00);
  TTCPIPSocket* a = nullptr;
  TTCPIPSocket* b = nullptr;
  ASSERT_EQ(stack->OpenSocket(1, {{kStation, 3000}, {kPeer, 80}}, a, &client, false, kIpKindTcp),
            kComOk);
  // The same local and remote endpoints on an active open are refused while the first socket is
  // still there.
  EXPECT_EQ(stack->OpenSocket(1, {{kStation, 3000}, {kPeer, 80}}, b, nullptr, false, kIpKindTcp),
            kComBusy);
  a->Close();
  client.socket = nullptr;
  a->SetOwner(nullptr);
  // Ephemeral ports are handed out in turn from 10000.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stack->AllocPort(kStation, kIpKindUdp), 10000 + i);
}

}  // namespace

TEST_F(TcpStackTest, ANameWithoutNameServerFailsAndWaits) {
  stack->SetDnsServer(1, 0);
  stack->SetDnsServer(2, 0);
  uint32_t address = 0;
  // The result is false because no address is known yet. The 25 passes then give the lookup time
  // to fail.
  EXPECT_FALSE(stack->Names().Resolve("nowhere.test", address, UptimeSecs()));
  for (int i = 0; i < 25; ++i) Pass();
  const TNameEntry& e = stack->Names().Entries[size_t(stack->Names().Find("nowhere.test"))];
  EXPECT_FALSE(e.Pending());
  EXPECT_EQ(e.Result, ComCode(kComErrorMedia));
  // The failure is kept for about a minute, so the name isn't asked for again at once. The 59
  // allows for one second having gone by.
  EXPECT_GE(e.Expiry, UptimeSecs() + 59);
  EXPECT_EQ(stack->DnsConnexion(), nullptr);
}

TEST_F(TcpStackTest, ReassembliesHeldAtOnceAreBounded) {
  int lost = 0;
  stack->SetEventHook(
      [](void* data, const TIPHeader*, int event) {
        if (event == kIpEventFragmentLost) ++*static_cast<int*>(data);
      },
      &lost);
  // First pieces of 40 datagrams that never complete.
  for (uint16_t ident = 1; ident <= 40; ++ident) {
    TIPHeader h;
    h.Kind = kIpKindUdp;
    h.Source = kPeer;
    h.Dest = kStation;
    h.Ident = ident;
    h.TimeToLive = 30;
    h.MF = 1;
    h.TotalLength = 20 + 800;
    std::vector<uint8_t> d(20 + 800, 0);
    WriteIpHeader(h, d.data());
    stack->ReceiveDatagram(d, net->InterfaceNumber());
  }
  EXPECT_EQ(stack->ReassemblyCount(), kMaxReassemblies);
  EXPECT_EQ(lost, int(40 - kMaxReassemblies));
  // The hook holds a pointer to the local counter, so it is removed before the counter goes out of
  // scope.
  stack->SetEventHook(nullptr, nullptr);
}
