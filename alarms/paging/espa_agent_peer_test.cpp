// The whole road of a page: a journal event for a user, the ESPA agent's
// action, the ESPA session on the agent's connection, and the paging
// system of tests/peers on loopback, whose ACK confirms the action and
// raises the user's cursors. The entry's Param is the call address.
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/paging/espa_agent.h"
#include "alarms/paging/espa_driver.h"
#include "links/core/connexion.h"
#include "links/core/lan_test_support.h"
#include "logic/scripted/scripted_peer_process.h"

namespace {

using scripted_test::TPeerProcess;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class EspaAgentPeerTest : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    tick_ms = 100;
    alarm_test::RegisterAlarmTestClasses();
    RegisterEspaAgent();
    SetJrnlLinks(&links);
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    root->AssignMissingIDs();
    ASSERT_NE(folder, nullptr);
    RunFor(10000);  // the journal's first run
  }
  void TearDown() override {
    LanFixture::TearDown();
    SetJrnlLinks(nullptr);
  }
  void RunFor(int64_t ms) {
    const int64_t until = UptimeMs() + ms;
    RunUntil([&] { return UptimeMs() >= until; }, 60000);
  }
  static int64_t UptimeMs() { return int64_t(UptimeSecs()) * 1000; }

  TNodUser* NewUser(TNod* agent, std::string_view param) {
    TNodUser* user = users->GetOrCreateUser("Bob", kUserLevelUser, false);
    user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    TNodPropUserDiffArg* entry = user->DiffArg(1);
    auto* alias = NodCast<TNodAliasTeleAgent>(entry->PropertyNode(1));
    alias->SetTargetPath(agent->FullPath());
    entry->PropertyNode(2)->SetText(param);  // Param
    TVODRecord rec;
    MakeValueSmall(rec, 2);
    user->SetProperty(kUserPropDiffType, rec);
    user->SelectDiffArg();
    RunFor(100);
    return user;
  }
  int32_t AddEvent(std::string_view status) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.SourceLegend = "Pump #1";
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    RunFor(100);
    return jrnl->LastId();
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TNodFolderUser* users = nullptr;
  TNodJrnl* jrnl = nullptr;
  TNodFolderTelegestion* folder = nullptr;
  TNod* source = nullptr;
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
