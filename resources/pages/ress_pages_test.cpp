// The resource pages through the HTTP dispatcher with real sessions: tabs
// and sections follow the option bits and the user's level, an empty
// section sends the browser to the folder's view, the session remembers
// the section, posted values and actions need the session's token and the
// installer's level, argument 19 lists the inputs wired to an output.
#include "resources/pages/ress_pages.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/points/points_test_fixture.h"
#include "resources/ress_info.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/node_page.h"

namespace {

class PagesTree : public points_test::PointsFixture {
 protected:
  void SetUp() override {
    PointsFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    root->AssignMissingIDs();
  }
};

class RessPages : public session_test::DispatchFixture<PagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    SetLanguage(kLangEnglish);
    InstallNodePageRegistry();
    RegisterRessPages();
    ress_test::TTestRess::next_options = 0;
    analog = Make<TNodRessAnalog>();
    // Operators see the resources; only installers change them.
    folder->SetViewLevel(1);
    folder->SetEditLevel(3);
    root->AssignMissingIDs();
    OpenSessions("Viewer", 2);
  }
  void TearDown() override {
    RegisterNodePage(TNodRess::StaticClass(), nullptr);
    RegisterNodePage(TNodRessInfo::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SetLanguage(kLangFrench);
    ress_test::TTestRess::next_options = 0;
    DispatchFixture::TearDown();
  }
  int16_t Get(uint32_t id, TNod* node, int32_t arg, std::string_view query = {}) {
    return Dispatch(id, kHttpGet, node->WebPath() + "-" + std::to_string(arg), query, {});
  }
  int16_t Post(uint32_t id, TNod* node, int32_t arg, std::string_view body,
               std::string_view query = {}) {
    return Dispatch(id, kHttpPost, node->WebPath() + "-" + std::to_string(arg), query, body);
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }
  // A link of the tab bar (or any link) to the node's argument.
  bool HasTab(TNod* node, int32_t arg) const {
    return Has(node->WebPath() + "-" + std::to_string(arg) + "\"");
  }
  uint32_t LevelOne() {
    TNodUser* user = TNodFolderUser::Instance()->GetOrCreateUser("Operator", 1, false);
    return sessions->CreateSession(user)->Id();
  }

  TNodRessAnalog* analog = nullptr;
};

TEST_F(RessPages, TabsFollowTheOptionBits) {
  struct Case {
    uint16_t options;
    bool witness;
    bool log;
  };
  const Case cases[] = {
      {0, true, true},
      {kRessOptNoWitness, false, true},
      {kRessOptOwnWitness, false, true},
      {kRessOptNoJrnl, true, false},
  };
  for (const Case& c : cases) {
    ress_test::TTestRess::next_options = c.options;
    TNod* r = NewRess();
    root->AssignMissingIDs();
    ASSERT_EQ(Get(admin, r, kRessSecIdentity), 200);
    EXPECT_EQ(HasTab(r, kRessSecWitness), c.witness) << c.options;
    EXPECT_EQ(HasTab(r, kRessSecLog), c.log) << c.options;
    for (int32_t always : {1, 2, 3, 7, 8, 10}) EXPECT_TRUE(HasTab(r, always)) << always;
    // No sprite child, no record table, no point-exchange object.
    for (int32_t never : {4, 14, 15, 17}) EXPECT_FALSE(HasTab(r, never)) << never;
  }
}

TEST_F(RessPages, AnEmptySectionSendsTheBrowserToTheFolderView) {
  ress_test::TTestRess::next_options = kRessOptOwnWitness;
  TNod* r = NewRess();
  root->AssignMissingIDs();
  ASSERT_EQ(Get(admin, r, kRessSecWitness), 200);
  EXPECT_TRUE(Has("VUMO.H.setUrl")) << answer.substr(0, 2000);
  EXPECT_TRUE(Has(folder->WebPath())) << answer.substr(0, 2000);
  EXPECT_FALSE(Has("Witness&nbsp;Management"));
  // The remembered section is back to the identity.
  ASSERT_EQ(Get(admin, r, 0), 200);
  EXPECT_TRUE(Has("Resource&nbsp;configuration"));
  EXPECT_TRUE(Has(std::string(GetLangText(kTxtRessEnabled))));
}

TEST_F(RessPages, TheSessionRemembersTheSectionButNotTheBigDiagram) {
  ASSERT_EQ(Get(admin, analog, kRessSecWitness), 200);
  ASSERT_TRUE(Has("Witness&nbsp;Management"));
  ASSERT_EQ(Get(admin, analog, kRessSecDiagramWindow), 200);
  EXPECT_TRUE(Has("Diagram&nbsp;of&nbsp;the&nbsp;resource"));
  ASSERT_EQ(Get(admin, analog, 0), 200);
  EXPECT_TRUE(Has("Witness&nbsp;Management")) << "section 5 again";
}

TEST_F(RessPages, LevelOneGetsTheStatusTabsButNoBaseTabs) {
  const uint32_t operator_id = LevelOne();
  ASSERT_EQ(Get(operator_id, analog, kRessSecStatus), 200);
  EXPECT_TRUE(HasTab(analog, kRessSecStatus));
  for (int32_t base : {1, 2, 3, 5, 6, 7, 8, 38}) EXPECT_FALSE(HasTab(analog, base)) << base;
  // The status section shows the thresholds without editors.
  EXPECT_TRUE(Has("Maximum&nbsp;threshold"));
  EXPECT_FALSE(Has("name=\"" + analog->PropertyNode(kAnaPropWMax)->FullPath() + "\""));
  // Level 2: every base tab, still no processing tabs.
  ASSERT_EQ(Get(viewer, analog, kRessSecStatus), 200);
  for (int32_t base : {1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(HasTab(analog, base)) << base;
  EXPECT_FALSE(HasTab(analog, 38));
}

TEST_F(RessPages, PostedThresholdsNeedTheTokenAndTheInstallersLevel) {
  TNod* wmax = analog->PropertyNode(kAnaPropWMax);
  ASSERT_NE(wmax, nullptr);
  const std::string field = wmax->FullPath() + "=42";
  Post(admin, analog, kRessSecStatus, field);
  EXPECT_EQ(wmax->AsText(), "0") << "no token";
  Post(viewer, analog, kRessSecStatus, WithToken(viewer, field));
  EXPECT_EQ(wmax->AsText(), "0") << "level 2";
  Post(admin, analog, kRessSecStatus, WithToken(admin, field));
  EXPECT_EQ(wmax->AsText(), "42");
  // A node outside the resource is never set from its page.
  auto* other = Make<TNodRessAnalog>();
  root->AssignMissingIDs();
  TNod* other_max = other->PropertyNode(kAnaPropWMax);
  Post(admin, analog, kRessSecStatus, WithToken(admin, other_max->FullPath() + "=9"));
  EXPECT_EQ(other_max->AsText(), "0");
}

TEST_F(RessPages, TheDropRowCreatesAChildOnlyWithTheToken) {
  auto children = [&] {
    int n = 0;
    for (TNod* c = analog->FirstChild(); c != nullptr; c = c->NextSibling())
      if (NodCast<TNodRess>(c) != nullptr) ++n;
    return n;
  };
  const std::string field = "C_00000001=" + std::to_string(kClassIdRessDigital);
  Post(admin, analog, kRessSecChildren, field);
  EXPECT_EQ(children(), 0);
  Post(viewer, analog, kRessSecChildren, WithToken(viewer, field));
  EXPECT_EQ(children(), 0);
  Post(admin, analog, kRessSecChildren, WithToken(admin, field));
  EXPECT_EQ(children(), 1);
  ASSERT_EQ(Get(admin, analog, kRessSecChildren), 200);
  EXPECT_TRUE(HasTab(analog, kRessSecChildren));
  EXPECT_TRUE(Has("Children&nbsp;(1)") || Has("Children (1)"));
}

// The children grid's header has one cell per column, as each row has: the
// back link of its first column is that cell's content, not a cell of its
// own inside it (a browser would move every caption one column right).
TEST_F(RessPages, TheChildrenGridsHeaderHasACellPerColumnAsItsRows) {
  Post(admin, analog, kRessSecChildren,
       WithToken(admin, "C_00000001=" + std::to_string(kClassIdRessDigital)));
  ASSERT_EQ(Get(admin, analog, kRessSecChildren), 200);
  const auto cells = [](std::string row) {
    for (char& c : row) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t n = 0;
    for (size_t at = row.find("<t"); at != std::string::npos; at = row.find("<t", at + 1))
      if (row[at + 2] == 'd' || row[at + 2] == 'h') ++n;
    return n;
  };
  const auto row_at = [&](size_t at) { return answer.substr(at, answer.find("</tr>", at) - at); };
  const size_t head = answer.find("<tr style=\"padding:0 2px;");
  ASSERT_NE(head, std::string::npos) << answer;
  const std::string header = row_at(head);
  EXPECT_EQ(header.find("<th"), std::string::npos) << header;
  const size_t row = answer.find("<tr border=\"1\"", head);
  ASSERT_NE(row, std::string::npos) << answer;
  EXPECT_EQ(cells(header), cells(row_at(row))) << header << "\n" << row_at(row);
}

TEST_F(RessPages, ATogglePostedWithTheTokenInvertsABooleanOfTheResource) {
  TNod* walarm = analog->PropertyNode(kRessPropWAlarm);
  ASSERT_NE(walarm, nullptr);
  const bool before = walarm->AsBoolean();
  const std::string query = "INV=" + walarm->FullPath();
  Dispatch(admin, kHttpGet, analog->WebPath() + "-5", query, {});
  EXPECT_EQ(walarm->AsBoolean(), before) << "a plain link";
  Dispatch(admin, kHttpPost, analog->WebPath() + "-5", query, WithToken(admin, "x=1"));
  EXPECT_NE(walarm->AsBoolean(), before);
}

TEST_F(RessPages, ArgumentNineteenListsTheInputsWiredToAnOutput) {
  auto* copy = Make<TNodRessAnalog>();
  root->AssignMissingIDs();
  copy->SetChildText(kRessPropTitle, "Copy");
  copy->InLink()->Link()->SetTargetPath(analog->PropertyNode(kAnaPropOutput)->FullPath());
  ASSERT_EQ(Get(admin, analog, kRessSecConnections,
                "ITEM=" + analog->PropertyNode(kAnaPropOutput)->FullPath()),
            200);
  EXPECT_TRUE(Has("Resources&nbsp;Connected&nbsp;To")) << answer.substr(0, 3000);
  EXPECT_TRUE(Has(">Copy.Copy.InLink<")) << answer.substr(0, 3000);
  EXPECT_TRUE(Has(copy->WebPath())) << "a link to the wired resource";
  // A pin of another resource is not listed from this page.
  ASSERT_EQ(Get(admin, analog, kRessSecConnections,
                "ITEM=" + copy->PropertyNode(kAnaPropOutput)->FullPath()),
            200);
  EXPECT_FALSE(Has("Connected&nbsp;To"));
}

TEST_F(RessPages, TheInformationPageEditsOnlyForAUserWhoMayCommand) {
  TNodRessInfo* info = analog->Info();
  ASSERT_NE(info, nullptr);
  TNod* note = info->PropertyNode(kRessInfoPropNote);
  const std::string field = note->FullPath() + "=Pump";
  // An operator of level 1 may view the resource, not command it.
  const uint32_t operator_id = LevelOne();
  Post(operator_id, info, kRessSecInfoNotes, WithToken(operator_id, field));
  EXPECT_EQ(note->AsText(), "");
  ASSERT_EQ(Get(operator_id, info, kRessSecInfoNotes), 200);
  EXPECT_TRUE(Has("Operating&nbsp;Notes"));
  Post(admin, info, kRessSecInfoNotes, field);
  EXPECT_EQ(note->AsText(), "") << "no token";
  Post(admin, info, kRessSecInfoNotes, WithToken(admin, field));
  EXPECT_EQ(note->AsText(), "Pump");
  ASSERT_EQ(Get(admin, info, kRessSecInfoNotes), 200);
  EXPECT_TRUE(Has("Operating&nbsp;Notes"));
  EXPECT_TRUE(HasTab(info, kRessSecStatus));
}

TEST_F(RessPages, TheSiteLinkButtonOpensOnlyWebAddresses) {
  TNod* url = analog->Info()->PropertyNode(kRessInfoPropURL);
  struct Case {
    const char* link;
    bool button;
  };
  const Case cases[] = {
      {"http://plant.example/pump", true},
      {"HTTPS://plant.example/", true},
      {"/brix/SYN/Pump", true},
      {"javascript:alert(1)", false},
      {" JavaScript:alert(1)", false},
      {"data:text/html,x", false},
  };
  for (const Case& c : cases) {
    url->SetText(c.link);
    ASSERT_EQ(Get(admin, analog->Info(), kRessSecStatus), 200);
    EXPECT_EQ(Has("-" + std::to_string(kPicRessUrlInfo)), c.button) << c.link;
  }
}

// A command a resource takes from its page asks the page's one check: a
// genuine post, then the right the command needs (shown the page; may
// command it; an installer's level and the resource's edit level).
TEST_F(RessPages, ACommandTakenFromThePageAsksTheTokenAndTheRightItNeeds) {
  auto* probe = Make<ress_test::TTestRess>();
  probe->SetEditLevel(4);
  root->AssignMissingIDs();
  TNodFolderUser* users = TNodFolderUser::Instance();
  const uint32_t installer = sessions->CreateSession(users->GetOrCreateUser("Inst", 3, false))->Id();
  const std::string button = "BP_" + std::to_string(ress_test::TTestRess::kProbeCommand) + "=1";
  struct Case {
    const char* who;
    uint32_t session;
    bool token;
    bool view, command, setting;
  };
  const Case cases[] = {
      {"administrator, no token", admin, false, false, false, false},
      {"administrator", admin, true, true, true, true},
      {"installer below the edit level", installer, true, true, true, false},
      {"operator of level 2, no groups on either side", viewer, true, true, true, false},
      {"operator of level 1", LevelOne(), true, true, false, false},
  };
  for (const Case& c : cases) {
    // A post the dispatcher drops never reaches the resource: no to all.
    const int before = probe->probes;
    probe->posted_view = probe->posted_command = probe->posted_setting = false;
    Post(c.session, probe, kRessSecStatus, c.token ? WithToken(c.session, button) : button);
    if (c.token) ASSERT_EQ(probe->probes, before + 1) << c.who;
    EXPECT_EQ(probe->posted_view, c.view) << c.who;
    EXPECT_EQ(probe->posted_command, c.command) << c.who;
    EXPECT_EQ(probe->posted_setting, c.setting) << c.who;
  }
  probe->SetEditLevel(3);
  Post(installer, probe, kRessSecStatus, WithToken(installer, button));
  EXPECT_TRUE(probe->posted_setting) << "an installer at the edit level";
}

}  // namespace
