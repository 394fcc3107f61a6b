// The SIA agent's pages through the HTTP dispatcher with real sessions: the
// resources list, the code editor and the code explorer in French and
// English; members added, removed, edited and their codes copied only by a
// tokened POST of a user who may change the agent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/core/agent_pages_tree.h"
#include "alarms/core/alarm_test_tree.h"
#include "alarms/drivers/sia_pages.h"
#include "alarms/drivers/sia_set.h"
#include "alarms/drivers/sia_texts.h"
#include "alarms/drivers/tcpip_agents.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

using namespace alarm_test;

class SiaPagesTree : public alarm_test::AgentPagesTree {
 protected:
  void RegisterAgents() override {
    RegisterTcpipAgents();
  }
  void AddMore() override {
    for (const char* name : {"Door", "Window", "Smoke"}) nodes.push_back(root->AddChild(TNodFolder::StaticClass(), name, true));
  }

  std::vector<TNod*> nodes;
};

class SiaPagesTest : public session_test::DispatchFixture<SiaPagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterTelePages();
    RegisterSiaAgentPages();
    OpenSessions("Viewer", kUserLevelUser);
    agent = NodCast<TNodATTCPIPSIA>(folder->NewAgent(TNodATTCPIPSIA::StaticClass()));
    ASSERT_NE(agent, nullptr);
    set = agent->Set();
    ASSERT_NE(set, nullptr);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  bool Has(std::string_view text) const { return answer.find(HtmlEscapeText(text)) != std::string::npos; }
  int16_t Get(std::string_view path, std::string_view query = {}) {
    return Dispatch(admin, kHttpGet, path, query, {});
  }
  std::string Section(int32_t n) const { return agent->WebPath() + "-" + std::to_string(n); }
  int16_t Post(int32_t section, std::string_view query, std::string_view fields) {
    return Dispatch(admin, kHttpPost, Section(section), query, WithToken(admin, fields));
  }
  void AddAll() {
    for (TNod* n : nodes) {
      ASSERT_TRUE(set->AddMember(n));
      set->SetCodes(n, TSiaCodes{});
    }
  }
  TSiaCodes CodesOf(TNod* n) const {
    TSiaCodes c;
    set->Codes(n, c);
    return c;
  }
  static std::string Key(int row, int column) { return FieldKey(uint16_t(row), uint16_t(column)); }

  TNodATTCPIPSIA* agent = nullptr;
  TNodSetSIA* set = nullptr;
};

TEST_F(SiaPagesTest, ThePagesSpeakBothLanguages) {
  AddAll();
  struct Case {
    uint8_t language;
    std::vector<std::string_view> list, editor, explorer;
  } cases[] = {
      {kLangFrench,
       {"Liste des ressources", "Libell\xE9", "Type", "Code apparition", "Code disparition", "R\xE9" "f\xE9rence",
        "Intervalle entre transactions (s)"},
       {"Edition des codes alarmes", "Glisser ici le code", "Tout s\xE9lectionner", "Tout d\xE9s\xE9lectionner",
        "Explorateur de codes alarmes"},
       {"Explorateur de codes alarmes", "Rechercher", "Codes alarmes", "Annuler les filtres", "Code Burglary",
        "S\xE9lection"}},
      {kLangEnglish,
       {"Resources list", "Legend", "Kind", "Alarm code", "Restore code", "Zone", "Interval between transactions (s)"},
       {"Alarm codes editor", "Drop the code here", "Select all", "Unselect all", "Alarm codes explorer"},
       {"Alarm codes explorer", "Search", "Alarm codes", "Cancel filters", "Code Burglary", "Selection"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get(Section(5)), 200);
    // The members' rows, and the warning: no recipient covers them.
    EXPECT_TRUE(Has("Door"));
    EXPECT_TRUE(Has("Smoke"));
    EXPECT_TRUE(Has(Lang(kTextSiaNoBroadcastGroup)));
    ASSERT_EQ(Get(agent->WebPath()), 200);
    EXPECT_TRUE(Has(c.list.back()));
    ASSERT_EQ(Get(Section(5)), 200);
    for (size_t i = 0; i + 1 < c.list.size(); ++i) EXPECT_TRUE(Has(c.list[i])) << c.list[i];
    ASSERT_EQ(Get(Section(7)), 200);
    // Hints are attributes: blanks stay blanks there.
    for (std::string_view caption : c.editor)
      EXPECT_TRUE(Has(caption) || answer.find(HtmlAttrEscapeRaw(caption)) != std::string::npos) << caption;
    ASSERT_EQ(Get(Section(9)), 200);
    ASSERT_EQ(Get(Section(10)), 200);
    const std::string groups = answer;
    ASSERT_EQ(Get(Section(9)), 200);
    for (std::string_view caption : c.explorer)
      EXPECT_TRUE(Has(caption) || groups.find(HtmlEscapeText(caption)) != std::string::npos) << caption;
  }
}

TEST_F(SiaPagesTest, MembersComeAndGoOnlyByATokenedPost) {
  TNod* door = nodes[0];
  ExpectOnlyTokenedPostChanges(
      Section(6) + "?NOD=" + QueryEncodeValue(door->WebPath()), "", [&] { return set->HasMember(door); }, false,
      true, kInQuery);
  // A new member goes out as an untyped zone, zone 1.
  EXPECT_EQ(CodesOf(door), (TSiaCodes{false, "UA", "UR", 1}));
  // The agent's own set is never its member.
  ASSERT_EQ(Post(6, "NOD=" + QueryEncodeValue(set->WebPath()), ""), 200);
  EXPECT_FALSE(set->HasMember(set));
  ExpectOnlyTokenedPostChanges(
      Section(5) + "?ITEM=" + QueryEncodeValue(door->WebPath()), "", [&] { return set->HasMember(door); }, true,
      false, kInQuery);
}

TEST_F(SiaPagesTest, TheEditorStoresCodesZonesAndSelection) {
  AddAll();
  ExpectOnlyTokenedPostChanges(
      Section(7), Key(1, kSiaFieldAlarm) + "=BA&" + Key(1, kSiaFieldRestore) + "=BR&" + Key(1, kSiaFieldZone) + "=12",
      [&] { return CodesOf(nodes[0]); }, TSiaCodes{false, "UA", "UR", 1}, TSiaCodes{false, "BA", "BR", 12});
  // A code of 1 or 3 characters is no SIA code: stored as the untyped one.
  struct Case {
    const char* alarm;
    const char* restore;
    const char* stored_alarm;
    const char* stored_restore;
  } cases[] = {{"F", "F", "UA", "UR"}, {"FAX", "FRX", "UA", "UR"}, {"", "", "UA", "UR"}, {"FA", "FR", "FA", "FR"}};
  for (const Case& c : cases) {
    ASSERT_EQ(Post(7, {}, Key(2, kSiaFieldAlarm) + "=" + c.alarm + "&" + Key(2, kSiaFieldRestore) + "=" + c.restore),
              200);
    EXPECT_EQ(CodesOf(nodes[1]).alarm, c.stored_alarm) << c.alarm;
    EXPECT_EQ(CodesOf(nodes[1]).restore, c.stored_restore) << c.restore;
  }
  // Select all, then unselect all; a ticked box selects one.
  ASSERT_EQ(Post(7, {}, "BP_25=1"), 200);
  for (TNod* n : nodes) EXPECT_TRUE(CodesOf(n).selected);
  ASSERT_EQ(Post(7, {}, "BP_26=1"), 200);
  for (TNod* n : nodes) EXPECT_FALSE(CodesOf(n).selected);
  ASSERT_EQ(Post(7, {}, Key(3, kSiaFieldSelected) + "=1"), 200);
  EXPECT_TRUE(CodesOf(nodes[2]).selected);
  // A position past the set changes nothing.
  ASSERT_EQ(Post(7, {}, Key(9, kSiaFieldAlarm) + "=XX"), 200);
  EXPECT_EQ(set->MemberCount(), 3);
}

TEST_F(SiaPagesTest, DuplicatingCopiesTheCodesOntoTheSelectedAndKeepsTheirZones) {
  AddAll();
  set->SetCodes(nodes[0], TSiaCodes{true, "FA", "FR", 5});
  set->SetCodes(nodes[1], TSiaCodes{false, "BA", "BR", 6});
  set->SetCodes(nodes[2], TSiaCodes{true, "PA", "PR", 7});
  ExpectOnlyTokenedPostChanges(
      Section(12) + "?ITEM=1", "", [&] { return CodesOf(nodes[2]); }, TSiaCodes{true, "PA", "PR", 7},
      TSiaCodes{false, "FA", "FR", 7});
  // The source, selected itself, is unselected and unchanged; the member
  // not selected keeps its codes.
  EXPECT_EQ(CodesOf(nodes[0]), (TSiaCodes{false, "FA", "FR", 5}));
  EXPECT_EQ(CodesOf(nodes[1]), (TSiaCodes{false, "BA", "BR", 6}));
  // The editor is drawn again.
  EXPECT_TRUE(Has(Lang(kTextSiaEditorTitle)));
}

TEST_F(SiaPagesTest, TheExplorerFiltersByGroupAndSearchText) {
  ASSERT_EQ(Get(Section(9), "SIA_IdGrpAlarm=2"), 200);
  EXPECT_NE(answer.find("value=\"FA\""), std::string::npos);
  EXPECT_EQ(answer.find("value=\"BA\""), std::string::npos);
  // The group stays chosen in the session; the search narrows it.
  ASSERT_EQ(Post(9, {}, Key(1, 1) + "=restoral&BP_12=1"), 200);
  EXPECT_NE(answer.find("value=\"FR\""), std::string::npos);
  EXPECT_EQ(answer.find("value=\"FA\""), std::string::npos);
  // Cancel filters: every group again (the search stays).
  ASSERT_EQ(Get(Section(9), "SIA_Clear=1"), 200);
  EXPECT_NE(answer.find("value=\"BR\""), std::string::npos);
  EXPECT_NE(answer.find("value=\"FR\""), std::string::npos);
  EXPECT_EQ(answer.find("value=\"BA\""), std::string::npos);
  // Each item carries its code and shows it with its description.
  EXPECT_TRUE(Has("BR: Burglary Restoral"));
}

}  // namespace
