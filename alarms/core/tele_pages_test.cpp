// The telegestion pages through the HTTP dispatcher with real sessions:
// adding an agent, aborting and deleting an action and changing an agent's
// settings are done only by an installer's tokened POST; the agent page's
// tabs; the actions grid; the captions in French and English.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "alarms/core/alarm_test_fixture.h"
#include "kernel/lib/dictionary.h"
#include "tree/journal/jrnl_node.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/pages/user_alarm_parts.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

using namespace alarm_test;

// The session tree with the groups, a journal and the telegestion folder
// at the process node's levels (view 1, change 3).
class AlarmPagesTree : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    RegisterAlarmTestClasses();  // before the users: their entries' Agent
    SetJrnlLinks(&links);
    SessionFixture::SetUp();
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    folder->SetViewLevel(1);
    folder->SetEditLevel(3);
    root->AssignMissingIDs();
    RunFor(10);
  }
  void TearDown() override {
    SessionFixture::TearDown();
    SetJrnlLinks(nullptr);
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TNodJrnl* jrnl = nullptr;
  TNodFolderTelegestion* folder = nullptr;
};

class TelePagesTest : public session_test::DispatchFixture<AlarmPagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterTelePages();
    OpenSessions("Viewer", kUserLevelUser);
    SetLanguage(kLangEnglish);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  int32_t AgentCount() const {
    return folder->CountChildrenOfClass(TNodAgentTelegestion::StaticClass());
  }
  TTestAlarmAgent* AddAgent() {
    return static_cast<TTestAlarmAgent*>(folder->NewAgent(TTestAlarmAgent::StaticClass()));
  }
  bool Has(std::string_view text) const {
    return answer.find(HtmlEscapeText(text)) != std::string::npos;
  }
  bool HasHint(std::string_view text) const {
    return answer.find("title=\"" + HtmlEscapeText(text) + "\"") != std::string::npos;
  }
  int16_t Get(uint32_t id, std::string_view path) { return Dispatch(id, kHttpGet, path, {}, {}); }
};

TEST_F(TelePagesTest, OnlyAnInstallersTokenedPostAddsAnAgent) {
  ExpectOnlyTokenedPostChanges(
      "/Telegestion-2", "VODClass=" + std::to_string(kClassIdTestAgent) + "&BP_2=1",
      [&] { return AgentCount(); }, 0, 1);
  EXPECT_EQ(folder->FirstChild()->GetName().Str(), "T001");
  // The list shows it; a node path or a class that is no agent adds
  // nothing and still shows the list.
  for (std::string_view value : {":Telegestion", "12", ""}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(Dispatch(admin, kHttpPost, "/Telegestion-2", {},
                       WithToken(admin, "VODClass=" + std::string(value) + "&BP_2=1")),
              200);
    EXPECT_EQ(AgentCount(), 1);
    EXPECT_TRUE(Has("List of remote action agents")) << answer;
    EXPECT_TRUE(Has("Test agent"));
  }
}

TEST_F(TelePagesTest, FolderPageOffersTheAgentClassesOnlyToThoseWhoMayAdd) {
  ASSERT_EQ(Get(admin, "/Telegestion"), 200);
  EXPECT_NE(answer.find("name=\"VODClass\""), std::string::npos);
  EXPECT_TRUE(Has("Add an Agent"));
  ASSERT_EQ(Get(viewer, "/Telegestion"), 200);
  EXPECT_EQ(answer.find("name=\"VODClass\""), std::string::npos);
  SetLanguage(kLangFrench);
  ASSERT_EQ(Get(admin, "/Telegestion"), 200);
  EXPECT_TRUE(Has("Ajouter un agent"));
  EXPECT_TRUE(Has("Agent de test") || Has("Libell\xE9")) << answer;
}

TEST_F(TelePagesTest, AnActionIsAbortedThenDeletedOnlyByATokenedPost) {
  TTestAlarmAgent* agent = AddAgent();
  TNodUser* bob = users->GetOrCreateUser("Bob", kUserLevelUser, false);
  auto* a = QueueTeleAction(std::make_unique<TTestDelivery>(agent, bob->DiffArg(1), bob, 1));
  ASSERT_NE(a, nullptr);
  const std::string path = "/Telegestion-1?ID=" + std::to_string(a->Id);
  // Pending: the post aborts it (17, shown until it expires).
  ExpectOnlyTokenedPostApplies(
      path, "BP_1=1", [&] { return a->State() == kActionError; }, kInQuery);
  EXPECT_EQ(bob->DiffArg(1)->ResultState(), uint8_t(kComAbort));
  // Final: the post frees it.
  ExpectOnlyTokenedPostApplies(
      path, "BP_1=1", [&] { return folder->ActionCount() == 0; }, kInQuery);
  // An id of 0 frees nothing and only goes back.
  QueueTeleAction(std::make_unique<TTestDelivery>(agent, bob->DiffArg(1), bob, 1));
  ASSERT_EQ(Dispatch(admin, kHttpPost, "/Telegestion-1", "ID=0", WithToken(admin, "BP_1=1")), 200);
  EXPECT_EQ(folder->ActionCount(), 1);
}

TEST_F(TelePagesTest, AgentPageShowsItsTabsAndTakesSettingsOnlyFromATokenedPost) {
  TTestAlarmAgent* agent = AddAgent();
  agent->SetBoolean(true);
  ASSERT_EQ(Get(admin, agent->WebPath()), 200);
  for (std::string_view caption : {"Parameters", "User", "Limits", "Number of attempts",
                                   "Time between each try (s)", "Actions control links"}) {
    EXPECT_TRUE(Has(caption)) << caption;
  }
  EXPECT_FALSE(Has("Running actions"));  // no action yet
  const std::string field =
      QueryEncodeValue(agent->PropertyNode(kAgentPropMaxTenta)->FullPath()) + "=0&BP_12=1";
  ExpectOnlyTokenedPostChanges(
      agent->WebPath(), field, [&] { return agent->Delays().MaxTenta; }, 3, 1);

  TNodUser* bob = users->GetOrCreateUser("Bob", kUserLevelUser, false);
  QueueTeleAction(std::make_unique<TTestDelivery>(agent, bob->DiffArg(1), bob, 1));
  ASSERT_EQ(Get(admin, agent->WebPath()), 200);
  EXPECT_TRUE(Has("Running actions"));
  ASSERT_EQ(Get(admin, agent->WebPath() + "-2"), 200);
  EXPECT_TRUE(Has("0000000001"));
  EXPECT_TRUE(Has("Waiting for Call"));
  EXPECT_TRUE(Has("Bob"));
  EXPECT_NE(answer.find("ActionTool"), std::string::npos);
  // The viewer sees the grid without its buttons.
  ASSERT_EQ(Get(viewer, agent->WebPath() + "-2"), 200);
  EXPECT_EQ(answer.find("ActionTool"), std::string::npos);
  SetLanguage(kLangFrench);
  ASSERT_EQ(Get(admin, agent->WebPath() + "-2"), 200);
  EXPECT_TRUE(Has("Tentative"));
  EXPECT_TRUE(Has("Actions en cours"));
}

// What a user reads on the running actions: the run state in the page's
// language, the state and result as pictures with their texts as hints,
// the status without the column's caption said again, and the attempt out
// of the attempts in all.
TEST_F(TelePagesTest, TheRunningActionsSayEachThingOnceInThePagesLanguage) {
  TTestAlarmAgent* agent = AddAgent();
  agent->SetBoolean(true);
  TNodUser* bob = users->GetOrCreateUser("Bob", kUserLevelUser, false);
  NodCast<TNodAlias>(bob->DiffArg(1)->PropertyNode(1))->SetTargetPath(agent->FullPath());
  RunFor(20);  // the alias subscribes on its next pass
  auto* a = QueueTeleAction(std::make_unique<TTestDelivery>(agent, bob->DiffArg(1), bob, 1));
  ASSERT_NE(a, nullptr);
  const std::string tab = agent->WebPath() + "-2";
  auto cell = [&](std::string_view cls) {
    const size_t at = answer.find("<td class=\"" + std::string(cls) + "\"");
    if (at == std::string::npos) return std::string("(none)");
    const size_t from = answer.find('>', at) + 1;
    return answer.substr(from, answer.find("</td>", from) - from);
  };
  struct Case {
    uint8_t lang;
    const char* run;
    const char* status;
    const char* hint;
    const char* not_shown;
  };
  const Case cases[] = {
      {kLangEnglish, "Run", "Waiting for Call,  In Progress", "Waiting for Call", "Status:"},
      {kLangFrench, "En cours", "En attente d'appel,  En cours", "En attente d'appel", "Etat:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lang));
    SetLanguage(c.lang);
    ASSERT_EQ(Get(admin, tab), 200);
    EXPECT_TRUE(Has(c.run)) << answer;
    if (c.lang == kLangFrench) EXPECT_FALSE(Has("Run"));
    EXPECT_TRUE(Has(c.status));
    EXPECT_FALSE(Has(c.not_shown));
    EXPECT_TRUE(HasHint(c.hint)) << answer;
    EXPECT_EQ(cell("Attempt"), "1/3");
  }
  // The agent's picture beside the head rows.
  ASSERT_EQ(Get(admin, agent->WebPath()), 200);
  EXPECT_NE(answer.find("class=\"AgentHead\""), std::string::npos);
  EXPECT_NE(answer.find("LIB.gif-" + std::to_string(kPictTestAgentPage)), std::string::npos);
  // A failure with attempts left shows 13; its retry's wait shows no result
  // and the next attempt.
  a->Start();
  a->Fail(kComNoConnexion, {});
  ASSERT_EQ(Get(admin, tab), 200);
  EXPECT_TRUE(Has("Erreur de notification,  Trop tard !"));
  EXPECT_TRUE(HasHint("Trop tard !"));
  EXPECT_EQ(cell("Attempt"), "1/3");
  ASSERT_TRUE(a->Retry());
  ASSERT_EQ(Get(admin, tab), 200);
  EXPECT_TRUE(Has("Attente avant nouvel essai"));
  EXPECT_FALSE(Has("Attente avant nouvel essai,"));
  EXPECT_EQ(cell("Attempt"), "2/3");
  EXPECT_FALSE(HasHint("En cours"));  // no result picture
  // Past the last attempt the count stays at the attempts in all.
  a->Fail(kComNoConnexion, {});
  a->Retry();
  a->Fail(kComNoConnexion, {});
  EXPECT_FALSE(a->Retry());
  EXPECT_EQ(a->Result(), uint8_t(kComEndTenta));
  ASSERT_EQ(Get(admin, tab), 200);
  EXPECT_EQ(cell("Attempt"), "3/3");
  // The recipients tab shows Bob's action by its state picture.
  ASSERT_EQ(Get(admin, agent->WebPath() + "-1"), 200);
  EXPECT_TRUE(HasHint("Erreur de notification")) << answer;
}

// The folder's tree page: its agents, whose links open in the main frame,
// the chosen one marked; the agent classes and an "Add" button for an
// installer; an agent is added only by a tokened post, and then opens in
// the main frame.
TEST_F(TelePagesTest, TheTreePageListsTheAgentsAndAddsOneOnlyForATokenedPost) {
  TTestAlarmAgent* first = AddAgent();
  TVODRecord rec;
  MakeValueString(rec, "Astreinte <nuit>");
  first->SetProperty(kAgentPropTitle, rec);
  root->AssignMissingIDs();
  auto send = [&](uint32_t id, uint8_t method, bool token, std::string_view query = {}) {
    auto page = session_test::MakeRequest(root.get(), "/GUI/x", query, method);
    page->SessionId = id;
    page->User = id == admin ? static_cast<TNod*>(users->PrincipalUser()) : nullptr;
    page->UserLevel = id == admin ? kUserLevelAdministrator : kUserLevelUser;
    page->CanEdit = true;
    page->PostValid = method == kHttpPost;
    const std::string body = "C_00000001=" + std::to_string(kClassIdTestAgent);
    if (method == kHttpPost) page->WriteMarkup(token ? WithToken(id, body) : body);
    ClearScriptSlots();
    const std::string address = WriteNodeTreePage(*folder, *page);
    answer.assign(page->View());
    // The trees' items are in the page's load script.
    if (const TBuffer* onload = ScriptSlot(1)) answer += std::string(onload->View());
    ClearScriptSlots();
    page->FreeControls();
    return address;
  };
  struct Case {
    uint8_t lang;
    const char* agents;
    const char* add;
  };
  const Case cases[] = {
      {kLangEnglish, "Remote action agent", "Add an Agent"},
      {kLangFrench, "Agent d'action \xE0 distance", "Ajouter un agent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lang));
    SetLanguage(c.lang);
    EXPECT_EQ(send(admin, kHttpGet, false), "");
    EXPECT_TRUE(Has(c.agents)) << answer;
    EXPECT_TRUE(Has(c.add));
    EXPECT_NE(answer.find("WMain"), std::string::npos) << answer;
    EXPECT_NE(answer.find(JSEscape(HtmlEscapeText("Astreinte <nuit>"), false)), std::string::npos);
    EXPECT_EQ(answer.find("Astreinte <nuit>"), std::string::npos);
    EXPECT_NE(answer.find("id=\"AgentAdd\""), std::string::npos);
  }
  SetLanguage(kLangEnglish);
  // The viewer sees the agents, not the classes.
  send(viewer, kHttpGet, false);
  EXPECT_TRUE(Has("Remote action agent"));
  EXPECT_FALSE(Has("Add an Agent"));
  // The agent named by ITEM is chosen and stays in the main frame.
  EXPECT_EQ(send(admin, kHttpGet, false, "ITEM=" + QueryEncodeValue(first->FullPath())), "#");
  // Only an installer's tokened post adds.
  EXPECT_EQ(send(admin, kHttpPost, false), "");
  EXPECT_EQ(send(viewer, kHttpPost, true), "");
  EXPECT_EQ(AgentCount(), 1);
  const std::string address = send(admin, kHttpPost, true);
  ASSERT_EQ(AgentCount(), 2);
  EXPECT_NE(address.find("/Telegestion/T002"), std::string::npos) << address;
}

TEST_F(TelePagesTest, TheUsersAgentSelectListsTheAlarmAgentsWithTheBoundOneChosen) {
  TTestAlarmAgent* one = AddAgent();
  TTestAlarmAgent* two = AddAgent();
  TNodUser* bob = users->GetOrCreateUser("Bob", kUserLevelUser, false);
  TNod* prop = bob->DiffArg(1)->PropertyNode(1);
  ASSERT_NE(prop, nullptr);
  NodCast<TNodAlias>(prop)->SetTargetPath(two->FullPath());
  ASSERT_NE(UserAlarmParts(), nullptr);
  THTMLBuffer page;
  EXPECT_TRUE(UserAlarmParts()->WriteAgentSelect(page, *prop, true));  // takes a parameter
  const std::string text(page.View());
  EXPECT_NE(text.find(HtmlAttrEscapeRaw(one->FullPath()) + "\">"), std::string::npos) << text;
  EXPECT_NE(text.find(HtmlAttrEscapeRaw(two->FullPath()) + "\" selected"), std::string::npos);
}

}  // namespace
