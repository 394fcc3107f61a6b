// A DTMF page through the station's modem network against the scripted
// Hayes modem (tests/peers/hayes_modem.py) on a socat pty pair: the action
// finds the network's modem, dials the page's whole text in one command,
// and the line dropping after the modem's OK delivers the page. A busy
// service fails each attempt and the last one ends the action; every dial
// string reaches the simulator's log.
//
// The tree runs on the manual clock (100 ms a pass); between passes the
// simulator is given a moment of real time. Waits are bounded by passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/core/tele_pages.h"
#include "alarms/phone/dtmf_agent.h"
#include "alarms/phone/modem_lines.h"
#include "links/core/links_test_support.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "tests/system/serial/modem_sim_test_support.h"

namespace {

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DtmfModemTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    check_buffers = false;
    alarm_test::RegisterAlarmTestClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    RegisterDtmfPagerAgent();
    SetJrnlLinks(&links);
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    hardware = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    ASSERT_NE(folder, nullptr);
    pager = static_cast<TNodAgentRTCPagerDTMF*>(folder->NewAgent(TNodAgentRTCPagerDTMF::StaticClass()));
    ASSERT_NE(pager, nullptr);
    pager->PropertyNode(kDtmfPropIdentity)->SetText("4711");
    pager->SetBoolean(true);
    user = users->GetOrCreateUser("Bob", kUserLevelUser, false);
    ASSERT_NE(user, nullptr);
    user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    root->AssignMissingIDs();
    Run([] { return false; }, 50);
  }
  void TearDown() override {
    if (net != nullptr) {
      net->SetBoolean(false);
      Pass();
    }
    root.reset();
    modem.Stop();
    SetJrnlLinks(nullptr);
    LinkFixture::TearDown();
  }

  // The PSTN modem network on the simulator's line, once it is idle.
  void StartModem(std::vector<std::string> extra) {
    ASSERT_TRUE(modem.Start(PEERS_DIR, std::move(extra))) << modem.Failure();
    net = static_cast<TNodNetU*>(hardware->AddChild(TNodNetU::StaticClass(), "Modem", true));
    ASSERT_NE(net, nullptr);
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetBoolean(true);
    ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 2000)) << modem.Log();
  }
  // Passes of 100 ms, each after a moment of real time, until done holds.
  bool Run(const std::function<bool()>& done, int passes = 3000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(2000);
      Pass(100);
    }
    return done();
  }
  void SetLong(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    pager->SetProperty(index, rec);
  }
  TATActionRTCPagerDTMF* Page() {
    JrnlEvent ev;
    ev.StatusText = "On";
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    Pass(100);
    JrnlEvent stored;
    EXPECT_TRUE(jrnl->GetEvent(stored, jrnl->LastId()));
    pager->CreateAction(*user, *user->DiffArg(1), stored);
    return dynamic_cast<TATActionRTCPagerDTMF*>(folder->FindAction(pager, user));
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TModemSim modem;
  TNodFolderUser* users = nullptr;
  TNodJrnl* jrnl = nullptr;
  TNodFolderTelegestion* folder = nullptr;
  TNod* hardware = nullptr;
  TNod* source = nullptr;
  TNodAgentRTCPagerDTMF* pager = nullptr;
  TNodUser* user = nullptr;
  TNodNetU* net = nullptr;
};

TEST_F(DtmfModemTest, ThePageIsDialledInOneCommandAndDeliveredWhenTheLineDrops) {
  StartModem({});
  pager->PropertyNode(kDtmfPropPhoneNumber)->SetText("0140506070");
  TATActionRTCPagerDTMF* action = Page();
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(Run([&] { return action->State() == kActionConfirmed; })) << modem.Log();
  const std::string log = modem.Log();
  EXPECT_EQ(Count(log, "DIAL:"), 1) << log;
  EXPECT_EQ(Count(log, "DIAL:T0140506070&,4711*000*0#;\n"), 1) << log;
  EXPECT_EQ(action->Mark(kMarkLog), kMarkDone);
  EXPECT_EQ(user->LastEventIdTx(), action->EventId());
  // The modem is free again for the next call.
  ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 2000)) << modem.Log();
}

TEST_F(DtmfModemTest, ABusyServiceFailsEachAttemptUntilTheLast) {
  StartModem({"--busy", "0140506070", "--no-answer", "0299"});
  pager->PropertyNode(kDtmfPropPhoneNumber)->SetText("0140506070");
  SetLong(kAgentPropMaxTenta, 2);
  SetLong(kAgentPropDelayTenta, 10);
  const int32_t cursor = user->LastEventIdTx();
  TATActionRTCPagerDTMF* action = Page();
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(Run([&] { return action->State() == kActionError && action->TriesExhausted(); }))
      << modem.Log();
  const std::string log = modem.Log();
  EXPECT_EQ(Count(log, "DIAL:T0140506070&,4711*000*0#;\n"), 2) << log;
  EXPECT_EQ(user->LastEventIdTx(), cursor);  // not delivered
  folder->FreeAction(action);
  // Not answering either: the same.
  pager->PropertyNode(kDtmfPropPhoneNumber)->SetText("0299");
  SetLong(kAgentPropMaxTenta, 1);
  ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, 2000)) << modem.Log();
  action = Page();
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(Run([&] { return action->State() == kActionError; })) << modem.Log();
  EXPECT_EQ(Count(modem.Log(), "DIAL:T0299&,4711*000*0#;\n"), 1) << modem.Log();
  EXPECT_EQ(user->LastEventIdTx(), cursor);
}

}  // namespace
