// The whole road of an alarm to a receiving centre: a journal event of a
// resource of the SIA agent's set, the agent's action, the SIA session on a
// TCP connection of the LAN, and the DC-09 receiver of tests/peers on
// loopback, whose answers move the user's cursors and the path's sequence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/drivers/sia_driver.h"
#include "alarms/drivers/sia_set.h"
#include "alarms/drivers/tcpip_actions.h"
#include "alarms/drivers/tcpip_agents.h"
#include "links/core/connexion.h"
#include "links/core/lan_test_support.h"
#include "logic/scripted/scripted_peer_process.h"

namespace {

using scripted_test::TPeerProcess;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SiaAgentPeerTest : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    tick_ms = 100;  // the loop's clock runs ten times as fast as the wall's
    // On a loaded machine the loop's clock can lag the wall's: the receiver
    // waits for the link test longer than the agent's 20 s of silence.
    setenv("DC09_IDLE_SECS", "120", 1);
    alarm_test::RegisterAlarmTestClasses();
    RegisterSiaProtocol();
    RegisterTcpipAgents();
    SetJrnlLinks(&links);
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    root->AssignMissingIDs();
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(TeleActionFolder(), folder);
    RunFor(10000);  // the journal's first run
  }
  void TearDown() override {
    unsetenv("DC09_IDLE_SECS");
    LanFixture::TearDown();
    SetJrnlLinks(nullptr);
  }
  void RunFor(int64_t ms) {
    const int64_t until = UptimeMs() + ms;
    RunUntil([&] { return UptimeMs() >= until; }, 60000);
  }
  static int64_t UptimeMs() { return int64_t(UptimeSecs()) * 1000; }

  TNodConnexionTCP* Receiver(TPeerProcess& peer, std::string_view name) {
    EXPECT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    auto* cnx = AddTcp(name, kProtocolSIA, kCnxModeCustomer, peer.Port(), false);
    cnx->PropertyNode(kSiaPropAccNumber)->SetText("1234");
    cnx->SetBoolean(true);
    return cnx;
  }
  TNodATTCPIPSIA* NewSiaAgent() {
    auto* agent = static_cast<TNodATTCPIPSIA*>(folder->NewAgent(TNodATTCPIPSIA::StaticClass()));
    if (agent == nullptr) return nullptr;
    TSiaCodes codes;
    codes.alarm = "BA";
    codes.restore = "BR";
    codes.zone = 10;
    agent->Set()->AddMember(source);
    agent->Set()->SetCodes(source, codes);
    return agent;
  }
  TNodUser* NewUser(TNod* agent) {
    TNodUser* user = users->GetOrCreateUser("Bob", kUserLevelUser, false);
    user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    auto* alias = NodCast<TNodAliasTeleAgent>(user->DiffArg(1)->PropertyNode(1));
    alias->SetTargetPath(agent->FullPath());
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

TEST_F(SiaAgentPeerTest, EventThenLinkTestReachTheReceiver) {
  TPeerProcess peer("dc09_receiver.py", "0 tcp ack 2");
  TPeerProcess second("dc09_receiver.py", "0 tcp ack 0");
  TNodATTCPIPSIA* agent = NewSiaAgent();
  ASSERT_NE(agent, nullptr);
  // The link test waits an hour until the event is through: on a loaded
  // machine 20 s of the loop's clock can pass before the event is written.
  TVODRecord delay;
  MakeValueLong(delay, 3600);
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
  MakeValueLong(delay, 20);
  agent->SetProperty(kSiaAgentPropWDDelay, delay);
  agent->RearmLinkTest(0);
  ASSERT_TRUE(RunUntil([&] { return Has(peer.Output(), "F: \"NULL\"0002L0#00001234[]_"); }, 60000))
      << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return agent->SequenceOf(0) == 3; }, 30000)) << peer.Output();
  EXPECT_TRUE(Has(peer.Output(), "V: ok\nclosed\n")) << peer.Output();
  EXPECT_EQ(bob->LastEventIdTx(), id);
  // The link test's connection is closed once answered: the receiver ends.
  EXPECT_TRUE(RunUntil([&] { return peer.Done(); }, 30000)) << peer.Output();
}

}  // namespace
