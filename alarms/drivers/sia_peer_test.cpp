// The SIA session against a DC-09 receiver on loopback
// (tests/peers/dc09_receiver.py), over TCP and UDP: the receiver checks
// every frame's length and CRC on its own, and its answers drive the
// session's outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "alarms/drivers/sia_driver.h"
#include "links/core/connexion.h"
#include "links/core/lan_test_support.h"
#include "links/core/link_runtime.h"
#include "links/core/tele_action.h"
#include "logic/scripted/scripted_peer_process.h"

namespace {

using scripted_test::TPeerProcess;

bool HasText(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// An action that sends one event (or a link test) and counts what it hears.
class TSiaTestAction : public TATAction, public TSiaSource {
 public:
  void SiaFetch(TSiaMessage& m) override {
    ++fetched;
    m.sequence = sequence;
    m.link_test = link_test;
    m.code = "BA";
    m.zone = 10;
    m.label = "Porte #2";
    m.status = "Alarme";
  }
  void SiaSent() override { ++sent; }
  void SiaAcknowledged() override { ++acknowledged; }
  void SiaRefused() override { ++refused; }
  void Reset() { fetched = sent = acknowledged = refused = 0; }
  uint16_t sequence = 7;
  bool link_test = false;
  int fetched = 0, sent = 0, acknowledged = 0, refused = 0;
};

class TSiaActionFolder : public TNodTeleActionFolder {
  BRIXY_NOD_CLASS(TSiaActionFolder)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }
  TATAction* FindAction(uint32_t id) override { return id == action->Id ? action : nullptr; }
  TATAction* action = nullptr;

 protected:
  TSiaActionFolder() = default;
};
BRIXY_NOD_CLASS_DEFINE(TSiaActionFolder, TNodTeleActionFolder)

class SiaPeerTest : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    // A silent receiver's retry comes 10 s of the loop's clock later, which
    // a loaded machine stretches: the receiver waits longer than its 20 s.
    setenv("DC09_IDLE_SECS", "120", 1);
    RegisterSiaProtocol();
    folder = NodCast<TSiaActionFolder>(
        root->AddChild(TSiaActionFolder::StaticClass(), "Telegestion", true));
    ASSERT_NE(folder, nullptr);
    action.Id = 31;
    folder->action = &action;
  }

  void TearDown() override {
    unsetenv("DC09_IDLE_SECS");
    LanFixture::TearDown();
  }

  // Runs one session against the peer; the connection's settings are made
  // by `setup` before it starts.
  void Run(TPeerProcess& peer, bool udp, const std::function<void(TNodConnexionTCP&)>& setup) {
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    cnx = AddTcp("Sia" + std::to_string(++sessions), kProtocolSIA, kCnxModeCustomer, peer.Port(), false);
    ASSERT_NE(cnx, nullptr);
    if (TNod* p = cnx->PropertyNode(kCnxPropUDP)) p->SetBoolean(udp);
    setup(*cnx);
    cnx->SetBoolean(true);
    cnx->SetHandler({&SiaPeerTest::Handler, this});
    TCnxRequest record = cnx->Record();
    record.ActionId = int32_t(action.Id);
    cnx->StartWithRecord(1, record);
    // The reply wait runs on the loop's clock: 10 s are 1000 of its ticks.
    ASSERT_TRUE(RunUntil([&] { return closed; }, 60000)) << peer.Output();
    cnx->SetStatus(0);
    RunUntil([&] { return peer.Done(); }, 30000);
  }

  static void Handler(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                      int kind) {
    auto* self = static_cast<SiaPeerTest*>(data);
    if (kind == kCnxEventClosed) {
      self->closed = true;
      self->reason = record.ResultCode;
    }
  }

  TSiaActionFolder* folder = nullptr;
  TSiaTestAction action;
  TNodConnexionTCP* cnx = nullptr;
  int sessions = 0;
  bool closed = false;
  TComResult reason = kComWait;
};

TEST_F(SiaPeerTest, ReceiverAnswersDriveTheSession) {
  struct Case {
    const char* answers;
    bool udp;
    TComResult reason;
    int frames;
    int acknowledged;
    int refused;
  };
  const std::vector<Case> cases = {
      {"ack", false, kComOk, 1, 1, 0},
      {"ack", true, kComOk, 1, 1, 0},
      {"nak,ack", false, kComOk, 2, 1, 0},
      {"badcrc,ack", true, kComOk, 2, 1, 0},
      {"silent,ack", false, kComOk, 2, 1, 0},
      {"badseq,badseq,badseq", false, kComEndTenta, 3, 0, 0},
      {"nak,nak,nak", true, kComEndTenta, 3, 0, 0},
      {"duh", false, kComEnd, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answers) + (c.udp ? " udp" : " tcp"));
    action.Reset();
    closed = false;
    TPeerProcess peer("dc09_receiver.py", std::string("0 ") + (c.udp ? "udp " : "tcp ") + c.answers);
    Run(peer, c.udp, [](TNodConnexionTCP& k) {
      k.PropertyNode(kSiaPropAccNumber)->SetText("1234");
      k.PropertyNode(kSiaPropAccPrefix)->SetText("12");
    });
    const std::string log = peer.Output();
    EXPECT_EQ(reason, c.reason) << log;
    EXPECT_EQ(Count(log, "V: ok"), c.frames) << log;
    EXPECT_EQ(Count(log, "V: "), c.frames) << log;  // every frame passes the receiver's checks
    // A repeated frame carries the same sequence number.
    EXPECT_EQ(Count(log, "F: \"SIA-DCS\"0007L000012#00001234[00001234|NBA000A^Porte  2:Alarme^]_"),
              c.frames)
        << log;
    EXPECT_EQ(action.fetched, 1);
    EXPECT_EQ(action.sent, c.frames);
    EXPECT_EQ(action.acknowledged, c.acknowledged);
    EXPECT_EQ(action.refused, c.refused);
    cnx->SetBoolean(false);
  }
}

TEST_F(SiaPeerTest, LinkTestWithTheConnectionsDefaults) {
  action.link_test = true;
  action.sequence = 1;
  TPeerProcess peer("dc09_receiver.py", "0 tcp ack");
  Run(peer, false, [](TNodConnexionTCP&) {});
  const std::string log = peer.Output();
  EXPECT_TRUE(HasText(log, "F: \"NULL\"0001L0#00000000[]_")) << log;
  EXPECT_TRUE(HasText(log, "V: ok")) << log;
  EXPECT_EQ(reason, kComOk);
  EXPECT_EQ(action.acknowledged, 1);
}

// A connection that asks for encrypted frames without a valid key sends
// nothing: a marked frame with a plain body is refused by receivers.
TEST_F(SiaPeerTest, EncryptionRequestSendsNothing) {
  TPeerProcess peer("dc09_receiver.py", "0 tcp ack");
  Run(peer, false, [](TNodConnexionTCP& k) { k.PropertyNode(kSiaPropCryptEn)->SetBoolean(true); });
  EXPECT_EQ(reason, kComErrorParam);
  EXPECT_FALSE(HasText(peer.Output(), "F: ")) << peer.Output();
  EXPECT_EQ(action.fetched, 0);
}

// With the receiver's key the event's data block goes enciphered: the
// receiver deciphers it, answers "*ACK" enciphered too, and the session
// ends acknowledged; the key reads as an empty text.
TEST_F(SiaPeerTest, EncipheredFramesReachAReceiverThatHoldsTheKey) {
  for (const std::string key : {"000102030405060708090A0B0C0D0E0F",
                                "2B7E151628AED2A6ABF7158809CF4F3C2B7E151628AED2A6ABF7158809CF4F3C"}) {
    SCOPED_TRACE(key);
    action.Reset();
    closed = false;
    TPeerProcess peer("dc09_receiver.py", "0 tcp ack 1 " + key);
    Run(peer, false, [&](TNodConnexionTCP& k) {
      k.PropertyNode(kSiaPropAccNumber)->SetText("1234");
      k.PropertyNode(kSiaPropAccPrefix)->SetText("12");
      k.PropertyNode(kSiaPropCryptEn)->SetBoolean(true);
      k.PropertyNode(kSiaPropCryptKey)->SetText(key);
      EXPECT_EQ(k.PropertyNode(kSiaPropCryptKey)->AsText(), "") << "write-only";
      k.PropertyNode(kSiaPropCryptKey)->SetText("");  // an empty post keeps it
    });
    const std::string log = peer.Output();
    EXPECT_EQ(reason, kComOk) << log;
    EXPECT_TRUE(HasText(log, "F: \"*SIA-DCS\"0007L000012#00001234[")) << log;
    EXPECT_FALSE(HasText(log, "F: \"*SIA-DCS\"0007L000012#00001234[00001234|")) << "enciphered: " << log;
    EXPECT_TRUE(HasText(log, "D: 00001234|NBA000A^Porte  2:Alarme^]_")) << log;
    EXPECT_EQ(action.acknowledged, 1);
    cnx->SetBoolean(false);
  }
}

}  // namespace
