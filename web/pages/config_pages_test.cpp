// The configuration page through the HTTP dispatcher with real sessions:
// it lists the store's keys and entries without secrets, and changes it only
// from a POST with the token by a user reaching the node's edit level.
#include "web/pages/config_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/id_texts.h"
#include "tree/system/config_node.h"
#include "tree/system/system_test_fixture.h"
#include "tree/users/user_folder.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

class ConfigPagesTest : public session_test::DispatchFixture<system_test::SystemFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterConfigPages();
    config = ConfigNode();
    ASSERT_NE(config, nullptr);
    config->SetEditLevel(4);
    OpenSessions("Viewer", 3);
    hard->SetIniText("SYSTEM.LABEL=North<b>\rUSER.:System.MailPSWD=hunter2\rUSER.:Gone.Value=7\r");
  }
  void TearDown() override {
    RegisterNodePage(TNodConfig::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  void BuildBeforeStart() override {
    if (TNodFolderUser::Instance() == nullptr)
      root->AddChild(TNodFolderUser::StaticClass(), "Users", false);
  }
  std::string Path(int32_t tab = 0) const {
    return "/" + system->GetName().Str() + "/" + config->GetName().Str() +
           (tab != 0 ? "-" + std::to_string(tab) : std::string());
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view body, int32_t tab = 0,
               std::string_view query = {}) {
    return Dispatch(id, method, Path(tab), query, body);
  }
  bool IniHas(std::string_view text) const {
    return hard->IniText().find(text) != std::string::npos;
  }

  TNodConfig* config = nullptr;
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
  // The new label and the new entry are written together or not at all.
  ExpectOnlyTokenedPostApplies(Path(), body, [&] {
    EXPECT_EQ(IniHas("North"), !IniHas(":New.Path")) << hard->IniText();
    return IniHas(":New.Path");
  });
  EXPECT_NE(hard->IniText().find("South"), std::string::npos) << hard->IniText();
  EXPECT_NE(hard->IniText().find(":New.Path=5"), std::string::npos);
  // A secret path is not written from the page.
  Send(admin, kHttpPost, WithToken(admin, "CfgEdit=1&U_Path0=:System.MailPSWD&U_Val0=x"));
  EXPECT_NE(hard->IniText().find("hunter2"), std::string::npos);

  Send(viewer, kHttpPost, WithToken(viewer, "KILL=:Gone.Value"));
  EXPECT_NE(hard->IniText().find(":Gone.Value"), std::string::npos);
  // The delete button posts the whole form, the entry's own row included.
  ExpectOnlyTokenedPostApplies(
      Path(), "CfgEdit=1&S_On1=1&S_Val1=South&U_Path0=:Gone.Value&U_Val0=7&KILL=:Gone.Value",
      [&] { return !IniHas(":Gone.Value"); });
}

// After the OK button, where the last flush stands: "Busy" (the page looks
// again in 3 s) until the disk holds the file, then "Ok".
TEST_F(ConfigPagesTest, AFlushShowsItsSavingStateUntilTheDiskHoldsIt) {
  const struct {
    TComResult State;
    bool Refresh;
  } cases[] = {{kComBusy, true}, {kComErrorMedia, false}, {kComOk, false}};
  for (const auto& c : cases) {
    hard->ini_state = c.State;
    const int flushes = hard->flushes;
    ASSERT_EQ(Send(admin, kHttpPost, WithToken(admin, "CfgEdit=1&S_On1=1&S_Val1=South")), 200);
    EXPECT_EQ(hard->flushes, flushes + 1);
    const std::string state = "(" + std::string(ComStatusText(int(c.State))) + ")";
    const size_t ok = answer.find("value=\"OK\"");
    ASSERT_NE(ok, std::string::npos) << answer;
    EXPECT_NE(answer.find(HtmlEscapeText(state), ok), std::string::npos)
        << state << answer.substr(ok, 300);
    EXPECT_EQ(answer.find("HTTP-EQUIV=\"Refresh\" CONTENT=\"3;") != std::string::npos, c.Refresh)
        << state;
  }
  // Who may not change the settings sees no state.
  hard->ini_state = kComBusy;
  ASSERT_EQ(Send(viewer, kHttpGet, {}), 200);
  EXPECT_EQ(answer.find(HtmlEscapeText("(" + std::string(ComStatusText(int(kComBusy))) + ")")),
            std::string::npos);
}

TEST_F(ConfigPagesTest, UserEntriesArePagedFiveAtATimeWithARowForANewOne) {
  std::string ini;
  for (int i = 1; i <= 7; ++i)
    ini += "USER.:Entry" + std::to_string(i) + ".Value=" + std::to_string(i) + "\r";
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
  ExpectOnlyTokenedPostApplies(Path(), "ValConf=27", [&] { return !IniHas(":Gone.Value"); });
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
