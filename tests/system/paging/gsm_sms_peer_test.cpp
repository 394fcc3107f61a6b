// The GSM SMS agent's whole road: a journal event for a user, the agent's
// action, a GSM modem network of the station on the scripted Hayes modem
// (tests/peers/hayes_modem.py) over a socat pty pair: the message reaches
// the modem as an AT+CMGS PDU that decodes back to the event's text, and
// the modem's answer confirms the action and raises the user's cursors.
#include <gtest/gtest.h>

#include <string>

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

  TModemSim modem;
  TNodNetU* gsm = nullptr;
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

}  // namespace
