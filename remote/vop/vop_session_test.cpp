// VOP sessions on loopback: two connections of one station that call each
// other, and a raw peer that speaks framed messages to the answering side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/vop/vop_test_support.h"

namespace {

using links_test::TPeer;
using VOPSession = vop_test::VOPFixture;

// Both connections belong to the one station of the fixture, so each end sees a peer that answers
// as STATION-A.
TEST_F(VOPSession, BothEndsPingAndLearnTheOthersIdentityBeforePolling) {
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* client = AddTcp("VOPOUT", kProtocolVOPNumber, kCnxModeCustomer, ListenPort(server));
  client->SetBoolean(true);
  TSocketVOP* calling = nullptr;
  TSocketVOP* answering = nullptr;
  // The two sessions come into being at different moments, so both pointers are looked up afresh
  // on each turn. They are used below only after this assertion has proved them non-null and both
  // links open.
  ASSERT_TRUE(RunUntil([&] {
    calling = dynamic_cast<TSocketVOP*>(client->Session());
    answering = Answering(server);
    return calling != nullptr && answering != nullptr && calling->LinkState() == kVOPLinkOpen &&
           answering->LinkState() == kVOPLinkOpen;
  }));
  // A peer that answers in VOP: the network runs.
  EXPECT_EQ(lan->NetStatus(), kNetRun);
  // Neither connection has been given a log-in, so each end knows the other by name only: access
  // stays at guest and no user name is set.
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
  // Both connections are stopped and the LAN is given time to drop its last conversation, so none
  // is left over when the fixture tears down.
  client->SetBoolean(false);
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

// The four cases share one session and their order matters, because access carries over from case
// to case. The wrong password leaves the guest a guest, the third Ping raises it to user, and the
// legacy Ping, which has no log-in, must leave that user in place.
TEST_F(VOPSession, PingLogInAndLegacyPingAreAnsweredByPong) {
  TNodConnexionTCP* server = StartServer();
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  ASSERT_TRUE(RunUntil([&] { return Answering(server) != nullptr; }));
  TSocketVOP* answering = Answering(server);
  // One reassembler serves the whole connection: when Hear returns, frames behind the message it
  // found stay in here for the next call.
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
    // The low four bits of a message's first byte are its sequence number, and the Pong must
    // repeat it. The legacy Ping starts with 0x84, so its Pong carries 4. Its literal is built
    // with an explicit length of 8 because it ends in zero bytes, which would otherwise cut it
    // off.
    EXPECT_EQ(pong.Seq, uint8_t(c.ping[0]) & 0x0F);
    EXPECT_EQ(pong.Identity, "STATION-A");
    EXPECT_EQ(pong.Status, c.status);
    EXPECT_EQ(answering->PeerAccess(), c.access);
    EXPECT_EQ(answering->PeerIdentity(), "PEER");
  }
  // Checked after the legacy Ping, so it also shows that a Ping without log-in does not clear the
  // user set by the case before it.
  EXPECT_EQ(answering->UserName(), users->PrincipalUser()->Identity());
}

TEST_F(VOPSession, ALogInsPasswordReachesNoTrace) {
  std::string trace;
  // The hook captures the local string by reference, so it must be taken out again before that
  // string goes.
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
  // The user name stays readable and only the part after the colon is masked.
  EXPECT_NE(trace.find("01 VOP_Ping       PEER|Admin:***|E"), std::string::npos) << trace;
  EXPECT_NE(trace.find("01 VOP_Pong       STATION-A|VOP_NotPermiss"), std::string::npos) << trace;
  // The halves are searched for as well, since a password traced in pieces would not match as a
  // whole word.
  for (const char* part : {"swordfish", "sword", "fish"})
    EXPECT_EQ(trace.find(part), std::string::npos) << part << "\n" << trace;
  lan->SetMonitor(false);
  SetNetTraceHook(nullptr);
}

// The peer never sends a Ping, so the session still treats it as a guest.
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
  // The cut request keeps only the first 5 bytes of its literal. It is answered with kVOPErrTrame
  // rather than a refusal, and its sequence number, 7 from 0x17, still comes back in the Status.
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
    // The raw bytes are kept unparsed because they are examined twice: once for the escapes and
    // once for the framed Pings.
    heard += peer.got;
    peer.got.clear();
    // The session counts as closed when its agent has left the listener, or when the listener
    // itself is gone.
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
  // The same bytes go through the reassembler, and results other than a whole message are passed
  // over. The high four bits of the first byte give the kind, so only Pings are counted: the first
  // one and one more after each escape.
  for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false))
    if (r == TVOPReceived::kMessage && uint8_t(in.Message()[0]) >> 4 == kVOPPing) ++pings;
  EXPECT_EQ(pings, 3);
}

}  // namespace
