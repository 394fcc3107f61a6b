// The tele-backup agent's page through the HTTP dispatcher with real
// sessions: its "Connection" tab in French and English, the PPP password
// never written into a page and changed only by a tokened post, the field
// button that copies the watched connection's address and port, and the
// discriminant groups' tab only for a backup on discrimination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/core/agent_pages_tree.h"
#include "alarms/core/alarm_test_tree.h"
#include "alarms/phone/tele_backup.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "links/core/net_ip.h"
#include "resources/ress_registry.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

using namespace alarm_test;

// Tests the agent's pages from the request to the stored setting. The fixture builds a tree with
// the resource and backup classes, opens the sessions and adds one agent and one TCP connection,
// which are not yet linked. Each test sends requests through Dispatch, then looks at the last page
// in answer or asks the agent itself. A save is a body of encoded property paths with BP_12=1, and
// it needs the session's token to take effect.
class BackupPagesTree : public alarm_test::AgentPagesTree {
 protected:
  void RegisterAgents() override {
    RegisterResourcesCoreClasses();
    RegisterTeleBackupClasses();
  }
};

class BackupPagesTest : public session_test::DispatchFixture<BackupPagesTree> {
 protected:
  // The base class goes first, since it provides the folder and root used below. The connection
  // gets an address and port that differ from the agent's empty destination, so a copy can be told
  // from no copy.
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterTelePages();
    OpenSessions("Viewer", kUserLevelUser);
    agent = NodCast<TNodAgentTeleSecours>(folder->NewAgent(TNodAgentTeleSecours::StaticClass()));
    ASSERT_NE(agent, nullptr);
    cnx = NodCast<TNodConnexionTCP>(root->AddChild(TNodConnexionTCP::StaticClass(), "Supervisor", true));
    ASSERT_NE(cnx, nullptr);
    cnx->SetDestIPText("192.168.40.7");
    cnx->SetDestPort(4001);
  }
  // The language and the default page outlive a test. They are reset here because one test ends in
  // English, which would otherwise carry over to the next.
  void TearDown() override {
    SetLanguage(kLangFrench);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  // The caption is escaped as the page escapes it, so one with special characters is still found.
  // Only the latest answer is searched.
  bool Has(std::string_view text) const {
    return answer.find(HtmlEscapeText(text)) != std::string::npos;
  }
  int16_t Get(std::string_view path) { return Dispatch(admin, kHttpGet, path, {}, {}); }
  // An input is named by its property's full path, encoded here to serve as a key in a form body.
  std::string Field(int32_t index) const {
    return QueryEncodeValue(agent->PropertyNode(index)->FullPath());
  }
  std::string Tab(int32_t tab) const { return agent->WebPath() + "-" + std::to_string(tab); }

  TNodAgentTeleSecours* agent = nullptr;
  TNodConnexionTCP* cnx = nullptr;
};

// The captions are single-byte text with hex escapes. Such an escape takes in every hex digit
// after it, so the literal ending in "surveill\xE9" is cut before its last e.
TEST_F(BackupPagesTest, TheConnectionTabSpeaksBothLanguages) {
  struct Case {
    uint8_t language;
    std::vector<std::string_view> captions;
  } cases[] = {
      {kLangFrench,
       {"Connexion", "Surveillance", "Silence consid\xE9r\xE9 comme une perte de connexion",
        "Agent primaire", "Secours RTC", "T\xE9l\xE9phone", "Utilisateur", "Mot de passe",
        "Adresse de destination", "Identique \xE0 la connexion surveill\xE9" "e",
        "Port de destination", "Connexion RTC seulement sur discrimination"}},
      {kLangEnglish,
       {"Connection", "Monitoring", "Silent considered as a connection loss", "Primary Agent",
        "PSTN Rescue", "Phone", "User", "Password", "Destination Address",
        "Same as the Controlled Conexion", "Destination Port",
        "PSTN connection only on discrimination"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get("/Telegestion"), 200);
    EXPECT_NE(answer.find("value=\"115\""), std::string::npos);
    ASSERT_EQ(Get(Tab(kBackupTabConnection)), 200);
    for (std::string_view caption : c.captions) EXPECT_TRUE(Has(caption)) << caption;
  }
}

TEST_F(BackupPagesTest, ThePasswordIsChangedOnlyByATokenedPostAndNeverShown) {
  // The value is read from the agent and not from a page, as no page shows it: empty before,
  // "ppp-s3cr3t" once the tokened post is through.
  ExpectOnlyTokenedPostChanges(
      Tab(kBackupTabConnection), Field(kBackupPropPSW) + "=ppp-s3cr3t&BP_12=1",
      [&] { return agent->Password(); }, std::string(), std::string("ppp-s3cr3t"));
  // This has to follow the post, when there is a password that could appear. Tab 0 is written by
  // the base class, the other by the agent itself.
  for (int32_t tab : {0, int32_t(kBackupTabConnection)}) {
    ASSERT_EQ(Get(Tab(tab)), 200);
    EXPECT_EQ(answer.find("ppp-s3cr3t"), std::string::npos) << tab;
  }
}

TEST_F(BackupPagesTest, TheFieldButtonCopiesTheWatchedConnectionsAddressAndPort) {
  // The path is only text until the agent runs, hence the two seconds after it is switched on. The
  // link is asserted because the button copies nothing without it.
  agent->PropertyNode(kBackupPropCnx)->SetText(cnx->FullPath());
  agent->SetBoolean(true);
  RunFor(2);
  ASSERT_EQ(agent->Connection(), cnx);
  // A plain GET, or a post without the token, copies nothing.
  ASSERT_EQ(Dispatch(admin, kHttpPost, Tab(kBackupTabConnection), {}, "C_00010000=1"), 200);
  // Both posts answer 200, so only the agent's state tells the refused one from the accepted one.
  EXPECT_EQ(agent->DestIPText(), "");
  ASSERT_EQ(Dispatch(admin, kHttpPost, Tab(kBackupTabConnection), {},
                     WithToken(admin, "C_00010000=1")),
            200);
  EXPECT_EQ(agent->DestIPText(), "192.168.40.7");
  EXPECT_EQ(agent->DestPort(), 4001);
}

TEST_F(BackupPagesTest, TheGroupsTabFollowsTheDiscriminationSetting) {
  ASSERT_EQ(Get(agent->WebPath()), 200);
  // Discrimination starts off. This check before the post shows that the caption found later comes
  // from the setting.
  EXPECT_FALSE(Has(Lang(133700)));
  ASSERT_EQ(Dispatch(admin, kHttpPost, Tab(kBackupTabConnection), {},
                     WithToken(admin, Field(kBackupPropROnlyOnChange) + "=1&BP_12=1")),
            200);
  ASSERT_TRUE(agent->ROnlyOnChange());
  // The page is fetched again because answer still holds the reply to the post.
  ASSERT_EQ(Get(agent->WebPath()), 200);
  EXPECT_TRUE(Has(Lang(133700)));
  ASSERT_EQ(Get(Tab(kBackupTabConnection)), 200);
  EXPECT_TRUE(Has(Lang(239200)));  // the longest call on discrimination
}

}  // namespace
