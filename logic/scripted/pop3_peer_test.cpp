// The mail resource against a real POP3 exchange: the small RFC 1939 server
// of tests/peers on loopback, reached through a LAN connection of the
// script-driver protocol on the real event loop.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "logic/scripted/pop3_resource.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_peer_process.h"
#include "logic/scripted/scripted_test_fixture.h"

namespace scripted_test {
namespace {

class Pop3PeerTest : public ScriptedLanFixture {
 protected:
  // A mail resource reading the responder's mailbox now.
  void Start(TPeerProcess& peer, std::string_view password = "p") {
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    cnx = AddTcp("Pop", kProtocolNumberScriptDriver, kCnxModeCustomer, peer.Port(), false);
    SetB(cnx, kCnxPropMonitor, true);
    cnx->SetBoolean(true);
    pop = tree.New<TNodRessScriptPOP3>();
    ASSERT_NE(pop, nullptr);
    pop->ConnexionAlias()->SetTargetPath(cnx->FullPath());
    SetL(pop, kPopPropTempo, 3600);
    SetS(pop, kPopPropLogin, "u");
    SetS(pop, kPopPropPSW, password);
    SetB(pop, kPopPropManual, true);
  }
  std::string RxInfo() { return std::string(pop->ChildBLOB(kPopPropRxInfo)->View()); }
  std::string Ring() {
    TBuffer out;
    if (cnx->TraceRing() != nullptr) cnx->TraceRing()->Export(out);
    return std::string(out.View());
  }
  bool ReadingOver() { return !pop->Reading() && pop->State() >= kPopEnd; }

  TNodConnexionTCP* cnx = nullptr;
  TNodRessScriptPOP3* pop = nullptr;
};

std::string WriteMail(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A mail with stuffed lines, sent in pieces of 7 bytes (so that pieces end
// with a dot, and the end line is cut), arrives whole; Ack deletes it and
// the reading ends with QUIT, without TxNak. The password is in no trace.
TEST_F(Pop3PeerTest, DotStuffedMailInPiecesArrivesWholeAndIsDeletedOnAck) {
  const std::string mail = WriteMail(
      "stuffed.eml",
      "From: Pump Station <Ops@Site.fr>\r\nSubject: Level\r\n"
      "Date: Tue, 15 Dec 2026 10:00:00 GMT\r\n\r\n.leading dot\r\n..two dots\r\nend.\r\n.\r\n"
      "x\r\n");
  TPeerProcess peer("pop3_responder.py", "--password s3cr3t-pw --chunk 7 --mail " + mail);
  Start(peer, "s3cr3t-pw");
  SetS(pop, kPopPropFilter, "someone@else; ops@site.fr");
  ASSERT_TRUE(RunUntil([&] { return pop->RxReady() || ReadingOver(); }, 20000)) << peer.Output();
  ASSERT_TRUE(pop->RxReady()) << peer.Output();
  EXPECT_EQ(pop->RxAdd(), "Ops@Site.fr");
  EXPECT_EQ(pop->Subject(), " Level");
  EXPECT_EQ(Text(pop, kPopPropRxDate), "20261215100000");
  EXPECT_EQ(RxInfo(), ".leading dot\r\n..two dots\r\nend.\r\n.\r\nx\r\n");
  EXPECT_EQ(pop->RxCount(), 1);
  EXPECT_EQ(pop->MessageCount(), 1u);

  SetB(pop, kPopPropAck, true);
  EXPECT_FALSE(pop->RxReady());
  ASSERT_TRUE(RunUntil([&] { return ReadingOver() && peer.Done(); }, 20000)) << peer.Output();
  const std::string log = peer.Output();
  EXPECT_NE(log.find("C: DELE 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("C: QUIT\n"), std::string::npos) << log;
  EXPECT_FALSE(pop->TxNak());

  // The command went out; its value shows in no line of the link's trace.
  EXPECT_NE(log.find("C: PASS s3cr3t-pw"), std::string::npos);
  const std::string ring = Ring();
  EXPECT_NE(ring.find("PASS ****"), std::string::npos) << ring;
  EXPECT_EQ(ring.find("s3cr3t-pw"), std::string::npos) << ring;
}

// STAT 300 is a count of 300 (not 300 modulo 256 = 44); a refused sender is
// left on the server and the next message is read.
TEST_F(Pop3PeerTest, LargeStatCountAndRefusedSender) {
  TPeerProcess peer("pop3_responder.py", "--count 300");
  Start(peer);
  SetS(pop, kPopPropFilter, "sender-2@test");
  ASSERT_TRUE(RunUntil([&] { return pop->RxReady() || ReadingOver(); }, 20000)) << peer.Output();
  EXPECT_EQ(pop->MessageCount(), 300u);
  ASSERT_TRUE(pop->RxReady());
  EXPECT_EQ(pop->CurrentMessage(), 2u);
  EXPECT_EQ(pop->RxAdd(), " sender-2@test");
  EXPECT_EQ(RxInfo(), "Body 2\r\n");
  const std::string log = peer.Output();
  EXPECT_NE(log.find("C: RETR 1\n"), std::string::npos);
  EXPECT_EQ(log.find("C: DELE 1\n"), std::string::npos);
  // The session is kept alive until the Ack.
  ASSERT_TRUE(RunUntil([&] { return peer.Output().find("C: NOOP") != std::string::npos; }, 20000));
  cnx->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return peer.Done(); }, 20000));
}

// Failed readings: a connection dropped by the server, a refused log-in, a
// server nobody listens on. Each sets TxNak; an empty mailbox does not.
TEST_F(Pop3PeerTest, FailedReadingsReportTxNak) {
  struct Case {
    const char* name;
    std::string args;
    std::string password;
    bool nak;
    const char* last_command;
  };
  const Case cases[] = {
      {"dropped at STAT", "--drop-at STAT", "p", true, "C: STAT\n"},
      {"dropped at RETR", "--count 1 --drop-at RETR", "p", true, "C: RETR 1\n"},
      {"refused log-in", "", "wrong", true, "C: QUIT\n"},
      {"empty mailbox", "", "p", false, "C: QUIT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPeerProcess peer("pop3_responder.py", c.args);
    Start(peer, c.password);
    ASSERT_TRUE(RunUntil([&] { return ReadingOver() && peer.Done(); }, 20000)) << peer.Output();
    EXPECT_EQ(pop->TxNak(), c.nak);
    EXPECT_FALSE(pop->RxReady());
    EXPECT_NE(peer.Output().find(c.last_command), std::string::npos) << peer.Output();
    pop->Parent()->DeleteChild(pop);
    lan->DeleteChild(cnx);
    pop = nullptr;
    cnx = nullptr;
  }
}

TEST_F(Pop3PeerTest, NobodyListeningIsAFailedReading) {
  cnx = AddTcp("Pop", kProtocolNumberScriptDriver, kCnxModeCustomer, ClosedPort(), false);
  cnx->SetBoolean(true);
  pop = tree.New<TNodRessScriptPOP3>();
  pop->ConnexionAlias()->SetTargetPath(cnx->FullPath());
  SetL(pop, kPopPropTempo, 3600);
  SetB(pop, kPopPropManual, true);
  ASSERT_TRUE(RunUntil([&] { return pop->TxNak(); }, 20000));
  EXPECT_FALSE(pop->Reading());
}

}  // namespace
}  // namespace scripted_test
