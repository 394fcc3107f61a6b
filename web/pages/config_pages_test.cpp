// The configuration page through the HTTP dispatcher with real sessions:
// it lists the store's keys and entries without secrets, and changes it only
// from a POST with the token by a user reaching the node's edit level.
#include "web/pages/config_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/system/config_node.h"
#include "tree/system/system_test_fixture.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_hooks.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/server/login.h"
#include "web/server/web_session.h"

namespace {

class ConfigPagesTest : public system_test::SystemFixture {
 protected:
  void SetUp() override {
    RegisterTypedPropertyClasses();
    RegisterVariableClasses();
    RegisterUserClasses();
    RegisterSessionClasses();
    UserHooks() = {};
    LoginThrottle().Reset();
    SystemFixture::SetUp();
    InstallNodePageRegistry();
    RegisterConfigPages();
    config = ConfigNode();
    ASSERT_NE(config, nullptr);
    config->SetEditLevel(4);
    sessions = SessionFolder();
    TNodFolderUser* users = TNodFolderUser::Instance();
    ASSERT_NE(sessions, nullptr);
    ASSERT_NE(users, nullptr);
    admin = sessions->CreateSession(users->PrincipalUser())->Id();
    viewer = sessions->CreateSession(users->GetOrCreateUser("Viewer", 3, false))->Id();
    hard->SetIniText("SYSTEM.LABEL=North<b>\rUSER.:System.MailPSWD=hunter2\rUSER.:Gone.Value=7\r");
  }
  void TearDown() override {
    RegisterNodePage(TNodConfig::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SystemFixture::TearDown();
    UserHooks() = {};
    LoginThrottle().Reset();
  }
  void BuildBeforeStart() override {
    if (TNodFolderUser::Instance() == nullptr)
      root->AddChild(TNodFolderUser::StaticClass(), "Users", false);
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view body, int32_t tab = 0,
               std::string_view query = {}) {
    auto page = std::make_unique<THTMLBuffer>();
    page->RequestPath = "/" + system->GetName().Str() + "/" + config->GetName().Str() +
                        (tab != 0 ? "-" + std::to_string(tab) : std::string());
    page->QueryText = NormalizeQueryText(query);
    page->Method = method;
    page->ServedRoot = root.get();
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    const int16_t status = HttpDispatch(*page, context).Status;
    answer = std::string(page->View());
    return status;
  }
  std::string WithToken(uint32_t id, std::string body) {
    return body + "&" + std::string(kSessionTokenKey) + "=" + sessions->SessionToken(id);
  }

  TNodConfig* config = nullptr;
  TNodSessionFolder* sessions = nullptr;
  uint32_t admin = 0;
  uint32_t viewer = 0;
  std::string answer;
};

TEST_F(ConfigPagesTest, ShowsKeysAndEntriesEscapedWithoutSecrets) {
  EXPECT_EQ(Send(admin, kHttpGet, {}), 200);
  EXPECT_NE(answer.find("IDENTITY"), std::string::npos) << answer;
  EXPECT_NE(answer.find("North&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(answer.find("North<b>"), std::string::npos);
  EXPECT_NE(answer.find(":Gone.Value"), std::string::npos);
  EXPECT_EQ(answer.find("hunter2"), std::string::npos);
}

TEST_F(ConfigPagesTest, ChangesNeedPostTokenAndLevel) {
  const std::string body = "CfgEdit=1&S_On1=1&S_Val1=South&U_Path2=:New.Path&U_Val2=5";
  Send(admin, kHttpPost, body);
  Send(viewer, kHttpPost, WithToken(viewer, body));
  Send(admin, kHttpGet, WithToken(admin, body));
  EXPECT_NE(hard->IniText().find("North"), std::string::npos);
  EXPECT_EQ(hard->IniText().find(":New.Path"), std::string::npos);

  Send(admin, kHttpPost, WithToken(admin, body));
  EXPECT_NE(hard->IniText().find("South"), std::string::npos) << hard->IniText();
  EXPECT_NE(hard->IniText().find(":New.Path=5"), std::string::npos);
  // A secret path is not written from the page.
  Send(admin, kHttpPost, WithToken(admin, "CfgEdit=1&U_Path0=:System.MailPSWD&U_Val0=x"));
  EXPECT_NE(hard->IniText().find("hunter2"), std::string::npos);

  Send(viewer, kHttpPost, WithToken(viewer, "KILL=:Gone.Value"));
  EXPECT_NE(hard->IniText().find(":Gone.Value"), std::string::npos);
  // The delete button posts the whole form, the entry's own row included.
  Send(admin, kHttpPost,
       WithToken(admin, "CfgEdit=1&S_On1=1&S_Val1=South&U_Path0=:Gone.Value&U_Val0=7&KILL=:Gone.Value"));
  EXPECT_EQ(hard->IniText().find(":Gone.Value"), std::string::npos) << hard->IniText();
}

TEST_F(ConfigPagesTest, UserEntriesArePagedFiveAtATimeWithARowForANewOne) {
  std::string ini;
  for (int i = 1; i <= 7; ++i) ini += "USER.:Entry" + std::to_string(i) + ".Value=" + std::to_string(i) + "\r";
  hard->SetIniText(ini);
  Send(admin, kHttpGet, {});
  for (int i = 1; i <= 5; ++i)
    EXPECT_NE(answer.find(":Entry" + std::to_string(i) + ".Value"), std::string::npos) << i;
  EXPECT_EQ(answer.find(":Entry6.Value"), std::string::npos);
  EXPECT_EQ(answer.find("name=\"U_Path7\""), std::string::npos);
  // The second page: the last two and the empty row for a new entry.
  Send(admin, kHttpGet, {}, 0, "PAGE=1");
  EXPECT_EQ(answer.find(":Entry5.Value"), std::string::npos);
  EXPECT_NE(answer.find(":Entry7.Value"), std::string::npos);
  EXPECT_NE(answer.find("name=\"U_Path7\" value=\"\""), std::string::npos);
  // Posting the second page's form writes the new entry.
  Send(admin, kHttpPost, WithToken(admin, "CfgEdit=1&U_Path7=:Entry8.Value&U_Val7=8"), 0, "PAGE=1");
  EXPECT_NE(hard->IniText().find(":Entry8.Value=8"), std::string::npos);
  EXPECT_NE(hard->IniText().find(":Entry1.Value=1"), std::string::npos);
}

TEST_F(ConfigPagesTest, DeletingThePreferencesNeedsTheTokenAndTheLevel) {
  Send(admin, kHttpPost, "ValConf=27");
  Send(viewer, kHttpPost, WithToken(viewer, "ValConf=27"));
  Send(admin, kHttpGet, {}, 0, "ValConf=27");
  EXPECT_NE(hard->IniText().find(":Gone.Value"), std::string::npos);
  Send(admin, kHttpPost, WithToken(admin, "ValConf=27"));
  EXPECT_EQ(hard->IniText().find("USER."), std::string::npos) << hard->IniText();
  EXPECT_NE(hard->IniText().find("SYSTEM.LABEL"), std::string::npos);
}

TEST_F(ConfigPagesTest, TabsShowTheirOwnPartOnly) {
  Send(admin, kHttpGet, {}, 4);
  EXPECT_NE(answer.find("ValConf"), std::string::npos);
  EXPECT_EQ(answer.find("IDENTITY"), std::string::npos);
  Send(admin, kHttpGet, {}, 20);
  EXPECT_EQ(answer.find("IDENTITY"), std::string::npos);
  EXPECT_EQ(answer.find("ValConf"), std::string::npos);
  // The viewer gets neither the preference buttons nor the upload form.
  Send(viewer, kHttpGet, {}, 0);
  EXPECT_EQ(answer.find("ValConf"), std::string::npos);
  EXPECT_NE(answer.find("IDENTITY"), std::string::npos);
}

}  // namespace
