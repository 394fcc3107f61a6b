// The whole road of a page: a journal event for a user, the ESPA agent's
// action, the ESPA session on the agent's connection, and the paging
// system of tests/peers on loopback, whose ACK confirms the action and
// raises the user's cursors. The entry's Param is the call address.
#include <gtest/gtest.h>

#include <string>

#include "alarms/paging/espa_agent.h"
#include "alarms/paging/espa_driver.h"
#include "alarms/paging/paging_agent_fixture.h"

namespace {

using namespace paging_test;

class EspaAgentPeerTest : public PagingAgentFixture {
 protected:
  void SetUp() override {
    PagingAgentFixture::SetUp();
    RegisterEspaAgent();
  }
};

TEST_F(EspaAgentPeerTest, TwoEventsArePagedOneCallEachAndRaiseTheCursors) {
  TPeerProcess peer("espa_paging.py", "0 tcp ack 2");
  auto* agent = NodCast<TNodAgentTAESPA>(folder->NewAgent(TNodAgentTAESPA::StaticClass()));
  ASSERT_NE(agent, nullptr);
  TVODRecord tmpl;
  MakeValueString(tmpl, "^4|^5");
  ASSERT_TRUE(agent->SetProperty(kEspaPropHyperText, tmpl));
  ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
  auto* cnx = AddTcp("Paging", kProtocolESPA, kCnxModeCustomer, peer.Port(), false);
  cnx->SetBoolean(true);
  NodCast<TNodAlias>(agent->PropertyNode(kEspaPropCnx))->SetTargetPath(cnx->FullPath());
  agent->SetBoolean(true);
  TNodUser* bob = NewUser(agent, "4711");
  ASSERT_NE(bob, nullptr);
  const int32_t first = AddEvent("Overheat");
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == first; }, 60000)) << peer.Output();
  const int32_t second = AddEvent("Dry run");
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == second; }, 60000)) << peer.Output();
  RunUntil([&] { return peer.Done(); }, 30000);
  const std::string log = peer.Output();
  // The template's "|" stays inside record 2; the agent's default codes follow.
  EXPECT_TRUE(Has(log, "R1=4711\nR2=Pump #1|Overheat\nR3=1\nR4=1\nR5=1\nR6=1\n")) << log;
  EXPECT_TRUE(Has(log, "|Dry run\n")) << log;
  EXPECT_TRUE(Has(log, "eot\nclosed\nconnection\ncallup\n")) << log;
  cnx->SetBoolean(false);
}

}  // namespace
