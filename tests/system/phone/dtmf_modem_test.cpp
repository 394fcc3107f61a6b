// A DTMF page through the station's modem network against the scripted
// Hayes modem (tests/peers/hayes_modem.py) on a socat pty pair: the action
// finds the network's modem, dials the page's whole text in one command,
// and the line dropping after the modem's OK delivers the page. A busy
// service fails each attempt and the last one ends the action; every dial
// string reaches the simulator's log.
//
// The tree runs on the manual clock (100 ms a pass); between passes the
// simulator is given a moment of real time. Waits are bounded by passes.
#include <string>

#include "alarms/core/tele_pages.h"
#include "alarms/phone/dtmf_agent.h"
#include "alarms/phone/modem_lines.h"
#include "links/serial/hayes.h"
#include "tests/system/phone/modem_line_fixture.h"

namespace {

using phone_test::Count;

class DtmfModemTest : public phone_test::ModemLineFixture {
 protected:
  DtmfModemTest() : ModemLineFixture(100, 2000, 3000) {}
  void SetUp() override {
    BuildTree([] { RegisterDtmfPagerAgent(); });
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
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
  void StartModem(std::vector<std::string> extra) { ModemLineFixture::StartModem(std::move(extra), 2000); }
  void SetLong(int32_t index, int32_t value) { ModemLineFixture::SetLong(*pager, index, value); }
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

  TNod* source = nullptr;
  TNodAgentRTCPagerDTMF* pager = nullptr;
  TNodUser* user = nullptr;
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
