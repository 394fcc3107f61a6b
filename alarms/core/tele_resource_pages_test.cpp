// The agent resource's page through the HTTP dispatcher with real
// sessions: the installer's "Parameters" tab with the agent choice, which
// a tokened post binds; the status tab with the agent's run state; both
// in French and English.
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_pages.h"
#include "alarms/core/test_agent_resource.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_folder.h"
#include "tree/groups/attribute_model.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "web/pages/journal_test_links.h"
#include "web/toolkit/html_text.h"

namespace {

using namespace alarm_test;

// Builds a tree with one resource and two agents, of which only the one titled "Astreinte" has the
// class the resource wants. Nothing is bound in SetUp, so a test starts from an unbound resource.
class AgentRessTree : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    RegisterAlarmTestClasses();
    RegisterAgentRessTestClasses();
    // Registers the address of a fixture member, so TearDown has to clear it before the fixture
    // goes away. It does so after the base TearDown, which leaves the links in place while the
    // base class cleans up.
    SetJrnlLinks(&links);
    SessionFixture::SetUp();
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true);
    tele = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    folder = NodCast<TNodFolderRessource>(
        root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    // Fatal checks, because the lines after each one dereference the pointer.
    ASSERT_NE(folder, nullptr);
    ress = NodCast<TTestAgentRess>(folder->CreateRessource(TTestAgentRess::StaticClass(), nullptr));
    ASSERT_NE(ress, nullptr);
    agent = NodCast<TTestAlarmAgent>(tele->NewAgent(TTestAlarmAgent::StaticClass()));
    ASSERT_NE(agent, nullptr);
    TVODRecord rec;
    MakeValueString(rec, "Astreinte");
    agent->SetProperty(kAgentPropTitle, rec);
    // An agent of an unwanted class, there so that the choice list has something to leave out.
    tele->NewAgent(TOtherAgent::StaticClass());
    root->AssignMissingIDs();
    RunFor(10);
  }
  void TearDown() override {
    SessionFixture::TearDown();
    SetJrnlLinks(nullptr);
    // The language is set outside the fixture and would otherwise carry over from a test that
    // changed it.
    SetLanguage(kLangFrench);
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TNodFolderTelegestion* tele = nullptr;
  TNodFolderRessource* folder = nullptr;
  TTestAgentRess* ress = nullptr;
  TTestAlarmAgent* agent = nullptr;
};

using AgentRessPages = ress_test::RessPagesFixture<AgentRessTree>;

TEST_F(AgentRessPages, TheInstallerBindsTheAgentOnParametersAndTheStatusShowsItsState) {
  // The alias's full path serves twice: as the name of the select on the page and as the field
  // name in the post that binds the agent.
  const std::string alias = ress->PropertyNode(kTeleRessPropAgent)->FullPath();
  struct Case {
    uint8_t lang;
    const char* link;
    const char* parameters;
    const char* state;
  };
  // The French texts are single Latin-1 bytes, \xE8 for è, \xEA for ê and \xE9 for é, and go
  // through HtmlEscapeText before they are compared with the page.
  const Case cases[] = {
      {kLangEnglish, "Link", "Parameters", "Stop"},
      {kLangFrench, "Lien", "Param\xE8tres", "Arr\xEAt\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lang));
    SetLanguage(c.lang);
    ASSERT_EQ(Get(admin, ress, kTeleRessSecParameters), 200);
    EXPECT_TRUE(Has(HtmlEscapeText(c.link))) << answer;
    EXPECT_TRUE(Has("Agent"));
    EXPECT_TRUE(Has("class=\"AgentSelect\" name=\"" + HtmlAttrEscapeRaw(alias) + "\""));
    EXPECT_TRUE(Has(HtmlAttrEscapeRaw(agent->FullPath()) + "\">Astreinte<")) << answer;
    EXPECT_EQ(Count("<option"), 2u) << "---, and the one agent of the wanted class";
    ASSERT_EQ(Get(admin, ress, kTeleRessSecStatus), 200);
    // The tab's link ends in the section number, 13 for kTeleRessSecParameters, so its presence
    // shows that the status page also offers the other tab.
    EXPECT_TRUE(Has(ress->WebPath() + "-13\"")) << "the tab";
    EXPECT_TRUE(Has(HtmlEscapeText(c.parameters)));
  }
  // Bound by the installer's tokened post, and the status says the
  // agent's state.
  Post(admin, ress, kTeleRessSecParameters,
       WithToken(admin, QueryEncodeValue(alias) + "=" + QueryEncodeValue(agent->FullPath())));
  RunFor(10);
  EXPECT_EQ(ress->BindAgent(), agent);
  ASSERT_EQ(Get(admin, ress, kTeleRessSecParameters), 200);
  EXPECT_TRUE(Has(HtmlAttrEscapeRaw(agent->FullPath()) + "\" selected")) << answer;
  ASSERT_EQ(Get(admin, ress, kTeleRessSecStatus), 200);
  // The loop's last pass left the language French, so only the French text is looked for. The
  // agent was never started here, hence the stopped state.
  EXPECT_TRUE(Has(HtmlEscapeText("Arr\xEAt\xE9"))) << answer;
  // Below the installer: no parameters tab, no choice.
  ASSERT_EQ(Get(viewer, ress, kTeleRessSecStatus), 200);
  EXPECT_FALSE(Has(ress->WebPath() + "-13\""));
  // The request still answers 200 below the installer; the section is left empty rather than
  // refused, so the test has to look at the content.
  ASSERT_EQ(Get(viewer, ress, kTeleRessSecParameters), 200);
  EXPECT_FALSE(Has("AgentSelect"));
}

}  // namespace
