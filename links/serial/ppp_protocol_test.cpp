// PPP on a modem network, driven frame by frame: the test plays the peer,
// reads what the station writes on its line and answers.
#include "links/serial/ppp_protocol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/lib/crypto.h"
#include "links/core/link_runtime.h"
#include "links/core/links_test_support.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/modem_report.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_wire.h"
#include "links/tcpip/ip_wire.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TFrame {
  uint16_t protocol = 0;
  bool compressed_header = false;
  Bytes packet;
  uint8_t code() const { return packet.size() > 0 ? packet[0] : 0; }
  uint8_t ident() const { return packet.size() > 1 ? packet[1] : 0; }
  Bytes options() const { return packet.size() > 4 ? Bytes(packet.begin() + 4, packet.end()) : Bytes{}; }
};

Bytes Control(uint8_t code, uint8_t ident, const Bytes& body) {
  Bytes p = {code, ident, uint8_t((body.size() + 4) >> 8), uint8_t(body.size() + 4)};
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

Bytes Digest(uint8_t ident, std::string_view secret, const Bytes& challenge) {
  std::string text(1, char(ident));
  text += secret;
  text.append(challenge.begin(), challenge.end());
  const std::string d = Md5Str(text);
  return Bytes(d.begin(), d.end());
}

// A node above a modem network that takes its reports, as a field-bus GSM
// module's site does.
class TReportedNode : public TNodFolder, public TModemReportSink {
  BRIXY_NOD_CLASS(TReportedNode)

 public:
  void ModemRadioLevel(uint8_t percent) override { levels.push_back(percent); }
  void ModemLinkAddress(std::string_view dotted) override { addresses.emplace_back(dotted); }
  std::vector<int> levels;
  std::vector<std::string> addresses;

 protected:
  TReportedNode() = default;
};
BRIXY_NOD_CLASS_DEFINE(TReportedNode, TNodFolder)

class PppTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterUserClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    if (TNodFolderUser::Instance() == nullptr) {
      root->AddChild(TNodFolderUser::StaticClass(), "User", false);
    }
    net = static_cast<TNodNetU*>(root->AddChild(TNodNetU::StaticClass(), "Modem", true));
    ASSERT_NE(net, nullptr);
    net->Hayes()->SetBoolean(false);
    net->AutoConf()->SetBoolean(false);
    net->SetMonitor(true);
    ppp = dynamic_cast<TNodProtocolPPP*>(net->PPP());
    ASSERT_NE(ppp, nullptr);
    SetNetTraceHook([this](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
      traces += std::string(text) + "\n";
    });
  }
  void TearDown() override {
    SetNetTraceHook(nullptr);
    ppp = nullptr;
    net = nullptr;
    LinkFixture::TearDown();
  }

  void Start(bool incoming) {
    net->SetCallIncoming(incoming);
    ppp->Start(
        true, [this] { return room; }, [this](std::string_view b) { wire.append(b); });
  }
  // Passes of 100 ms with a PPP step each.
  void Steps(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Pass(100);
      ppp->Tick();
    }
  }
  // Frames the station wrote since the last call.
  std::vector<TFrame> Sent() {
    std::vector<TFrame> frames;
    for (char c : wire) {
      if (unframer.Feed(uint8_t(c)) != TPppRxEvent::kFrame) continue;
      const auto f = unframer.Frame();
      TFrame frame;
      size_t pos = 0;
      if (!PppReadProtocol(f, frame.protocol, pos)) continue;
      frame.compressed_header = f[0] != 0xFF;
      frame.packet.assign(f.begin() + pos, f.end());
      frames.push_back(frame);
    }
    wire.clear();
    return frames;
  }
  std::vector<TFrame> SentOf(uint16_t protocol) {
    std::vector<TFrame> out;
    for (auto& f : Sent()) {
      if (f.protocol == protocol) out.push_back(f);
    }
    return out;
  }
  void Give(uint16_t protocol, const Bytes& packet) {
    Bytes frame = {0xFF, 0x03, uint8_t(protocol >> 8), uint8_t(protocol)};
    frame.insert(frame.end(), packet.begin(), packet.end());
    std::string bytes;
    PppStuffFrame(frame, 0xFFFFFFFF, true, bytes);
    ppp->ReceiveBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  }
  // LCP both ways with plain options: the peer acknowledges the station's
  // request and asks for nothing but the given options.
  void OpenLcp(const Bytes& peer_options = {}) {
    Steps();
    auto requests = SentOf(kPppLcp);
    ASSERT_FALSE(requests.empty());
    const TFrame& ours = requests.back();
    ASSERT_EQ(ours.code(), 1);
    Give(kPppLcp, Control(2, ours.ident(), ours.options()));
    Give(kPppLcp, Control(1, 1, peer_options));
    const auto answers = SentOf(kPppLcp);
    ASSERT_FALSE(answers.empty());
    ASSERT_EQ(answers.back().code(), 2) << "the peer's request is acknowledged";
    Steps();
  }
  // IPCP both ways: the station's request acknowledged, the peer asks for
  // its own address.
  void OpenIpcp(uint32_t peer_address = 0x0A000002) {
    Steps();
    auto requests = SentOf(kPppIpcp);
    ASSERT_FALSE(requests.empty());
    Give(kPppIpcp, Control(2, requests.back().ident(), requests.back().options()));
    Give(kPppIpcp, Control(1, 1, {3, 6, uint8_t(peer_address >> 24), uint8_t(peer_address >> 16),
                                  uint8_t(peer_address >> 8), uint8_t(peer_address)}));
    Steps();
  }
  TNodUser* AddUser(std::string_view identity, std::string_view password) {
    TNodUser* user = TNodFolderUser::Instance()->GetOrCreateUser(identity, 2, false);
    user->SetPassword(password);
    user->SetBoolean(true);
    return user;
  }

  TNodNetU* net = nullptr;
  TNodProtocolPPP* ppp = nullptr;
  std::string wire;
  uint32_t room = 60000;
  TPppUnframer unframer;
  std::string traces;
};

TEST_F(PppTest, LcpAnswersThePeersOptions) {
  Start(false);
  Steps();
  Sent();
  struct Case {
    Bytes options;
    uint8_t code;
    Bytes answer;
  } cases[] = {
      // MRU 576 is refused with the same value; an ACCM missing our bits
      // gets ours; an unknown option alone is rejected.
      {{1, 4, 0x02, 0x40}, 3, {1, 4, 0x02, 0x40}},
      {{2, 6, 0, 0, 0, 0}, 3, {2, 6, 0x00, 0x0A, 0x00, 0x00}},
      {{5, 6, 1, 2, 3, 4, 13, 3, 6, 7, 2}, 4, {13, 3, 6}},
      {{1, 4, 0x05, 0xDC, 5, 6, 1, 2, 3, 4, 7, 2, 8, 2}, 2, {1, 4, 0x05, 0xDC, 5, 6, 1, 2, 3, 4, 7, 2, 8, 2}},
  };
  uint8_t id = 10;
  for (const Case& c : cases) {
    Give(kPppLcp, Control(1, ++id, c.options));
    const auto answers = SentOf(kPppLcp);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code(), c.code);
    EXPECT_EQ(answers[0].ident(), id);
    EXPECT_EQ(answers[0].options(), c.answer);
  }
  // Options that run past the packet: no answer at all.
  Give(kPppLcp, Control(1, 50, {1, 9, 0}));
  EXPECT_TRUE(Sent().empty());
  // An unknown protocol gets a Protocol-Reject naming it.
  Give(0x8057, {1, 2, 3});
  auto rejects = SentOf(kPppLcp);
  ASSERT_EQ(rejects.size(), 1u);
  EXPECT_EQ(rejects[0].code(), 8);
  EXPECT_EQ(rejects[0].options(), (Bytes{0x80, 0x57}));
  // An Echo-Request with identifier 255 is answered with a fresh one and
  // the peer's magic number.
  Give(kPppLcp, Control(9, 255, {0xDE, 0xAD, 0xBE, 0xEF}));
  auto echo = SentOf(kPppLcp);
  ASSERT_EQ(echo.size(), 1u);
  EXPECT_EQ(echo[0].code(), 10);
  EXPECT_NE(echo[0].ident(), 255);
  ASSERT_GE(echo[0].packet.size(), 12u);
  EXPECT_EQ(Bytes(echo[0].packet.begin() + 4, echo[0].packet.begin() + 8), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST_F(PppTest, UnansweredRequestsEndTheLinkWithNoConnexion) {
  Start(false);
  int requests = 0;
  for (int i = 0; i < 1200 && ppp->Phase() == kPppPhaseLcp; ++i) {
    Steps();
    requests += int(SentOf(kPppLcp).size());
  }
  EXPECT_EQ(requests, 10);
  EXPECT_EQ(ppp->Result(), kComNoConnexion);
}

TEST_F(PppTest, OutgoingCallWithPapReachesIpAndCarriesDatagrams) {
  AddUser("someone", "not-used");
  // The peer demands PAP; the station accepts identifying by PAP.
  ppp->SetChildBoolean(kPppPropPAPCanAuth, true);
  ppp->SetCredentials("station7", "s3cret!");
  Start(false);
  ASSERT_NO_FATAL_FAILURE(OpenLcp({3, 4, 0xC0, 0x23}));
  EXPECT_EQ(ppp->Phase(), kPppPhaseAuth);
  Steps();
  auto pap = SentOf(kPppPap);
  ASSERT_EQ(pap.size(), 1u);
  EXPECT_EQ(pap[0].options(), (Bytes{8, 's', 't', 'a', 't', 'i', 'o', 'n', '7', 7, 's', '3', 'c', 'r', 'e', 't', '!'}));
  Give(kPppPap, Control(2, pap[0].ident(), {0}));
  EXPECT_EQ(ppp->Phase(), kPppPhaseIpcp);
  // The station's request: HoteIP and a name server of 0. The peer gives
  // 10.1.2.3 and a name server.
  Steps();
  auto ipcp = SentOf(kPppIpcp);
  ASSERT_EQ(ipcp.size(), 1u);
  EXPECT_EQ(ipcp[0].options(), (Bytes{3, 6, 192, 168, 2, 10, 0x81, 6, 0, 0, 0, 0}));
  Give(kPppIpcp, Control(3, ipcp[0].ident(), {3, 6, 10, 1, 2, 3, 0x81, 6, 10, 1, 2, 1}));
  Steps();
  ipcp = SentOf(kPppIpcp);
  ASSERT_EQ(ipcp.size(), 1u);
  EXPECT_EQ(ipcp[0].options(), (Bytes{3, 6, 10, 1, 2, 3, 0x81, 6, 10, 1, 2, 1}));
  // The peer asks with 0.0.0.0: Nak with DestIP; with a name server
  // option: Reject of that option only.
  Give(kPppIpcp, Control(1, 7, {3, 6, 0, 0, 0, 0}));
  auto nak = SentOf(kPppIpcp);
  ASSERT_EQ(nak.size(), 1u);
  EXPECT_EQ(nak[0].code(), 3);
  EXPECT_EQ(nak[0].options(), (Bytes{3, 6, 192, 168, 2, 11}));
  Give(kPppIpcp, Control(1, 8, {3, 6, 10, 1, 2, 9, 0x81, 6, 0, 0, 0, 0}));
  auto rej = SentOf(kPppIpcp);
  ASSERT_EQ(rej.size(), 1u);
  EXPECT_EQ(rej[0].code(), 4);
  EXPECT_EQ(rej[0].options(), (Bytes{0x81, 6, 0, 0, 0, 0}));
  Give(kPppIpcp, Control(2, ipcp[0].ident(), ipcp[0].options()));
  Give(kPppIpcp, Control(1, 9, {3, 6, 10, 1, 2, 9}));
  Steps();
  ASSERT_EQ(ppp->Phase(), kPppPhaseIp);
  EXPECT_TRUE(ppp->IpOpen());
  EXPECT_EQ(net->Address(), 0x0A010203u);
  EXPECT_TRUE(net->InterfaceUp());
  EXPECT_EQ(ppp->PeerAddress(), 0x0A010209u);
  EXPECT_EQ(TNodTCPIP::Instance()->WanDnsServer(), 0x0A010201u);

  // A ping from the peer is answered through the stack, compressed when
  // both compressions were granted (they were not: full header here).
  Bytes echo = {0x45, 0, 0, 28, 0, 1, 0, 0, 64, 1, 0, 0, 10, 1, 2, 9, 10, 1, 2, 3,
                8, 0, 0, 0, 0x12, 0x34, 0, 1};
  const uint16_t ip_sum = InternetChecksum({echo.data(), 20}, 0);
  echo[10] = uint8_t(ip_sum >> 8);
  echo[11] = uint8_t(ip_sum);
  const uint16_t icmp_sum = InternetChecksum({echo.data() + 20, 8}, 0);
  echo[22] = uint8_t(icmp_sum >> 8);
  echo[23] = uint8_t(icmp_sum);
  Give(kPppIp, echo);
  Steps(3);
  auto ip = SentOf(kPppIp);
  ASSERT_EQ(ip.size(), 1u);
  ASSERT_GE(ip[0].packet.size(), 28u);
  EXPECT_EQ(ip[0].packet[20], 0) << "an echo reply";
  EXPECT_EQ(ReadBE32(&ip[0].packet[16]), 0x0A010209u);
  EXPECT_GT(ppp->IpBytesReceived(), 0u);
  EXPECT_GT(ppp->IpBytesSent(), 0u);

  // With less than 3000 bytes of room, nothing leaves in that step.
  room = 2999;
  Give(kPppIp, echo);
  Steps(3);
  EXPECT_TRUE(SentOf(kPppIp).empty());
  room = 60000;
  Steps();
  EXPECT_EQ(SentOf(kPppIp).size(), 1u);

  // The password never reached the trace.
  EXPECT_EQ(traces.find("s3cret!"), std::string::npos) << traces;
  EXPECT_NE(traces.find("PSW:****"), std::string::npos) << traces;

  // A datagram from the station's own address: the modem echoes.
  Bytes own = echo;
  own[12] = 10, own[13] = 1, own[14] = 2, own[15] = 3;
  own[16] = 10, own[17] = 1, own[18] = 2, own[19] = 3;
  own[10] = own[11] = 0;
  const uint16_t own_sum = InternetChecksum({own.data(), 20}, 0);
  own[10] = uint8_t(own_sum >> 8);
  own[11] = uint8_t(own_sum);
  Give(kPppIp, own);
  EXPECT_EQ(ppp->Result(), kComEnd);
  EXPECT_NE(traces.find("Echo modem detected"), std::string::npos);
}

TEST_F(PppTest, CompressedHeadersAfterTheGrantsAndAccmEscapes) {
  Start(false);
  ASSERT_NO_FATAL_FAILURE(OpenLcp({7, 2, 8, 2, 2, 6, 0, 0x0A, 0, 0}));
  EXPECT_TRUE(ppp->AcfcGranted());
  EXPECT_TRUE(ppp->PfcGranted());
  for (int i = 0; i < 200 && ppp->Phase() == kPppPhaseAuth; ++i) Steps();
  ASSERT_EQ(ppp->Phase(), kPppPhaseIpcp);
  wire.clear();
  unframer.Reset();
  ASSERT_NO_FATAL_FAILURE(OpenIpcp());
  ASSERT_EQ(ppp->Phase(), kPppPhaseIp);
  Sent();
  Give(kPppLcp, Control(9, 3, {0, 0, 0, 0}));
  std::string raw = wire;
  auto frames = Sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_FALSE(frames[0].compressed_header) << "LCP keeps the full header";
  // After the LCP phase only the ACCM's characters are escaped (0x11).
  Give(kPppIpcp, Control(5, 0x11, {}));
  raw = wire;
  frames = Sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].compressed_header);
  EXPECT_EQ(frames[0].protocol, kPppIpcp);
  EXPECT_NE(raw.find("\x7D\x31"), std::string::npos);
}

TEST_F(PppTest, IncomingCallerMustAuthenticateByPap) {
  AddUser("caller", "right-one");
  struct Case {
    const char* who;
    const char* password;
    bool accepted;
  } cases[] = {{"caller", "right-one", true}, {"caller", "wrong", false}, {"nobody", "right-one", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who + std::string("/") + c.password);
    Start(true);
    Steps();
    auto requests = SentOf(kPppLcp);
    ASSERT_FALSE(requests.empty());
    // The station's request demands PAP.
    const Bytes options = requests.back().options();
    ASSERT_GE(options.size(), 4u);
    EXPECT_EQ(Bytes(options.begin(), options.begin() + 4), (Bytes{3, 4, 0xC0, 0x23}));
    Give(kPppLcp, Control(2, requests.back().ident(), options));
    Give(kPppLcp, Control(1, 1, {}));
    Sent();
    Steps();
    ASSERT_EQ(ppp->Phase(), kPppPhaseAuth);
    Bytes body = {uint8_t(strlen(c.who))};
    body.insert(body.end(), c.who, c.who + strlen(c.who));
    body.push_back(uint8_t(strlen(c.password)));
    body.insert(body.end(), c.password, c.password + strlen(c.password));
    Give(kPppPap, Control(1, 4, body));
    auto answer = SentOf(kPppPap);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].code(), c.accepted ? 2 : 3);
    for (int i = 0; i < 400 && ppp->Phase() == kPppPhaseAuth; ++i) Steps();
    if (c.accepted) {
      EXPECT_EQ(ppp->Phase(), kPppPhaseIpcp);
    } else {
      EXPECT_EQ(ppp->Result(), kComRefused);
    }
    ppp->Stop();
  }
  EXPECT_EQ(traces.find("right-one"), std::string::npos);
}

TEST_F(PppTest, IncomingCallerThatRefusesToAuthenticateIsHungUp) {
  Start(true);
  Steps();
  auto requests = SentOf(kPppLcp);
  ASSERT_FALSE(requests.empty());
  Give(kPppLcp, Control(4, requests.back().ident(), {3, 4, 0xC0, 0x23}));
  Steps();
  EXPECT_EQ(ppp->Result(), kComRefused);
}

TEST_F(PppTest, ChapBothWays) {
  // The station answers the peer's challenge with MD5(id, password, value).
  ppp->SetChildBoolean(kPppPropCHAPWantAuth, true);
  ppp->SetCredentials("station7", "pa55");
  Start(false);
  ASSERT_NO_FATAL_FAILURE(OpenLcp({3, 5, 0xC2, 0x23, 5}));
  EXPECT_TRUE(ppp->StationMustAuthenticate());
  const Bytes challenge = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes body = {uint8_t(challenge.size())};
  body.insert(body.end(), challenge.begin(), challenge.end());
  Give(kPppChap, Control(1, 42, body));
  auto response = SentOf(kPppChap);
  ASSERT_EQ(response.size(), 1u);
  EXPECT_EQ(response[0].code(), 2);
  Bytes expected = {16};
  const Bytes digest = Digest(42, "pa55", challenge);
  expected.insert(expected.end(), digest.begin(), digest.end());
  expected.insert(expected.end(), {'s', 't', 'a', 't', 'i', 'o', 'n', '7'});
  EXPECT_EQ(response[0].options(), expected);
  Give(kPppChap, Control(3, 42, {}));
  EXPECT_FALSE(ppp->StationMustAuthenticate());
  ppp->Stop();

  // An incoming caller is challenged: 16 random bytes each time; only the
  // exact digest of the system account's secret gets in.
  TNodUser* system = TNodUser::FindUserByIdentity(TNodFolderUser::Instance(), "SYSTEM");
  ASSERT_NE(system, nullptr);
  system->SetBoolean(true);
  system->SetPassword("abcdefgh");
  // A wrong digest that differs only in the case of its letters is no match.
  struct Case {
    const char* secret;
    bool upper;
    uint8_t answer;
  } cases[] = {{"abcdefgh", false, 3}, {"ABCDEFGH", false, 4}, {"abcdefgh", true, 4}};
  Bytes last_challenge;
  for (const Case& c : cases) {
    Start(true);
    Steps();
    auto requests = SentOf(kPppLcp);
    ASSERT_FALSE(requests.empty());
    const Bytes options = requests.back().options();
    EXPECT_EQ(Bytes(options.begin(), options.begin() + 5), (Bytes{3, 5, 0xC2, 0x23, 5}));
    Give(kPppLcp, Control(2, requests.back().ident(), options));
    Give(kPppLcp, Control(1, 1, {}));
    Sent();
    Steps(2);
    auto challenges = SentOf(kPppChap);
    ASSERT_EQ(challenges.size(), 1u);
    ASSERT_EQ(challenges[0].packet.size(), 4u + 1 + 16);
    const Bytes value(challenges[0].packet.begin() + 5, challenges[0].packet.end());
    EXPECT_NE(value, last_challenge);
    last_challenge = value;
    Bytes digest = Digest(challenges[0].ident(), c.secret, value);
    if (c.upper) {
      for (auto& b : digest) b = uint8_t(std::toupper(b));
      if (digest == Digest(challenges[0].ident(), c.secret, value)) digest[0] ^= 1;
    }
    Bytes answer = {16};
    answer.insert(answer.end(), digest.begin(), digest.end());
    answer.insert(answer.end(), {'S', 'Y', 'S', 'T', 'E', 'M'});
    Give(kPppChap, Control(2, challenges[0].ident(), answer));
    auto result = SentOf(kPppChap);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].code(), c.answer);
    EXPECT_EQ(ppp->PeerMustAuthenticate(), c.answer != 3);
    ppp->Stop();
  }
  EXPECT_EQ(traces.find("abcdefgh"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(PppTest, ConnectionGivesUpOnANameNotResolvedWithinAMinute) {
  auto* cnx = static_cast<TNodConnexionTCPNetU*>(
      net->AddChild(TNodConnexionTCPNetU::StaticClass(), "C", true));
  ASSERT_NE(cnx, nullptr);
  // Tried again 30 s after a failure.
  cnx->Setup(false, 30, "", "", "", 0, kCnxModeCustomer);
  cnx->SetDestIPText("nowhere.invalid");
  cnx->SetBoolean(true);
  cnx->Connect();
  EXPECT_EQ(cnx->ConnectPhase(), 1);
  EXPECT_EQ(cnx->Error(), kComWait);
  // The supervision passes go on asking; the attempt ends after 60 s.
  int gave_up_at = 0;
  for (int second = 1; second <= 70 && gave_up_at == 0; ++second) {
    PassSeconds(1);
    if (cnx->Error() == kComNoConnexion) gave_up_at = second;
  }
  EXPECT_GE(gave_up_at, 59);
  EXPECT_LE(gave_up_at, 62);
}

}  // namespace

namespace {

// The address of the link reaches the node above the modem: empty when a
// connection starts, the local address once IP is up.
TEST_F(PppTest, TheNodeAboveTheModemIsToldTheLinksAddress) {
  auto* above = NodCast<TReportedNode>(root->AddChild(TReportedNode::StaticClass(), "Gsm", true));
  ASSERT_NE(above, nullptr);
  net = static_cast<TNodNetU*>(above->AddChild(TNodNetU::StaticClass(), "Modem", true));
  ASSERT_NE(net, nullptr);
  net->Hayes()->SetBoolean(false);
  net->AutoConf()->SetBoolean(false);
  ppp = dynamic_cast<TNodProtocolPPP*>(net->PPP());
  ASSERT_NE(ppp, nullptr);
  EXPECT_EQ(ModemReportSinkAbove(net), static_cast<TModemReportSink*>(above));
  Start(false);
  ASSERT_EQ(above->addresses, std::vector<std::string>{""});
  ASSERT_NO_FATAL_FAILURE(OpenLcp());
  for (int i = 0; i < 200 && ppp->Phase() == kPppPhaseAuth; ++i) Steps();
  ASSERT_NO_FATAL_FAILURE(OpenIpcp());
  ASSERT_EQ(ppp->Phase(), kPppPhaseIp);
  ASSERT_EQ(above->addresses.size(), 2u);
  EXPECT_EQ(above->addresses[1], "192.168.2.10");
  // A modem with nothing above it reports to nobody.
  EXPECT_EQ(ModemReportSinkAbove(root->ChildByName("Modem")), nullptr);
}

}  // namespace
