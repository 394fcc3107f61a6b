// The ESPA session against a paging system written from ESPA 4.4.4
// (tests/peers/espa_paging.py) on a TCP connection of loopback: the peer
// checks every block's BCC on its own, and its answers (ACK, NAK, "1" NAK,
// a status block with a wrong BCC, silence) drive the session's outcome; a
// paging system that takes the line after the page is answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/paging/espa_driver.h"
#include "alarms/paging/paging_peer_fixture.h"

namespace paging_test {
BRIXY_NOD_CLASS_DEFINE(TFeedFolder, TNodTeleActionFolder)
}  // namespace paging_test

namespace {

using namespace paging_test;

class EspaPeerTest : public PagingPeerFixture {
 protected:
  void SetUp() override {
    PagingPeerFixture::SetUp();
    RegisterEspaProtocol();
  }
};

TEST_F(EspaPeerTest, PagingSystemAnswersDriveTheSession) {
  struct Case {
    const char* answers;
    int callups;
    int blocks;
    bool eot;
    uint8_t state;  // kActionTransmitted: delivered; kActionError: failed
    TComResult result;  // its result code
  };
  const std::vector<Case> cases = {
      {"ack", 1, 1, true, kActionTransmitted, kComOk},
      {"nak,ack", 2, 1, true, kActionTransmitted, kComOk},
      {"nak1,ack", 2, 1, true, kActionTransmitted, kComOk},
      {"ack,nak,ack", 1, 2, true, kActionTransmitted, kComOk},
      // A status block with a wrong BCC is dropped; the ACK behind it counts.
      {"ack,badbcc", 1, 1, true, kActionTransmitted, kComOk},
      // Three NAKs in a row: no EOT, the action fails (with 8, which the
      // shared retry rule shows as 13 while attempts remain).
      {"nak,nak,nak", 3, 0, false, kActionError, kComTimeOut},
      {"ack,nak1,nak,nak", 1, 3, false, kActionError, kComTimeOut},
      // Three time-outs: EOT, and the action fails as too late (13).
      {"silent", 3, 0, true, kActionError, kComTimeOut},
      {"ack,silent", 1, 3, true, kActionError, kComTimeOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TFeedAction& a = NewAction();
    a.messages = {{"1234", "Pump|Overheat", 77}};
    TPeerProcess peer("espa_paging.py", std::string("0 tcp ") + c.answers);
    Run(peer, kProtocolESPA);
    const std::string log = peer.Output();
    EXPECT_EQ(Count(log, "callup\n"), c.callups) << log;
    EXPECT_EQ(Count(log, "V: ok\n"), c.blocks) << log;
    EXPECT_EQ(Count(log, "V: "), c.blocks) << log;  // every block passes the peer's BCC check
    // Every block carries the six records; a "|" in the text stays in its own.
    EXPECT_EQ(Count(log, "R1=1234\nR2=Pump|Overheat\nR3=2\nR4=3\nR5=4\nR6=1\n"), c.blocks) << log;
    EXPECT_EQ(Count(log, "eot\n"), c.eot ? 1 : 0) << log;
    EXPECT_EQ(a.next, 1u);
    EXPECT_EQ(a.delivered.size(), c.state == kActionTransmitted ? 1u : 0u);
    if (c.state == kActionError) {
      EXPECT_EQ(a.State(), kActionError);
      EXPECT_EQ(a.Result(), uint8_t(c.result));
    } else {
      EXPECT_NE(a.State(), kActionError);  // the feed (the agent's action) moves it on
    }
    EXPECT_EQ(a.Mark(kMarkLog), c.state == kActionTransmitted ? kMarkDone : kMarkFailed);
  }
}

TEST_F(EspaPeerTest, ThePagingSystemTakesTheLineAfterThePageAndIsAnswered) {
  // After the page's EOT the paging system calls the station ("1" ENQ),
  // sends a status block and ends with EOT: each is answered with ACK and
  // the session then ends by itself.
  TFeedAction& a = NewAction();
  a.messages = {{"1234", "Pump", 77}};
  TPeerProcess peer("espa_paging.py", "0 tcp ack,report");
  Run(peer, kProtocolESPA);
  const std::string log = peer.Output();
  EXPECT_EQ(Count(log, "callup\n"), 1) << log;
  EXPECT_EQ(Count(log, "eot\n"), 1) << log;
  EXPECT_EQ(Count(log, "station-ack\n"), 2) << log;
  EXPECT_EQ(Count(log, "report-done\n"), 1) << log;
  EXPECT_EQ(Count(log, "report-unanswered"), 0) << log;
  EXPECT_EQ(a.delivered.size(), 1u);
  EXPECT_EQ(a.Mark(kMarkLog), kMarkDone);
  EXPECT_EQ(reason, kComEnd);
}

TEST_F(EspaPeerTest, NothingToPageEndsTheSessionWithoutACallUp) {
  TPeerProcess peer("espa_paging.py", "0 tcp ack");
  Run(peer, kProtocolESPA);
  EXPECT_EQ(reason, kComEnd);
  EXPECT_EQ(Count(peer.Output(), "callup"), 0) << peer.Output();
}

}  // namespace
