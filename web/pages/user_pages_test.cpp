// The users' pages served through the HTTP dispatcher with real sessions:
// an administrator makes a user and sets its level and password, the new
// user logs in with them and sees what its level lets it see; changes
// without the session's token, or beyond the viewer's level, are refused;
// copies are of users only; no password or hash ever reaches a page.
#include "web/pages/user_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/class_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/core/service_guard.h"
#include "tree/users/user_test_doubles.h"
#include "tree/values/typed_props.h"
#include "web/pages/journal_pages.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/pages/user_alarm_parts.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"
#include "web/pages/journal_test_links.h"

namespace {

// The alarm layer's parts: an agent drop-down named by the agent's path,
// for an agent that takes a parameter; tab 3 marked.
class TFakeUserAlarmParts : public TUserAlarmParts {
 public:
  void WriteActionsTab(THTMLBuffer& page, TNodUser&, bool) override {
    page.WriteMarkup("[actions]");
  }
  bool WriteAgentSelect(THTMLBuffer& page, TNod& agent, bool) override {
    page.WriteMarkup("<select name=\"" + HtmlEscapeText(agent.FullPath()) + "\"></select>");
    return true;
  }
};

class UserPagesTest : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    command_status = 200;  // every command is answered with a page
    InstallNodePageRegistry();
    RegisterUserPages();
    secret = root->AddChild(TNodFolder::StaticClass(), "Secret", true);
    open = root->AddChild(TNodFolder::StaticClass(), "Open", true);
    secret->SetViewLevel(3);
    open->SetViewLevel(2);
    // A viewer below the users' edit level.
    OpenSessions(NewUser("Viewer", kUserLevelUser, "pw0"));
  }
  void TearDown() override {
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  int16_t Send(uint32_t id, std::string_view path, uint8_t method, std::string_view query,
               std::string_view body) {
    return Dispatch(id, method, path, query, body);
  }
  int16_t Get(uint32_t id, std::string_view path, std::string_view query = {}) {
    return Send(id, path, kHttpGet, query, {});
  }
  int16_t Post(uint32_t id, std::string_view path, std::string_view body, bool token = true,
               std::string_view query = {}) {
    return Send(id, path, kHttpPost, query, token ? WithToken(id, body) : std::string(body));
  }
  static std::string Field(TNod* user, int32_t prop) {
    return QueryEncodeValue(user->PropertyNode(prop)->FullPath());
  }
  int32_t UserCount() const { return users->CountChildrenOfClass(TNodUser::StaticClass()); }
  bool Served(std::string_view marker) const { return answer.find(marker) != std::string::npos; }
  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }

  TNod* secret = nullptr;
  TNod* open = nullptr;
};

TEST_F(UserPagesTest, AdministratorMakesAUserWhoseLevelGovernsWhatItSees) {
  const int32_t before = UserCount();
  ASSERT_EQ(Post(admin, "/User", "BP_13=1"), 200);
  ASSERT_EQ(UserCount(), before + 1);
  TNodUser* made = NodCast<TNodUser>(users->LastChildOfClass(TNodUser::StaticClass()));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(answer.find(made->WebPath()), std::string::npos);  // sent to its page
  // Its page posts what was typed by its "Valider" button.
  ASSERT_EQ(Get(admin, made->WebPath()), 200);
  EXPECT_NE(answer.find("BP_12"), std::string::npos) << answer;

  const std::string body = FieldKey(1, 1) + "=Bob&" + Field(made, kUserPropPSW) + "=s3cret&" +
                           Field(made, kUserPropKind) + "=2&" + QueryEncodeValue(made->FullPath()) +
                           "=1&BP_12=1";
  ASSERT_EQ(Post(admin, made->WebPath(), body), 200);
  EXPECT_EQ(made->Identity(), "Bob");
  EXPECT_EQ(made->Kind(), kUserLevelUser);
  EXPECT_TRUE(made->CheckPassword("s3cret"));
  EXPECT_TRUE(made->Enabled());
  EXPECT_EQ(users->Authenticate("Bob", "s3cret"), made);

  // Bob's own session: the level-2 node is served, the level-3 one asks
  // for a log-in.
  const uint32_t bob = folder->CreateSession(made)->Id();
  ASSERT_EQ(Get(bob, "/Open"), 200);
  const std::string open_page = answer;
  ASSERT_EQ(Get(bob, "/Secret"), 200);
  EXPECT_NE(answer.find("LINK=%2FSecret"), std::string::npos) << answer;  // the log-in
  EXPECT_EQ(open_page.find("LINK="), std::string::npos);
  ASSERT_EQ(Get(admin, "/Secret"), 200);
  EXPECT_EQ(answer.find("LINK="), std::string::npos);
}

TEST_F(UserPagesTest, ChangesNeedTheTokenAndStayWithinTheViewersLevel) {
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "pw1");
  TNodUser* carl = NewUser("Carl", kUserLevelUser, "pw2");
  bob->SetViewLevel(0);  // his own page is visible to him
  const int32_t before = UserCount();
  // A new user, a changed level: only the administrator's tokened post.
  ExpectOnlyTokenedPostApplies("/User", "BP_13=1", [&] {
    EXPECT_LE(UserCount(), before + 1);
    return UserCount() == before + 1;
  });
  ExpectOnlyTokenedPostChanges(carl->WebPath(), Field(carl, kUserPropKind) + "=4",
                               [&] { return carl->Kind(); }, kUserLevelUser, uint8_t(4));

  // A level-2 viewer on his own page: levels 1 and 2 offered, his level
  // and groups untouched, and the principal account never deleted.
  const uint32_t s = folder->CreateSession(bob)->Id();
  TAttribSet initial;
  bob->GetViewGroups(initial);
  const std::string view_before = AttribSetText(initial, 1000, false);
  ASSERT_EQ(Get(s, bob->WebPath()), 200);
  ASSERT_TRUE(Served("&quot;Bob&quot;")) << answer;
  {
    EXPECT_EQ(answer.find("value=\"3\""), std::string::npos);
    ASSERT_EQ(Post(s, bob->WebPath(),
                   Field(bob, kUserPropKind) + "=4&" + Field(bob, kUserPropGroupView) + "=0-999;"),
              200);
    EXPECT_EQ(bob->Kind(), kUserLevelUser);
    TAttribSet view;
    bob->GetViewGroups(view);
    EXPECT_EQ(AttribSetText(view, 1000, false), view_before);
  }
  ASSERT_EQ(Post(s, Admin()->WebPath(), "BP_15=1"), 200);
  root->RunTasks();
  EXPECT_EQ(users->PrincipalUser(), Admin());

  // The administrator, with the token, deletes Carl from the list; a
  // GET naming him deletes nothing. (Users are named "U" and a number.)
  const std::string carl_name = carl->GetName().Str();
  ASSERT_NE(users->ChildByName(carl_name), nullptr);
  ExpectOnlyTokenedPostApplies("/User", "KILL=" + QueryEncodeValue(carl->FullPath()), [&] {
    root->RunTasks();
    return users->ChildByName(carl_name) == nullptr;
  }, kInQuery);
  EXPECT_EQ(UserCount(), before);  // the one made above, Carl gone
}

TEST_F(UserPagesTest, DuplicateCopiesOnlyOrdinaryUsersAndOnlyByTokenedPost) {
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "pw1");
  root->AssignMissingIDs();
  ASSERT_NE(bob->NodId(), 0);
  const int32_t before = UserCount();
  const std::string bob_id = "ID=" + std::to_string(bob->NodId());
  // The list's duplicate button posts its script whole.
  ASSERT_EQ(Get(admin, "/User"), 200);
  EXPECT_TRUE(Served("f.submit();\"")) << answer;
  // Another node's id (the principal account, the open folder): nothing.
  for (TNod* other : {static_cast<TNod*>(Admin()), open}) {
    ASSERT_EQ(Post(admin, bob->WebPath() + "-9", "", true, "ID=" + std::to_string(other->NodId())),
              200);
    EXPECT_EQ(UserCount(), before);
  }
  // Neither by a plain link nor by a post without the token or below the
  // level.
  ExpectOnlyTokenedPostApplies(bob->WebPath() + "-9", bob_id, [&] {
    EXPECT_LE(UserCount(), before + 1);
    return UserCount() == before + 1;
  }, kInQuery);
}

TEST_F(UserPagesTest, NoPasswordOrHashReachesAPageOrAnExport) {
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "Pa55word");
  ASSERT_EQ(Get(admin, bob->WebPath()), 200);
  EXPECT_EQ(answer.find("Pa55word"), std::string::npos);
  EXPECT_NE(answer.find("type=\"password\""), std::string::npos);
  EXPECT_NE(answer.find("new-password"), std::string::npos);
  EXPECT_EQ(answer.find("PBKDF2"), std::string::npos);
  EXPECT_EQ(answer.find("pbkdf2"), std::string::npos);
  // An empty password field keeps the password.
  ASSERT_EQ(Post(admin, bob->WebPath(), Field(bob, kUserPropPSW) + "="), 200);
  EXPECT_TRUE(bob->CheckPassword("Pa55word"));

  // The CSV export: header, one line per account; the anonymous account
  // under the text of level 0.
  ASSERT_EQ(Post(admin, "/User", "BP_2=1"), 200);
  EXPECT_NE(download.find(".csv"), std::string::npos);
  EXPECT_EQ(answer.find("Pa55word"), std::string::npos);
  int lines = 0;
  for (char c : answer) lines += c == '\r';
  EXPECT_EQ(lines, 1 + UserCount());
  EXPECT_NE(answer.find("\r" + std::string(GetLangText(UserLevelTextId(0))) + ";"),
            std::string::npos)
      << answer;
}

TEST_F(UserPagesTest, ARefusedIdentityKeepsTheOldOneAndIsShown) {
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "pw1");
  NewUser("Carl", kUserLevelUser, "pw2");
  ASSERT_EQ(Post(admin, bob->WebPath(), FieldKey(1, 1) + "=carl"), 200);
  EXPECT_EQ(bob->Identity(), "Bob");
  EXPECT_NE(answer.find("&quot;carl&quot;"), std::string::npos);
}

TEST_F(UserPagesTest, BroadcastTabClearsAnArgumentOnlyWithTheToken) {
  // Arguments bound to an agent (here a text standing for one).
  TFakeUserAgents agents(TNodPropStr63::StaticClass());
  TServiceGuard<TUserAgents> guard(SetUserAgents, UserAgents, &agents);
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "pw1");
  TNodPropUserDiffArg* diff = bob->DiffArg(1);
  ASSERT_NE(diff, nullptr);
  diff->SetResult(3, "busy");
  // No agent: no outcome and nothing to clear.
  ASSERT_EQ(Get(admin, bob->WebPath() + "-1"), 200);
  EXPECT_FALSE(Served("name=\"" + FieldKey(1, 2) + "\""));
  diff->PropertyNode(1)->SetText("Mailer");
  diff->SetResult(3, "busy");
  ASSERT_EQ(Get(admin, bob->WebPath() + "-1"), 200);
  EXPECT_TRUE(Served("name=\"" + FieldKey(1, 2) + "\""));
  ExpectOnlyTokenedPostChanges(
      bob->WebPath() + "-1", FieldKey(1, 2) + "=x&" + QueryEncodeValue(diff->FullPath()) + "=0612",
      [&] { return diff->ResultState(); }, uint8_t(3), uint8_t(1));
  EXPECT_EQ(diff->AsText(), "0612");
}

TEST_F(UserPagesTest, BroadcastTabShowsTheAgentsAndTheLastOutcome) {
  TFakeUserAgents agents(TNodPropStr63::StaticClass());
  TServiceGuard<TUserAgents> guard(SetUserAgents, UserAgents, &agents);
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "pw1");
  bob->PropertyNode(kUserPropDiffCount)->SetText("2");
  TNodPropUserDiffArg* one = bob->DiffArg(1);
  TNodPropUserDiffArg* two = bob->DiffArg(2);
  ASSERT_NE(two, nullptr);
  TNod* agent = one->PropertyNode(1);
  TNod* param = one->PropertyNode(2);
  agent->SetText("Mailer");
  Advance(5000);
  one->SetResult(13, "no answer");
  const std::string when = FormatSecs(one->ResultTime(), 2);
  two->SetResult(5, "engaged");  // no agent: not shown
  const std::string tab = bob->WebPath() + "-1";
  ASSERT_EQ(Get(admin, tab), 200);
  // Page texts keep their blanks as non-breaking spaces.
  std::string outcome = "Time-Out, no answer (" + when + ")";
  for (size_t at; (at = outcome.find(' ')) != std::string::npos;) outcome.replace(at, 1, "&nbsp;");
  EXPECT_TRUE(Served(outcome)) << answer;
  EXPECT_TRUE(Served("name=\"" + FieldKey(1, 2) + "\""));
  EXPECT_FALSE(Served("name=\"" + FieldKey(2, 2) + "\""));
  EXPECT_FALSE(Served("engaged"));
  EXPECT_TRUE(Served("<select name=\"" + HtmlEscapeText(agent->FullPath()) + "\""));
  EXPECT_TRUE(Served("background-color:" + PaletteColorText(24)));
  // The agents' writer tells that the agent takes a parameter.
  {
    TFakeUserAlarmParts parts;
    TServiceGuard<TUserAlarmParts> guard(SetUserAlarmParts, UserAlarmParts, &parts);
    ASSERT_EQ(Get(admin, tab), 200);
  }
  EXPECT_TRUE(Served("name=\"" + HtmlEscapeText(param->FullPath()) + "\"")) << answer;
  // Param and agent are taken from a tokened post; "---" unbinds the
  // agent, which forgets the outcome.
  ASSERT_EQ(Post(admin, tab, QueryEncodeValue(param->FullPath()) + "=7"), 200);
  EXPECT_EQ(param->AsText(), "7");
  ExpectOnlyTokenedPostChanges(tab, QueryEncodeValue(agent->FullPath()) + "=",
                               [&] { return agent->AsText(); }, "Mailer", "");
  EXPECT_EQ(one->ResultState(), 1);
  EXPECT_FALSE(Served("Time-Out"));
}

// The user page's tabs over a tree with the attribute groups and a journal.
class UserTabsTest : public UserPagesTest {
 protected:
  void SetUp() override {
    UserPagesTest::SetUp();
    RegisterTreeGroupsClasses();
    SetJrnlLinks(&links);
    RegisterJournalPages();
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    root->AssignMissingIDs();
    RunFor(10);
    bob = NewUser("Bob", kUserLevelUser, "pw1");
    bob->SetViewLevel(0);
    bob_s = folder->CreateSession(bob)->Id();
  }
  void TearDown() override {
    UserPagesTest::TearDown();
    SetJrnlLinks(nullptr);
  }
  std::string SetText(TNod* user, int32_t prop) {
    TAttribSet set;
    NodCast<TNodPropAttribSet>(user->PropertyNode(prop))->GetSet(set);
    return AttribSetText(set, 1000, false);
  }
  int32_t AddEvent(std::string_view status, int32_t group) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    JrnlSetInclude(ev.Groups, group, true);
    jrnl->AddEvent(source, ev);
    RunFor(10);  // events wait for the journal's first run
    return jrnl->LastId();
  }
  std::string TreePage(uint32_t id, std::string_view query, std::string& address) {
    auto page = Request("/User", query);
    EXPECT_TRUE(page->AttachSession(id));
    address = WriteNodeTreePage(*users, *page);
    std::string text(page->View());
    if (TBuffer* slot = ScriptSlot(1)) text += slot->View();
    page->FreeControls();
    return text;
  }

  journal_test::TUserGroupJrnlLinks links{20};  // twenty groups
  TNodJrnl* jrnl = nullptr;
  TNod* source = nullptr;
  TNodUser* bob = nullptr;
  uint32_t bob_s = 0;
};

TEST_F(UserTabsTest, GroupMatrixKeepsCommandGroupsAPartOfViewGroups) {
  const std::string page5 = bob->WebPath() + "-5";
  ASSERT_EQ(Get(admin, page5), 200);
  EXPECT_TRUE(Served("name=\"" + FieldKey(3, 0) + "\"")) << answer;
  const std::string view_before = SetText(bob, kUserPropGroupView);
  // Group 3: A's box off, B's box on; confirmed with button 12.
  const std::string pair = FieldKey(3, 0) + "=0&" + FieldKey(3, 0) + "=1";
  // Unconfirmed: nothing; confirmed, only by the administrator's tokened
  // post, not from Bob himself.
  ASSERT_EQ(Post(admin, page5, pair), 200);
  EXPECT_EQ(SetText(bob, kUserPropGroupView), view_before);
  EXPECT_EQ(SetText(bob, kUserPropGroupCmd), "0;");
  ExpectOnlyTokenedPostApplies(admin, bob_s, page5, pair + "&BP_12=1", [&] {
    const bool stored = SetText(bob, kUserPropGroupCmd) == "0;3;";
    if (!stored) {
      EXPECT_EQ(SetText(bob, kUserPropGroupView), view_before);
      EXPECT_EQ(SetText(bob, kUserPropGroupCmd), "0;");
    }
    return stored;
  });
  EXPECT_EQ(SetText(bob, kUserPropGroupView), "0;3;");
  // Unselect all of A keeps B's groups; unselect all of B empties it.
  ASSERT_EQ(Post(admin, page5, "BP_2=1"), 200);
  EXPECT_EQ(SetText(bob, kUserPropGroupView), "0;3;");
  ASSERT_EQ(Post(admin, page5, "BP_4=1"), 200);
  EXPECT_EQ(SetText(bob, kUserPropGroupCmd), "");
  // The log groups (tab 6) are GroupJrnl and GroupDiff.
  ASSERT_EQ(
      Post(admin, bob->WebPath() + "-6", FieldKey(7, 0) + "=1&" + FieldKey(7, 0) + "=1&BP_12=1"),
      200);
  EXPECT_EQ(SetText(bob, kUserPropGroupJrnl), "0;7;");
  EXPECT_EQ(SetText(bob, kUserPropGroupDiff), "0;7;");
}

TEST_F(UserTabsTest, AnInstallerChangesNeitherHisOwnLevelNorHisOwnGroups) {
  TNodUser* cleo = NewUser("Cleo", kUserLevelInstaller, "pw");
  cleo->SetViewLevel(0);
  cleo->SetEditLevel(kUserLevelInstaller);  // he may edit his own account
  for (int32_t prop : {kUserPropKind, kUserPropGroupView, kUserPropGroupCmd})
    cleo->PropertyNode(prop)->SetEditLevel(kUserLevelInstaller);
  const uint32_t s = folder->CreateSession(cleo)->Id();
  const std::string view = SetText(cleo, kUserPropGroupView);
  // By the fields named by path, and by the matrix.
  ASSERT_EQ(Post(s, cleo->WebPath(),
                 Field(cleo, kUserPropKind) + "=4&" + Field(cleo, kUserPropGroupView) + "=0-19;"),
            200);
  ASSERT_EQ(Post(s, cleo->WebPath() + "-5", FieldKey(5, 0) + "=1&" + FieldKey(5, 0) + "=1&BP_12=1"),
            200);
  ASSERT_EQ(Post(s, cleo->WebPath() + "-5", "BP_3=1"), 200);
  // His mail he may change.
  ASSERT_EQ(Post(s, cleo->WebPath(), Field(cleo, kUserPropMail) + "=c@x.org"), 200);
  EXPECT_EQ(cleo->Mail(), "c@x.org");
  // Query parameters of a tokened post, to his page or to the list, change
  // neither his rights nor the administrator's account.
  ASSERT_EQ(Post(s, cleo->WebPath(), "Q=1", true, "Kind=4&GroupView=0-19;"), 200);
  users->SetEditLevel(kUserLevelInstaller);
  ASSERT_EQ(Post(s, "/User", "Q=1", true,
                 Field(cleo, kUserPropKind) + "=4&" + Field(Admin(), kUserPropMail) + "=c@x.org"),
            200);
  EXPECT_EQ(cleo->Kind(), kUserLevelInstaller);
  EXPECT_EQ(SetText(cleo, kUserPropGroupView), view);
  EXPECT_EQ(SetText(cleo, kUserPropGroupCmd), "0;");
  EXPECT_NE(Admin()->Mail(), "c@x.org");
}

TEST_F(UserTabsTest, PreferencesTabTakesTheWebSettingsAndTheBroadcastMode) {
  ASSERT_EQ(Get(admin, bob->WebPath()), 200);
  EXPECT_TRUE(Served("name=\"" + HtmlEscapeText(bob->PropertyNode(kUserPropURLPref)->FullPath())))
      << answer;
  EXPECT_FALSE(Served(bob->PropertyNode(kUserPropExpert)->FullPath()));  // level 4 users only
  const std::string body = Field(bob, kUserPropURLPref) + "=%2FSYN&" +
                           Field(bob, kUserPropTruncJrnl) + "=1&" + Field(bob, kUserPropDiffType) +
                           "=2";
  // Bob on his own page may not edit it.
  ExpectOnlyTokenedPostChanges(admin, bob_s, bob->WebPath(), body,
                               [&] { return bob->StartURL(); }, "/", "/SYN");
  EXPECT_TRUE(bob->TruncJrnl());
  EXPECT_EQ(bob->DiffType(), 2);
  // DiffType 2 hides the events-handled-without-broadcast switch.
  EXPECT_FALSE(Served(bob->PropertyNode(kUserPropAckNoDiff)->FullPath()));
}

TEST_F(UserTabsTest, TabsFollowTheAccountKind) {
  ASSERT_EQ(Get(admin, bob->WebPath()), 200);
  for (int arg : {1, 2, 3, 4, 5, 6})
    EXPECT_TRUE(Served(bob->WebPath() + "-" + std::to_string(arg))) << arg;
  EXPECT_FALSE(Served(bob->WebPath() + "-8"));
  // No planning tab but for DiffType 1.
  bob->PropertyNode(kUserPropDiffType)->SetText("2");
  ASSERT_EQ(Get(admin, bob->WebPath() + "-2"), 200);
  EXPECT_FALSE(Served(bob->WebPath() + "-2"));

  // The anonymous account: tab 5 for any argument below 4, no identity,
  // password or mail rows.
  TNodUser* anonymous = users->AnonymousUser();
  ASSERT_NE(anonymous, nullptr);
  ASSERT_EQ(Get(admin, anonymous->WebPath() + "-1"), 200);
  EXPECT_TRUE(Served("name=\"" + FieldKey(0, 0) + "\"")) << answer;  // the matrix
  EXPECT_FALSE(Served("name=\"" + FieldKey(1, 1) + "\""));
  EXPECT_FALSE(Served("type=\"password\""));
  EXPECT_FALSE(Served(anonymous->WebPath() + "-1\""));
}

TEST_F(UserTabsTest, JournalTabListsTheBroadcastGroupsAndDeletesOnlyByTokenedPost) {
  bob->PropertyNode(kUserPropGroupDiff)->SetText("1;");
  // The viewer sees his own journal groups only.
  Admin()->PropertyNode(kUserPropGroupJrnl)->SetText("1;2;");
  const int32_t mine = AddEvent("for-bob", 1);
  AddEvent("not-for-bob", 2);
  ASSERT_NE(mine, 0);
  const std::string tab = bob->WebPath() + "-4";
  ASSERT_EQ(Get(admin, tab), 200);
  EXPECT_TRUE(Served("for-bob")) << answer;
  EXPECT_FALSE(Served("not-for-bob"));
  // Bob, level 2: never.
  ExpectOnlyTokenedPostApplies(admin, bob_s, tab, "EvKill=" + std::to_string(mine),
                               [&] { return !jrnl->EventExists(mine); }, kInQuery);
  // Kill-all deletes only what the tab lists.
  const int32_t again = AddEvent("for-bob-2", 1);
  const int32_t other = AddEvent("not-for-bob-2", 2);
  ASSERT_EQ(Post(admin, tab, "", true, "EvKillAll=1"), 200);
  EXPECT_FALSE(jrnl->EventExists(again));
  EXPECT_TRUE(jrnl->EventExists(other));
}

TEST_F(UserTabsTest, JournalTabKeepsToTheViewersGroupsAndTheEventsStillToSend) {
  bob->PropertyNode(kUserPropGroupDiff)->SetText("1;3;");
  Admin()->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
  const auto broadcast = [&](std::string_view status, int32_t group) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, group, true);
    jrnl->AddEvent(source, ev);
    RunFor(10);
    return jrnl->LastId();
  };
  const int32_t sent = broadcast("already-sent", 1);
  const int32_t waiting = broadcast("still-to-send", 1);
  const int32_t other = broadcast("viewer-blind", 3);
  const std::string tab = bob->WebPath() + "-4";
  ASSERT_EQ(Get(admin, tab), 200);
  EXPECT_TRUE(Served("already-sent")) << answer;
  EXPECT_FALSE(Served("viewer-blind"));  // Bob's group, not the viewer's
  bob->PropertyNode(kUserPropLastEventIdTx)->SetText(std::to_string(sent));
  ASSERT_EQ(Get(admin, tab), 200);
  EXPECT_FALSE(Served("already-sent"));
  EXPECT_TRUE(Served("still-to-send"));
  // Kill-all never reaches the events the viewer does not see.
  ASSERT_EQ(Post(admin, tab, "", true, "EvKillAll=1"), 200);
  EXPECT_TRUE(jrnl->EventExists(sent));
  EXPECT_FALSE(jrnl->EventExists(waiting));
  EXPECT_TRUE(jrnl->EventExists(other));
  // Acknowledging from the tab: a tokened POST, in the viewer's name.
  JrnlEvent ev;
  ExpectOnlyTokenedPostApplies(admin, bob_s, tab, "EvAcq=" + std::to_string(sent), [&] {
    EXPECT_TRUE(jrnl->GetEvent(ev, sent));
    const bool acknowledged = !JrnlSetIsEmpty(ev.AckGroups);
    EXPECT_EQ(JrnlSetHas(ev.AckGroups, 1), acknowledged);
    return acknowledged;
  }, kInQuery);
  EXPECT_EQ(ev.AckLog.Str().substr(0, Admin()->Identity().size() + 1), Admin()->Identity() + ":");
}

TEST_F(UserTabsTest, NavigationTreeMarksTheUserNamedByItem) {
  std::string address;
  std::string text = TreePage(admin, {}, address);
  EXPECT_EQ(address, "");
  EXPECT_TRUE(Has(text, "Usr1")) << text;
  EXPECT_TRUE(Has(text, "Bob"));
  for (const std::string& item : {bob->FullPath(), bob->WebPath()}) {
    TreePage(admin, "ITEM=" + QueryEncodeValue(item), address);
    EXPECT_EQ(address, "#") << item;
  }
  // A node that is no user selects nothing.
  TreePage(admin, "ITEM=" + QueryEncodeValue(open->FullPath()), address);
  EXPECT_EQ(address, "");
}

}  // namespace
