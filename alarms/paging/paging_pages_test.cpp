// The pager agents' pages through the HTTP dispatcher with real sessions:
// their parameters in French and English, the ESPA codes and the TAP
// password changed only by a tokened POST of a user who may change the
// agent, and the password never written into a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/core/agent_pages_tree.h"
#include "alarms/core/alarm_test_tree.h"
#include "alarms/paging/espa_agent.h"
#include "alarms/paging/gsm_sms_agent.h"
#include "alarms/paging/pager_agents.h"
#include "alarms/paging/router_sms_agent.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "links/core/net_ip.h"
#include "links/core/net_lan.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

using namespace alarm_test;

// RegisterRouterSmsAgent registers the router's protocol along with its agent. The last test needs
// both, since its connection takes kProtocolRouterSms.
class PagingPagesTree : public alarm_test::AgentPagesTree {
 protected:
  void RegisterAgents() override {
    RegisterEspaAgent();
    RegisterPagerAgents();
    RegisterRouterSmsAgent();
    RegisterGsmSmsAgent();
  }
};

// Every test gets three fresh agents and works on the answer of the latest dispatch, so a check
// must follow the Get or Dispatch whose page it is about.
class PagingPagesTest : public session_test::DispatchFixture<PagingPagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterTelePages();
    OpenSessions("Viewer", kUserLevelUser);
    espa = NodCast<TNodAgentTAESPA>(folder->NewAgent(TNodAgentTAESPA::StaticClass()));
    tap = NodCast<TNodATARTCMessTAP>(folder->NewAgent(TNodATARTCMessTAP::StaticClass()));
    ucp = NodCast<TNodATARTCMessEMI_UCP>(folder->NewAgent(TNodATARTCMessEMI_UCP::StaticClass()));
    // A fatal failure in SetUp keeps the test body from running, so the bodies use the three
    // agents without checking them again.
    ASSERT_NE(espa, nullptr);
    ASSERT_NE(tap, nullptr);
    ASSERT_NE(ucp, nullptr);
  }
  // The bilingual tests end in English and the language outlives a fixture, so French is set again
  // for whatever runs next.
  void TearDown() override {
    SetLanguage(kLangFrench);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  // The caption is escaped before the search because the page holds escaped text; a raw caption
  // with a character that HTML escapes would not be found.
  bool Has(std::string_view text) const {
    return answer.find(HtmlEscapeText(text)) != std::string::npos;
  }
  int16_t Get(std::string_view path) { return Dispatch(admin, kHttpGet, path, {}, {}); }
  // A form names its field by the full path of the property's node, encoded for a query. Callers
  // append "=value" to it to build a POST body.
  static std::string Field(TNod* agent, int32_t index) {
    return QueryEncodeValue(agent->PropertyNode(index)->FullPath());
  }

  TNodAgentTAESPA* espa = nullptr;
  TNodATARTCMessTAP* tap = nullptr;
  TNodATARTCMessEMI_UCP* ucp = nullptr;
};

TEST_F(PagingPagesTest, TheAgentsSpeakBothLanguages) {
  struct Case {
    uint8_t language;
    std::vector<std::string_view> espa_captions;
    std::vector<std::string_view> tap_captions;
    // The French label is split into two literals because a hex escape takes in all the hex digits
    // after it: in "\xE9dia" the d would be read as part of the number.
    std::string_view ucp_label;
  } cases[] = {
      {kLangFrench,
       {"Param\xE8tres", "Nombre de bips", "Sir\xE8ne", "3 bip", "Type d'appel",
        "Nombre d'\xE9missions", "Priorit\xE9", "Alarme", "Important", "Normal", "Connexion"},
       {"Param\xE8tres", "Num\xE9ro de t\xE9l\xE9phone", "Parit\xE9 8 bits", "Mot de passe"},
       "M\xE9" "dia -> EMI-UCP"},
      {kLangEnglish,
       {"Parameters", "Beep Nr.", "Siren", "3 Beep", "Call type", "Transmission Nr.", "Priority",
        "Alarm", "Important", "Normal", "Connection"},
       {"Parameters", "Telephone number", "8 Bits Parity", "Password"},
       "Media Type -> EMI-UCP"},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    // The cast makes the trace show a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get("/Telegestion"), 200);
    // The quotes belong to the text searched, so 122 cannot match inside a longer value such as
    // 1220.
    for (const char* id : {"\"122\"", "\"119\"", "\"121\""})
      EXPECT_NE(answer.find(std::string("value=") + id), std::string::npos) << id;
    EXPECT_TRUE(Has(c.ucp_label));
    ASSERT_EQ(Get(espa->WebPath()), 200);
    for (std::string_view caption : c.espa_captions) EXPECT_TRUE(Has(caption)) << caption;
    // Lang answers in the current language, so this holds only after the SetLanguage at the top of
    // the loop.
    EXPECT_TRUE(Has(Lang(kTextMessFormatTab)));
    ASSERT_EQ(Get(espa->WebPath() + "-4"), 200);
    EXPECT_TRUE(Has(Lang(kTextMessCoreRow)));
    ASSERT_EQ(Get(tap->WebPath()), 200);
    for (std::string_view caption : c.tap_captions) EXPECT_TRUE(Has(caption)) << caption;
  }
}

TEST_F(PagingPagesTest, SettingsChangeOnlyByATokenedPostAndThePasswordStaysUnseen) {
  // The last two arguments are the values before and after: the beep code must stay 1 until the
  // tokened POST and then read 10. It is passed as a lambda so that it can be read afresh at each
  // step.
  ExpectOnlyTokenedPostChanges(
      espa->WebPath(), Field(espa, kEspaPropInfoBeep) + "=10&BP_12=1",
      [&] { return espa->Codes().beep; }, 1, 10);
  // The select shows the value stored.
  ASSERT_EQ(Get(espa->WebPath()), 200);
  EXPECT_NE(answer.find("<option value=\"10\" selected"), std::string::npos);
  // The call type and the number of transmissions stay within 1..9.
  ASSERT_EQ(Dispatch(admin, kHttpPost, espa->WebPath(), {},
                     WithToken(admin, Field(espa, kEspaPropSendCount) + "=40&BP_12=1")),
            200);
  // A value out of range is brought to the nearest bound, not refused: 40 is stored as 9 and the
  // POST still answers 200.
  EXPECT_EQ(espa->Codes().count, 9);
  ExpectOnlyTokenedPostChanges(
      tap->WebPath(), Field(tap, kTapAgentPropPSW) + "=s3cr3tPW&BP_12=1",
      [&] { return tap->Logon().password; }, std::string(), std::string("s3cr3tPW"));
  ASSERT_EQ(Get(tap->WebPath()), 200);
  // The password has only letters and digits, so escaping could not alter it and hide it from this
  // search. The 200 asserted before it rules out an error page passing for a clean one.
  EXPECT_EQ(answer.find("s3cr3tPW"), std::string::npos);
}

TEST_F(PagingPagesTest, TheSmsAgentsSpeakBothLanguagesAndKeepTheRouterPasswordUnseen) {
  auto* router =
      NodCast<TNodAgentTAMultitechSMS>(folder->NewAgent(TNodAgentTAMultitechSMS::StaticClass()));
  auto* gsm = NodCast<TNodAgentTeleAlarmSMS>(folder->NewAgent(TNodAgentTeleAlarmSMS::StaticClass()));
  ASSERT_NE(router, nullptr);
  ASSERT_NE(gsm, nullptr);
  auto* lan = root->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true);
  auto* cnx = NodCast<TNodConnexionTCP>(lan->AddChild(TNodConnexionTCP::StaticClass(), "Router", true));
  ASSERT_NE(cnx, nullptr);
  // The protocol is chosen before the password is written, because the password property is one
  // that the router protocol's InitProps declares.
  cnx->SetProtocol(kProtocolRouterSms);
  // This port is what makes the parameters page show the "Port 443 (HTTPS)" row expected in both
  // languages below.
  cnx->SetDestPort(443);
  cnx->PropertyNode(kRouterPropPassword)->SetText("r0uterPW");
  NodCast<TNodAlias>(router->PropertyNode(kRouterAgentPropConnexion))->SetTargetPath(cnx->FullPath());
  // Connexion() answers only when the alias resolves and its target has a router protocol, so this
  // one check covers the path and the protocol set above.
  ASSERT_EQ(router->Connexion(), cnx);
  struct Case {
    uint8_t language;
    std::vector<std::string_view> router_captions;
    std::vector<std::string_view> format_captions;
  } cases[] = {
      {kLangFrench,
       {"Choix de la connexion", "Nom d'utilisateur", "Mot de passe", "Port 443 (HTTPS) impossible"},
       {"Format du SMS", "Remplacer les caract\xE8res accentu\xE9s", "Corps du message"}},
      {kLangEnglish,
       {"Choice of the connection", "Username", "Password", "Port 443 (HTTPS) cannot be used"},
       {"SMS Format", "Replace accented characters", "Core of the message"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get("/Telegestion"), 200);
    for (const char* id : {"\"130\"", "\"117\""})
      EXPECT_NE(answer.find(std::string("value=") + id), std::string::npos) << id;
    ASSERT_EQ(Get(router->WebPath()), 200);
    for (std::string_view caption : c.router_captions) EXPECT_TRUE(Has(caption)) << caption;
    EXPECT_EQ(answer.find("r0uterPW"), std::string::npos);
    ASSERT_EQ(Get(router->WebPath() + "-4"), 200);
    for (std::string_view caption : c.format_captions) EXPECT_TRUE(Has(caption)) << caption;
    ASSERT_EQ(Get(gsm->WebPath() + "-4"), 200);
    EXPECT_TRUE(Has(c.format_captions[0]));
  }
  // The form is posted to the agent's page, yet the field is a property of the connection: the
  // page edits the account where it is stored, and the value is read back from there.
  ExpectOnlyTokenedPostChanges(
      router->WebPath(), Field(cnx, kRouterPropPassword) + "=n3wPW&BP_12=1",
      [&] { return cnx->PropertyNode(kRouterPropPassword)->AsText(); }, std::string("r0uterPW"),
      std::string("n3wPW"));
}

}  // namespace
