// The mail agent's page through the HTTP dispatcher with real sessions: the
// connection frame of the parameters tab and the "Format" tab, in French
// and English (page texts are Windows-1252 inside the station); the connection, the templates and Gather change only by an
// installer's tokened POST; a subject naming an event field shows Gather
// read-only with its note; the mail password never appears.
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/agent_pages_tree.h"
#include "alarms/core/alarm_test_tree.h"
#include "alarms/mail/mail_agent.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "links/core/links_test_support.h"
#include "tree/system/station_texts.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

using namespace alarm_test;

// Set as the station's mail password so that the pages can be searched for it.
constexpr const char* kMailPassword = "Mail-Secret-77";

class MailPagesTree : public alarm_test::AgentPagesTree {
 protected:
  void RegisterAgents() override {
    RegisterMailAgents();
  }
  // The connection sits under a network node, and its full path is what the connection field
  // posts.
  void AddMore() override {
    net = root->AddChild(links_test::TTestNet::StaticClass(), "Net", true);
    smtp = net->AddChild(links_test::TTestConnexion::StaticClass(), "Smtp", true);
  }
  void SetUp() override {
    AgentPagesTree::SetUp();
    StationTexts().SetMailPassword(kMailPassword);
  }
  // The password is held by the station's texts and not by the tree, so it is cleared here or it
  // would outlast the test.
  void TearDown() override {
    StationTexts().SetMailPassword("");
    AgentPagesTree::TearDown();
  }

  TNod* net = nullptr;
  TNod* smtp = nullptr;
};

class MailPagesTest : public session_test::DispatchFixture<MailPagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterTelePages();
    OpenSessions("Viewer", kUserLevelUser);
    agent = NodCast<TNodAgentTeleAlarmMail>(folder->NewAgent(TNodAgentTeleAlarmMail::StaticClass()));
    ASSERT_NE(agent, nullptr);
  }
  // Tests switch the language and a failed ASSERT leaves them early, so French is restored here
  // and not at the end of each test.
  void TearDown() override {
    SetLanguage(kLangFrench);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  // Escapes the caption before searching, as page texts are escaped. Searches for markup, such as
  // an attribute with its quotes, use answer.find directly.
  bool Has(std::string_view text) const {
    return answer.find(HtmlEscapeText(text)) != std::string::npos;
  }
  int16_t Get(std::string_view path) { return Dispatch(admin, kHttpGet, path, {}, {}); }
  // A form field is named by the full path of its property node, encoded here for use in a post
  // body.
  std::string Field(int32_t index) const {
    return QueryEncodeValue(agent->PropertyNode(index)->FullPath());
  }

  TNodAgentTeleAlarmMail* agent = nullptr;
};

TEST_F(MailPagesTest, TheAgentIsOfferedAndItsTabsSpeakBothLanguages) {
  // Captions are spelled in Windows-1252 bytes, \xE9 and \xE8 being the accented letters. A hex
  // escape takes in every hex digit that follows, so a caption whose next letter is a to f would
  // need its literal split there.
  struct Case {
    uint8_t language;
    std::vector<std::string_view> parameters;
    std::vector<std::string_view> format;
  } cases[] = {
      {kLangFrench,
       {"Notification par e-mail", "Connexion", "Limites"},
       {"Format de l'e-mail", "Plusieurs \xE9v\xE8nements par e-mail", "Sujet de l'e-mail",
        "Corps du message", "Exemple de r\xE9sultat", "Balises disponibles", "Identit\xE9 de la station",
        "Saut de ligne"}},
      {kLangEnglish,
       {"Notification via e-mail", "Connection", "Limits"},
       {"E-Mail Format", "Multiple events by mail", "E-Mail Subject", "Core of the message",
        "Example of result", "Available Tags", "Station identity", "Line feed"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get("/Telegestion"), 200);
    // 113 is kClassIdAgentMail, the value under which the folder's page offers this class for a
    // new agent.
    EXPECT_NE(answer.find("value=\"113\""), std::string::npos) << answer;
    ASSERT_EQ(Get(agent->WebPath()), 200);
    for (std::string_view caption : c.parameters) EXPECT_TRUE(Has(caption)) << caption;
    EXPECT_TRUE(Has("Format"));
    EXPECT_EQ(answer.find(kMailPassword), std::string::npos);
    // The suffix picks the tab: 4 is kAgentTabFormat, while the bare path above gives the
    // parameters tab.
    ASSERT_EQ(Get(agent->WebPath() + "-4"), 200);
    for (std::string_view caption : c.format) EXPECT_TRUE(Has(caption)) << caption;
    // The example of the default body: the sample event's status.
    EXPECT_TRUE(Has("\tON\t") || Has("ON")) << answer;
    EXPECT_EQ(answer.find(kMailPassword), std::string::npos);
  }
}

// Each call gives the path, the post body, a reader of the setting, and its value before and after
// the one post that may change it. BP_12 is the Save button, command 12 on the Format tab.
TEST_F(MailPagesTest, OnlyAnInstallersTokenedPostSetsTheConnectionAndTheTemplates) {
  ExpectOnlyTokenedPostChanges(
      agent->WebPath(), Field(kMailAgentPropCnx) + "=" + QueryEncodeValue(smtp->FullPath()) +
                            "&BP_12=1",
      [&] { return agent->Connexion() == smtp; }, false, true);
  // The body decodes to "Alarm at ^8". The expected old value is read from the agent when the call
  // is made, so it is the default subject in whatever language the agent was created.
  ExpectOnlyTokenedPostChanges(
      agent->WebPath() + "-4", Field(kMailAgentPropHyperObject) + "=Alarm+at+%5E8&BP_12=1",
      [&] { return agent->SubjectTemplate(); }, agent->SubjectTemplate(),
      std::string("Alarm at ^8"));
  // This post can succeed because the subject saved just before names only ^8; with one of ^1 to
  // ^5 in it, Gather would stay off.
  ExpectOnlyTokenedPostChanges(
      agent->WebPath() + "-4", Field(kMailAgentPropGather) + "=1&BP_12=1",
      [&] { return agent->Gather(); }, false, true);
}

TEST_F(MailPagesTest, TheFormatTabOffersItsEditorsOnlyToThoseWhoMayChangeTheAgent) {
  // The closing quote is left out, so the search matches the start of the name attribute whatever
  // follows the path.
  const std::string subject = "name=\"" + agent->PropertyNode(kMailAgentPropHyperObject)->FullPath();
  ASSERT_EQ(Get(agent->WebPath() + "-4"), 200);
  EXPECT_NE(answer.find(subject), std::string::npos) << answer;
  EXPECT_NE(answer.find("BP_12"), std::string::npos);
  // The viewer still gets the tab with 200; only the subject's input and the Save button are
  // absent.
  ASSERT_EQ(Dispatch(viewer, kHttpGet, agent->WebPath() + "-4", {}, {}), 200);
  EXPECT_EQ(answer.find(subject), std::string::npos) << answer;
  EXPECT_EQ(answer.find("BP_12"), std::string::npos);
}

TEST_F(MailPagesTest, ASubjectNamingAnEventFieldShowsGatherReadOnlyWithItsNote) {
  SetLanguage(kLangEnglish);
  // Setting the text runs the subject rule at once, so the page fetched next already shows Gather
  // as read-only.
  agent->PropertyNode(kMailAgentPropHyperObject)->SetText("Alarm ^4");
  ASSERT_EQ(Get(agent->WebPath() + "-4"), 200);
  EXPECT_TRUE(Has("Multiple events by mail (The subject is not compatible)")) << answer;
  // The administrator's token is valid and the answer is 200 even though the value is refused, so
  // only the check of Gather below shows that the subject rule held.
  ASSERT_EQ(Dispatch(admin, kHttpPost, agent->WebPath() + "-4", {},
                     WithToken(admin, Field(kMailAgentPropGather) + "=1&BP_12=1")),
            200);
  EXPECT_FALSE(agent->Gather());
}

}  // namespace
