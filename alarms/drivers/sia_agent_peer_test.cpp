// The whole road of an alarm to a receiving centre: a journal event of a
// resource of the SIA agent's set, the agent's action, the SIA session on a
// TCP connection of the LAN, and the DC-09 receiver of tests/peers on
// loopback, whose answers move the user's cursors and the path's sequence.
#include <gtest/gtest.h>

#include <string>

#include "alarms/drivers/sia_agent_fixture.h"

namespace {

using scripted_test::TPeerProcess;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SiaAgentPeerTest : public sia_test::SiaAgentFixture {};

TEST_F(SiaAgentPeerTest, EventThenLinkTestReachTheReceiver) {
  TPeerProcess peer("dc09_receiver.py", "0 tcp ack 2");
  TPeerProcess second("dc09_receiver.py", "0 tcp ack 0");
  TNodATTCPIPSIA* agent = NewSiaAgent();
  ASSERT_NE(agent, nullptr);
  TVODRecord delay;
  MakeValueLong(delay, 20);
  agent->SetProperty(kSiaAgentPropWDDelay, delay);
  TNodConnexionTCP* cnx = Receiver(peer, "Centre");
  agent->ConnexionAlias(0)->SetTargetPath(cnx->FullPath());
  agent->ConnexionAlias(1)->SetTargetPath(Receiver(second, "Backup")->FullPath());
  agent->SetBoolean(true);
  TNodUser* bob = NewUser(agent);
  ASSERT_NE(bob, nullptr);
  const int32_t id = AddEvent("Overheat");
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == id; }, 30000)) << peer.Output();
  EXPECT_TRUE(Has(peer.Output(), "F: \"SIA-DCS\"0001L0#00001234[00001234|NBA000A^Pump  1:Overheat^]_"))
      << peer.Output();
  EXPECT_TRUE(Has(peer.Output(), "V: ok")) << peer.Output();
  EXPECT_EQ(agent->SequenceOf(0), 2);
  // Nothing more to send: after WDDelay the silent path gets a link test
  // with the next sequence number.
  ASSERT_TRUE(RunUntil([&] { return Has(peer.Output(), "F: \"NULL\"0002L0#00001234[]_"); }, 60000))
      << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return agent->SequenceOf(0) == 3; }, 30000));
  EXPECT_EQ(bob->LastEventIdTx(), id);
  cnx->SetBoolean(false);
}

}  // namespace
