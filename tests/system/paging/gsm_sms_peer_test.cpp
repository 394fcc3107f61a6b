// The GSM SMS agent's whole road: a journal event for a user, the agent's
// action, a GSM modem network of the station on the scripted Hayes modem
// (tests/peers/hayes_modem.py) over a socat pty pair: the message reaches
// the modem as an AT+CMGS PDU that decodes back to the event's text, and
// the modem's answer confirms the action and raises the user's cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/paging/gsm_sms_agent.h"
#include "alarms/paging/paging_agent_fixture.h"
#include "kernel/lib/encodings.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/serial/sms_pdu.h"
#include "tests/system/serial/modem_sim_test_support.h"

namespace {

using namespace paging_test;

class GsmSmsPeerTest : public PagingAgentFixture {
 protected:
  void SetUp() override {
    PagingAgentFixture::SetUp();
    RegisterLinksSerialClasses();
    RegisterGsmSmsAgent();
  }
  void TearDown() override {
    if (gsm != nullptr) gsm->SetBoolean(false);
    RunFor(1000);
    modem.Stop();
    PagingAgentFixture::TearDown();
  }

  // A GSM modem network on the simulator, ready to send.
  void StartGsm(std::vector<std::string> extra) {
    ASSERT_TRUE(modem.Start(SCRIPTED_PEERS_DIR, std::move(extra))) << modem.Failure();
    TNod* nets = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    gsm = static_cast<TNodNetU*>(nets->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
    gsm->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    gsm->SetChildBoolean(kModemPropSMSTxEnabled, true);
    gsm->SetBoolean(true);
    ASSERT_TRUE(RunUntil([&] { return gsm->SMSReady(); }, 60000)) << modem.Log();
  }
  // An agent with one attempt, Bob, and an event for him; his action.
  TATActionTeleAlarmSMS* EventForBob() {
    agent = NodCast<TNodAgentTeleAlarmSMS>(folder->NewAgent(TNodAgentTeleAlarmSMS::StaticClass()));
    if (agent == nullptr) return nullptr;
    TVODRecord one;
    MakeValueLong(one, 1);
    agent->SetProperty(kAgentPropMaxTenta, one);
    agent->SetBoolean(true);
    bob = NewUser(agent, "+33612345678");
    event = AddEvent("Overheat");
    TATActionTeleAlarmSMS* action = nullptr;
    RunUntil([&] {
      action = dynamic_cast<TATActionTeleAlarmSMS*>(folder->FindAction(agent, bob));
      return action != nullptr;
    }, 10000);
    return action;
  }

  TModemSim modem;
  TNodNetU* gsm = nullptr;
  TNodAgentTeleAlarmSMS* agent = nullptr;
  TNodUser* bob = nullptr;
  int32_t event = 0;
};

TEST_F(GsmSmsPeerTest, AnEventGoesAsAShortMessageThroughTheModem) {
  ASSERT_TRUE(modem.Start(SCRIPTED_PEERS_DIR, {})) << modem.Failure();
  TNod* nets = root->AddChild(TNodFolder::StaticClass(), "Net", true);
  gsm = static_cast<TNodNetU*>(nets->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
  gsm->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
  gsm->SetChildBoolean(kModemPropSMSTxEnabled, true);
  gsm->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return gsm->SMSReady(); }, 60000)) << modem.Log();
  auto* agent = NodCast<TNodAgentTeleAlarmSMS>(folder->NewAgent(TNodAgentTeleAlarmSMS::StaticClass()));
  ASSERT_NE(agent, nullptr);
  TVODRecord tmpl;
  MakeValueString(tmpl, "<<^4>>^R^5");
  ASSERT_TRUE(agent->SetProperty(kGsmSmsAgentPropHyperText, tmpl));
  agent->SetBoolean(true);
  TNodUser* bob = NewUser(agent, "+33612345678");
  const int32_t id = AddEvent("Overheat");
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == id; }, 120000)) << modem.Log();
  const std::string log = modem.Log();
  EXPECT_NE(log.find("+CMGS="), std::string::npos) << log;
  const size_t at = log.find("PDU:");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string text = SubmitText(log.substr(at + 4, log.find('\n', at) - at - 4));
  EXPECT_EQ(text.substr(0, 11), "<<Pump #1>>") << text;
  EXPECT_EQ(text.substr(text.size() - 8), "Overheat") << text;
  // The template's line break stays a line break.
  EXPECT_NE(text.find_first_of("\r\n"), std::string::npos) << text;
}

TEST_F(GsmSmsPeerTest, NoModemAbleToSendWithin60sGives13) {
  // No GSM modem at all: the action searches 60 s, then fails as too late.
  TATActionTeleAlarmSMS* action = EventForBob();
  ASSERT_NE(action, nullptr);
  const int32_t start = UptimeSecs();
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionInit; }, 10000));
  RunFor(50000);
  EXPECT_EQ(action->State(), kActionInit);  // still searching
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionError; }, 30000));
  EXPECT_GE(UptimeSecs() - start, kGsmSmsSearchSecs - 1);  // a pass's rounding
  EXPECT_EQ(action->Result(), uint8_t(kComTimeOut));
  EXPECT_NE(bob->LastEventIdTx(), event);
}

TEST_F(GsmSmsPeerTest, AModemThatNeverAnswersOrRefusesFailsTheMessage) {
  struct Case {
    const char* answer;
    int submissions;  // what the modem was given
  } cases[] = {
      // Silence: the modem gives the message up after 30 s, once; a
      // refusal: the modem tries it four times, then it is refused.
      {"silent", 1},
      {"error", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    StartGsm({"--sms-answer", c.answer});
    TATActionTeleAlarmSMS* action = EventForBob();
    ASSERT_NE(action, nullptr);
    const int32_t start = UptimeSecs();
    ASSERT_TRUE(RunUntil([&] { return action->State() == kActionError; }, 300000))
        << modem.Log();
    // Failed long before its 900 s: the modem's own verdict ended it.
    EXPECT_LT(UptimeSecs() - start, kGsmSmsSendSecs);
    int pdus = 0;
    const std::string log = modem.Log();
    for (size_t at = log.find("PDU:"); at != std::string::npos; at = log.find("PDU:", at + 1)) ++pdus;
    EXPECT_EQ(pdus, c.submissions) << log;
    EXPECT_NE(bob->LastEventIdTx(), event);
    // The modem is free again, and nothing holds it.
    EXPECT_EQ(action->ModemNet(), nullptr);
    gsm->SetBoolean(false);
    RunFor(1000);
    modem.Stop();
    root->DeleteChild(root->ChildByName("Net"));
    folder->DeleteChild(agent);
    gsm = nullptr;
    RunFor(1000);
  }
}

}  // namespace
