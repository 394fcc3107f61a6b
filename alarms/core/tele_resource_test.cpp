// The agent seen as a resource: its Status pin follows the agent's run
// state, its alarm the agent's error; an agent of another class, or one
// deleted while bound, leaves it without agent. The agent choice list of
// the pages that name an agent, with its kind filter.
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/alarm_test_fixture.h"
#include "alarms/core/test_agent_resource.h"
#include "resources/ress_folder.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

using namespace alarm_test;

// Adds a resource folder with one unbound agent resource to the alarm tree. Tests make their own
// agents, bind them with Bind and read the result with Pin.
class TeleResourceTest : public AlarmFixture {
 protected:
  void SetUp() override {
    RegisterAgentRessTestClasses();
    AlarmFixture::SetUp();
    ress_folder = NodCast<TNodFolderRessource>(
        root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    ASSERT_NE(ress_folder, nullptr);
    ress = NodCast<TTestAgentRess>(
        ress_folder->CreateRessource(TTestAgentRess::StaticClass(), nullptr));
    ASSERT_NE(ress, nullptr);
    root->AssignMissingIDs();
    RunSecs(4);  // resources run after their first seconds
  }
  // Binds by writing the agent's path into the alias; null writes an empty path, which unbinds.
  // The run afterwards lets the resource refresh its cached state before a test reads the pin.
  void Bind(TNod* agent) {
    NodCast<TNodAlias>(ress->PropertyNode(kTeleRessPropAgent))
        ->SetTargetPath(agent != nullptr ? agent->FullPath() : std::string());
    RunMs(200);
  }
  // Answers -1 when the property is not served, a value outside the run states 0 to 2, so a failed
  // read cannot pass for a stopped agent.
  int32_t Pin() {
    TVODRecord rec;
    return ress->GetProperty(kTeleRessPropStatus, rec) ? ValueAsLong(rec) : -1;
  }

  TNodFolderRessource* ress_folder = nullptr;
  TTestAgentRess* ress = nullptr;
};

TEST_F(TeleResourceTest, StatusPinAndAlarmFollowTheBoundAgent) {
  ASSERT_NE(ress->PropertyNode(kTeleRessPropAgent), nullptr);
  ASSERT_NE(ress->PropertyNode(kTeleRessPropStatus), nullptr);
  EXPECT_EQ(ress->PropertyNode(kTeleRessPropAgent)->GetName().Str(), "Agent");
  EXPECT_EQ(ress->PropertyNode(kTeleRessPropStatus)->GetName().Str(), "Status");
  EXPECT_EQ(Pin(), kAgentStopped);  // no agent
  EXPECT_EQ(ress->ValueText(), "---");

  TTestAlarmAgent* agent = NewAgent(false);
  Bind(agent);
  EXPECT_EQ(ress->BindAgent(), agent);
  // A bound but stopped agent gives the same 0 as no agent at all, which is why the binding itself
  // is checked separately above.
  EXPECT_EQ(Pin(), kAgentStopped);
  agent->SetBoolean(true);
  RunMs(200);
  EXPECT_EQ(Pin(), kAgentStarted);
  TNodUser* bob = NewUser("Bob", agent);
  QueueTeleAction(std::make_unique<TTestDelivery>(agent, Entry(bob), bob, 1));
  RunMs(200);
  EXPECT_EQ(Pin(), kAgentRunning);
  EXPECT_EQ(ress->ValueText(), agent->StateCaption());
  // In error (neither Ok nor Wait): the alarm; back to Ok: none.
  EXPECT_FALSE(ress->Witness());
  agent->SetFlag(uint8_t(kComNoConnexion));
  RunSecs(2);
  EXPECT_TRUE(ress->Witness());
  // Wait is not an error, so it ends the alarm just as Ok would.
  agent->SetFlag(uint8_t(kComWait));
  RunSecs(2);
  EXPECT_FALSE(ress->Witness());
}

TEST_F(TeleResourceTest, AnAgentOfAnotherClassOrADeletedOneLeavesNoAgent) {
  TNod* other = folder->NewAgent(TOtherAgent::StaticClass());
  ASSERT_NE(other, nullptr);
  // Started on purpose: if the class test let this agent through, the pin would show 1 instead of
  // 0.
  other->SetBoolean(true);
  Bind(other);
  EXPECT_EQ(ress->BindAgent(), nullptr);
  EXPECT_EQ(Pin(), kAgentStopped);

  TTestAlarmAgent* agent = NewAgent(true);
  Bind(agent);
  agent->SetFlag(uint8_t(kComNoConnexion));
  RunSecs(2);
  // State 1 and an active alarm are required first, so that the zeros after the deletion are real
  // changes and not values that were there all along.
  ASSERT_EQ(Pin(), kAgentStarted);
  ASSERT_TRUE(ress->Witness());
  // Deleted while bound (under ASan: nothing of it is read again).
  TNod::Free(agent);
  RunSecs(2);
  EXPECT_EQ(ress->BindAgent(), nullptr);
  EXPECT_EQ(Pin(), kAgentStopped);
  EXPECT_FALSE(ress->Witness());
}

TEST_F(TeleResourceTest, TheAgentChoiceOffersTheClassAndKindsAndChoosesTheBoundOne) {
  TTestAlarmAgent* mail = NewAgent();
  TTestAlarmAgent* sms = NewAgent();
  TNod* other = folder->NewAgent(TOtherAgent::StaticClass());
  // Each agent gets a single bit in its kinds, 9 for mail and 26 for sms, so a filter can pick out
  // either one, both or neither.
  mail->kinds = uint64_t(1) << 9;
  sms->kinds = uint64_t(1) << 26;
  TVODRecord rec;
  MakeValueString(rec, "Mail <b>");
  mail->SetProperty(kAgentPropTitle, rec);
  TNod* prop = ress->PropertyNode(kTeleRessPropAgent);
  Bind(sms);
  // Writes the editable list into a fresh buffer on each call, so a search cannot hit the output
  // of an earlier filter.
  auto offered = [&](uint64_t kinds) {
    THTMLBuffer page;
    folder->HtmlAgentSelect(page, *prop, TTestAlarmAgent::StaticClass(), kinds, true);
    return std::string(page.View());
  };
  // Tests presence and selection together. Unselected means that ">" directly follows the value,
  // so a selected option does not match when selected is false, nor a plain one when it is true.
  auto has = [](const std::string& html, TNod* agent, bool selected) {
    return html.find("value=\"" + HtmlAttrEscapeRaw(agent->FullPath()) + "\"" +
                     (selected ? " selected" : ">")) != std::string::npos;
  };
  struct Case {
    uint64_t kinds;
    bool mail;
    bool sms;
  };
  // A filter of 0 lets every kind through. Otherwise one shared bit is enough: bits 9 and 26
  // together offer both agents, while bit 3 matches neither.
  const Case cases[] = {
      {0, true, true},
      {uint64_t(1) << 9, true, false},
      {(uint64_t(1) << 9) | (uint64_t(1) << 26), true, true},
      {uint64_t(1) << 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    const std::string html = offered(c.kinds);
    EXPECT_EQ(has(html, mail, false), c.mail) << html;
    // The bound agent is expected as selected, but the filter applies to it too: with bit 9 alone,
    // sms is missing from the list although it is still bound.
    EXPECT_EQ(has(html, sms, true), c.sms) << html;
    EXPECT_EQ(html.find(HtmlAttrEscapeRaw(other->FullPath())), std::string::npos);
    EXPECT_NE(html.find("<option value=\"\">---</option>"), std::string::npos);
    // Expected in every case, so the link depends on the binding and not on whether the filter
    // keeps the bound agent.
    EXPECT_NE(html.find("AgentLink"), std::string::npos);  // to the bound agent
  }
  const std::string html = offered(0);
  EXPECT_EQ(html.find("Mail <b>"), std::string::npos);  // escaped
  EXPECT_NE(html.find(HtmlEscapeText("Mail <b>")), std::string::npos);
  // Read-only: the bound agent's caption; unbound: "---" and no link.
  THTMLBuffer shown;
  folder->HtmlAgentSelect(shown, *prop, TTestAlarmAgent::StaticClass(), 0, false);
  // The sms agent was given no title, so its caption is expected to contain "T002".
  EXPECT_NE(std::string(shown.View()).find("T002"), std::string::npos);
  Bind(nullptr);
  const std::string unbound = offered(0);
  // Without a binding no option carries the selected mark, not even the empty "---" one.
  EXPECT_EQ(unbound.find(" selected"), std::string::npos);
  EXPECT_EQ(unbound.find("AgentLink"), std::string::npos);
}

}  // namespace
