// VOP sessions on loopback: two connections of one station that call each
// other, and a raw peer that speaks framed messages to the answering side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/core/lan_test_support.h"
#include "links/core/protocol_registry.h"
#include "remote/vop/vop_driver.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

using links_test::TPeer;

class VOPSession : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterVOPProtocol();
    StationTexts().SetIdentity("STATION-A");
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    ASSERT_NE(users, nullptr);
    users->ApplyAction(kActStart);
  }
  void TearDown() override {
    UnregisterProtocolClass(kProtocolVOPNumber);
    StationTexts().ResetAll();
    LanFixture::TearDown();
  }

  TNodConnexionTCP* StartServer() {
    TNodConnexionTCP* server = AddTcp("VOPIN", kProtocolVOPNumber, kCnxModeMultiServer);
    server->SetBoolean(true);
    EXPECT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
    return server;
  }
  // The session of the first client the server accepted.
  TSocketVOP* Answering(TNodConnexion* server) {
    TCvTCPWin* listener = Listener(server);
    if (listener == nullptr || listener->Agents().empty()) return nullptr;
    TMessagerie* m = listener->Agents().front()->FirstInstance();
    return m != nullptr ? dynamic_cast<TSocketVOP*>(m->FirstSocket()) : nullptr;
  }

  // The raw peer's side of the framing.
  void Say(TPeer& peer, const std::string& message) {
    TVOPSegmenter out;
    out.Start(message);
    std::string frame;
    while (out.NextFrame(1024, frame)) {
    }
    ASSERT_TRUE(peer.Send(frame));
  }
  // The next message from the station that is not a Ping (the station
  // pings the raw peer too); empty on time-out.
  std::string Hear(TPeer& peer, TVOPReassembler& in, std::vector<std::string>* pings = nullptr) {
    std::string got;
    RunUntil([&] {
      peer.Pump();
      in.Feed(peer.got);
      peer.got.clear();
      for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false)) {
        if (r != TVOPReceived::kMessage) continue;
        if (uint8_t(in.Message()[0]) >> 4 == kVOPPing) {
          if (pings != nullptr) pings->push_back(in.Message());
          continue;
        }
        got = in.Message();
        return true;
      }
      return false;
    });
    return got;
  }

  TNodFolderUser* users = nullptr;
};

TEST_F(VOPSession, BothEndsPingAndLearnTheOthersIdentityBeforePolling) {
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* client = AddTcp("VOPOUT", kProtocolVOPNumber, kCnxModeCustomer, ListenPort(server));
  client->SetBoolean(true);
  TSocketVOP* calling = nullptr;
  TSocketVOP* answering = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    calling = dynamic_cast<TSocketVOP*>(client->Session());
    answering = Answering(server);
    return calling != nullptr && answering != nullptr && calling->LinkState() == kVOPLinkOpen &&
           answering->LinkState() == kVOPLinkOpen;
  }));
  for (TSocketVOP* s : {calling, answering}) {
    EXPECT_EQ(s->PeerIdentity(), "STATION-A");
    EXPECT_EQ(s->PeerAccess(), kVOPPeerGuest);
    EXPECT_EQ(s->SessionState(), kVOPIdle);
    EXPECT_EQ(s->TimeOuts(), 0);
    EXPECT_TRUE(s->UserName().empty());
  }
  // Linked, neither pings again: a while later both are still idle with
  // nothing timed out.
  for (int i = 0; i < 50; ++i) Pass(100);
  EXPECT_EQ(calling->SessionState(), kVOPIdle);
  EXPECT_EQ(answering->SessionState(), kVOPIdle);
  client->SetBoolean(false);
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

TEST_F(VOPSession, PingLogInAndLegacyPingAreAnsweredByPong) {
  TNodConnexionTCP* server = StartServer();
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  ASSERT_TRUE(RunUntil([&] { return Answering(server) != nullptr; }));
  TSocketVOP* answering = Answering(server);
  TVOPReassembler in;
  TVOPMessage pong;

  struct TCase {
    const char* what;
    std::string ping;
    uint8_t status;
    uint8_t access;
  } cases[] = {
      {"guest", VOPPing(1, "PEER", "", ""), kVOPOk, kVOPPeerGuest},
      {"wrong password", VOPPing(2, "PEER", "Admin:wrong", "EV"), kVOPNotPermiss, kVOPPeerGuest},
      {"principal user", VOPPing(3, "PEER", "Admin:.", ""), kVOPOk, kVOPPeerUser},
      {"legacy", std::string("\x84\x04PEER\x00\x00", 8), kVOPOk, kVOPPeerUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Say(peer, c.ping);
    const std::string reply = Hear(peer, in);
    ASSERT_EQ(VOPParseMessage(reply, pong), TVOPParse::kOk);
    EXPECT_EQ(pong.Kind, kVOPPong);
    EXPECT_EQ(pong.Seq, uint8_t(c.ping[0]) & 0x0F);
    EXPECT_EQ(pong.Identity, "STATION-A");
    EXPECT_EQ(pong.Status, c.status);
    EXPECT_EQ(answering->PeerAccess(), c.access);
    EXPECT_EQ(answering->PeerIdentity(), "PEER");
  }
  EXPECT_EQ(answering->UserName(), users->PrincipalUser()->Identity());
}

TEST_F(VOPSession, ALogInsPasswordReachesNoTrace) {
  std::string trace;
  SetNetTraceHook([&](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    trace += text;
    trace += '\n';
  });
  lan->SetMonitor(true);
  TNodConnexionTCP* server = StartServer();
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  ASSERT_TRUE(RunUntil([&] { return Answering(server) != nullptr; }));
  TVOPReassembler in;
  TVOPMessage pong;
  Say(peer, VOPPing(1, "PEER", "Admin:swordfish", "E"));
  ASSERT_EQ(VOPParseMessage(Hear(peer, in), pong), TVOPParse::kOk);
  EXPECT_EQ(pong.Status, kVOPNotPermiss);
  EXPECT_NE(trace.find("01 VOP_Ping       PEER|Admin:***|E"), std::string::npos) << trace;
  EXPECT_NE(trace.find("01 VOP_Pong       STATION-A|VOP_NotPermiss"), std::string::npos) << trace;
  for (const char* part : {"swordfish", "sword", "fish"})
    EXPECT_EQ(trace.find(part), std::string::npos) << part << "\n" << trace;
  lan->SetMonitor(false);
  SetNetTraceHook(nullptr);
}

TEST_F(VOPSession, GuestRequestsAreRefusedAndMalformedOnesAnsweredAsSuch) {
  TNodConnexionTCP* server = StartServer();
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  ASSERT_TRUE(RunUntil([&] { return Answering(server) != nullptr; }));
  TVOPReassembler in;
  TVOPMessage status;
  struct TCase {
    const char* what;
    std::string request;
    uint8_t expected;
  } cases[] = {
      {"ReadValue as guest", VOPReadValue(5, ":System"), kVOPNotPermiss},
      {"Edite Kill as guest", VOPEdite(6, kVOPKill, 0, ":", ""), kVOPNotPermiss},
      {"ReadVOD cut short", std::string("\x17\x80\x09:Sys", 5), kVOPErrTrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Say(peer, c.request);
    ASSERT_EQ(VOPParseMessage(Hear(peer, in), status), TVOPParse::kOk);
    EXPECT_EQ(status.Kind, kVOPStatus);
    EXPECT_EQ(status.Seq, uint8_t(c.request[0]) & 0x0F);
    EXPECT_EQ(status.Status, c.expected);
  }
}

// The station's own Ping reaches a peer that never answers: two time-outs
// bring the escape, the third closes the session.
TEST_F(VOPSession, ThreeUnansweredPingsCloseTheSessionAfterTwoEscapes) {
  TNodConnexionTCP* server = StartServer();
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  ASSERT_TRUE(RunUntil([&] { return Answering(server) != nullptr; }));
  tick_ms = 500;
  std::string heard;
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    heard += peer.got;
    peer.got.clear();
    return Listener(server) == nullptr || Listener(server)->Agents().empty();
  }, 20000));
  size_t escapes = 0;
  for (size_t at = heard.find("  \x1BW20"); at != std::string::npos;
       at = heard.find("  \x1BW20", at + 1))
    ++escapes;
  EXPECT_EQ(escapes, 2u);
  TVOPReassembler in;
  in.Feed(heard);
  int pings = 0;
  for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false))
    if (r == TVOPReceived::kMessage && uint8_t(in.Message()[0]) >> 4 == kVOPPing) ++pings;
  EXPECT_EQ(pings, 3);
}

}  // namespace
