// The PC call agent's page through the HTTP dispatcher with real sessions:
// the parameters frame in French and English, the protocol select offering
// VidUZ, Selvo and VidUZ+ only, and the numbers and protocol changed only by
// an installer's tokened POST (a protocol outside the set stores 0).
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/agent_pages_tree.h"
#include "alarms/core/alarm_test_tree.h"
#include "alarms/phone/dtmf_agent.h"
#include "alarms/phone/message_agent.h"
#include "alarms/phone/pc_agent.h"
#include "alarms/phone/phone_texts.h"
#include "alarms/phone/remote_reading.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

// A message agent as the pager agents make one.
class TTestMessAgent : public TNodATARTCMess {
  BRIXY_NOD_CLASS(TTestMessAgent)

 public:
  static void Describe(TNodDescriptor& d) {
    // The label is borrowed from the PC agent; the tests look at this agent's template and format
    // tab, not at its class name.
    NodDescribeEx(d, kVtBoolean, 996, kIconNode, kTextPhonePCLabel);
  }

 protected:
  TTestMessAgent() = default;
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TTestMessAgent, TNodATARTCMess)

namespace {

using namespace alarm_test;

class PhonePagesTree : public alarm_test::AgentPagesTree {
 protected:
  // Covers the agent classes that the tests create through the folder, and the receiver class,
  // which is looked for only by its id on the /Telegestion page.
  void RegisterAgents() override {
    RegisterPhoneAgents();
    RegisterRemoteReadingAgent();
    RegisterDtmfPagerAgent();
    RegisterAgentClass(TTestMessAgent::StaticClass());
  }
};

class PhonePagesTest : public session_test::DispatchFixture<PhonePagesTree> {
 protected:
  void SetUp() override {
    // The base set-up comes first because the sessions and the folder used below belong to it; the
    // agent is made last, once its class is registered.
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterTelePages();
    OpenSessions("Viewer", kUserLevelUser);
    agent = NodCast<TNodATARTCPC>(folder->NewAgent(TNodATARTCPC::StaticClass()));
    ASSERT_NE(agent, nullptr);
  }
  void TearDown() override {
    // The language loops end in English, and the setting outlives the fixture, so it is put back
    // for the next test.
    SetLanguage(kLangFrench);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  // Captions are written plainly in the tests and escaped here, since the page holds them in
  // escaped form.
  bool Has(std::string_view text) const {
    return answer.find(HtmlEscapeText(text)) != std::string::npos;
  }
  int16_t Get(std::string_view path) { return Dispatch(admin, kHttpGet, path, {}, {}); }
  // A form field is named after the full path of its property node, encoded so that it can stand
  // in a posted body.
  std::string Field(int32_t index) const {
    return QueryEncodeValue(agent->PropertyNode(index)->FullPath());
  }

  TNodATARTCPC* agent = nullptr;
};

// The captions are Latin-1 bytes. A literal is split after \xE9 where the next letter is a hex
// digit: in "\xE9" "changes" the c would otherwise be read as part of the escape.
TEST_F(PhonePagesTest, TheParametersFrameSpeaksBothLanguages) {
  struct Case {
    uint8_t language;
    std::vector<std::string_view> captions;
  } cases[] = {
      {kLangFrench,
       {"Param\xE8tres", "Temps d'attente sans \xE9" "changes", "Num\xE9ro de t\xE9l\xE9phone",
        "1er num\xE9ro de secours", "2\xE8me num\xE9ro de secours", "3\xE8me num\xE9ro de secours",
        "Protocole"}},
      {kLangEnglish,
       {"Parameters", "Waiting time without exchanges", "Telephone number", "1rst backup number",
        "2nd backup number", "3rd backup number", "Protocol"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get("/Telegestion"), 200);
    // The management page offers agent classes by their id: 114 is the PC agent, 124 the receiver.
    EXPECT_NE(answer.find("value=\"114\""), std::string::npos);
    EXPECT_NE(answer.find("value=\"124\""), std::string::npos);
    // Fetched again in each round, as the captions are checked in the language set just before.
    ASSERT_EQ(Get(agent->WebPath()), 200);
    for (std::string_view caption : c.captions) EXPECT_TRUE(Has(caption)) << caption;
  }
}

TEST_F(PhonePagesTest, TheProtocolSelectOffersOnlyTheThreeCallProtocols) {
  ASSERT_EQ(Get(agent->WebPath()), 200);
  for (const char* value : {"\"2\"", "\"14\"", "\"29\""})
    EXPECT_NE(answer.find(std::string("value=") + value), std::string::npos) << value;
  // The longer search text ties the check to select options, so that another input on the page
  // holding 3 or 40 cannot fail it.
  for (const char* value : {"\"3\"", "\"40\""})
    EXPECT_EQ(answer.find(std::string("<option value=") + value), std::string::npos) << value;
  EXPECT_EQ(answer.find("selected"), std::string::npos) << "protocol 0: none chosen";
}

TEST_F(PhonePagesTest, OnlyAnInstallersTokenedPostSetsTheNumbersAndTheProtocol) {
  // The last two arguments are the values the getter must give before and after the change: a new
  // agent has no first backup, then the posted number.
  ExpectOnlyTokenedPostChanges(
      agent->WebPath(), Field(kPCAgentPropAlt1) + "=0478112233&BP_12=1",
      [&] { return agent->Number(1); }, std::string(), std::string("0478112233"));
  ExpectOnlyTokenedPostChanges(
      agent->WebPath(), Field(kPCAgentPropProtocol) + "=14&BP_12=1",
      [&] { return int(agent->ProtocolNumber()); }, 0, 14);
  // This post carries a valid token and is answered with 200; it is the number 3 that is refused.
  // The post before left 14, so the 0 below shows that a refused number replaces the old choice
  // instead of keeping it.
  ASSERT_EQ(Dispatch(admin, kHttpPost, agent->WebPath(), {},
                     WithToken(admin, Field(kPCAgentPropProtocol) + "=3&BP_12=1")),
            200);
  EXPECT_EQ(agent->ProtocolNumber(), 0);
}

// Follows the same pattern as the PC agent's tests, with the reading agent's own class id 116 and
// protocol property.
TEST_F(PhonePagesTest, TheRemoteReadingAgentsParametersSpeakBothLanguages) {
  auto* reader = NodCast<TNodAgentTeleReleve>(folder->NewAgent(TNodAgentTeleReleve::StaticClass()));
  ASSERT_NE(reader, nullptr);
  struct Case {
    uint8_t language;
    std::vector<std::string_view> captions;
  } cases[] = {
      {kLangFrench,
       {"Param\xE8tres", "Protocole", "Lien d'appel de tous les sites", "Relev\xE9", "Journal",
        "Etat", "Historique"}},
      {kLangEnglish,
       {"Parameters", "Protocol", "Calling link of all sites", "Statement", "Log", "Status",
        "Historical"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get("/Telegestion"), 200);
    EXPECT_NE(answer.find("value=\"116\""), std::string::npos);
    ASSERT_EQ(Get(reader->WebPath()), 200);
    for (std::string_view caption : c.captions) EXPECT_TRUE(Has(caption)) << caption;
  }
  const std::string field =
      QueryEncodeValue(reader->PropertyNode(kRelevePropProtocol)->FullPath());
  ExpectOnlyTokenedPostChanges(
      reader->WebPath(), field + "=29&BP_12=1", [&] { return int(reader->ProtocolNumber()); }, 0,
      29);
  // Protocol 5 is no choice: stored as 0.
  ASSERT_EQ(Dispatch(admin, kHttpPost, reader->WebPath(), {},
                     WithToken(admin, QueryEncodeValue(reader->PropertyNode(kRelevePropProtocol)
                                                           ->FullPath()) +
                                          "=5&BP_12=1")),
            200);
  // The protocol was 29 after the previous post, so 0 proves that the write took place and was not
  // just ignored.
  EXPECT_EQ(reader->ProtocolNumber(), 0);
}

TEST_F(PhonePagesTest, TheMessageTemplateHasItsDefaultAndItsFormatTab) {
  struct Case {
    uint8_t language;
    std::string made;  // the default of an agent made in that language
    std::vector<std::string_view> captions;
  } cases[] = {
      {kLangFrench, "^2 <<^8>> Ress: ^4 Etat: ^5",
       {"Format du message", "Corps du message", "Exemple de r\xE9sultat", "Balises disponibles",
        "Identit\xE9 de la station", "Saut de ligne"}},
      {kLangEnglish, "^2 <<^8>> Ress: ^4 Status: ^5",
       {"Message Format", "Core of the message", "Example of result", "Available Tags",
        "Station identity", "Line feed"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    // Made after SetLanguage on purpose: the default template is expected in the language of
    // creation, so one agent shared by both rounds would not do.
    auto* mess = NodCast<TTestMessAgent>(folder->NewAgent(TTestMessAgent::StaticClass()));
    ASSERT_NE(mess, nullptr);
    EXPECT_EQ(mess->MessageTemplate(), c.made);
    ASSERT_EQ(Get(mess->WebPath()), 200);
    EXPECT_TRUE(Has(Lang(kTextMessFormatTab)));
    // The suffix "-4" on the agent's path selects the format tab, whose captions are checked here;
    // the plain path above only has to show the tab's title.
    ASSERT_EQ(Get(mess->WebPath() + "-4"), 200);
    for (std::string_view caption : c.captions) EXPECT_TRUE(Has(caption)) << caption;
    EXPECT_TRUE(Has("Ress0001")) << "the sample event's source in the example";
    // Each round makes its own agent, so it is freed before the next.
    TNod::Free(mess);
  }
  // English is still set from the last round, so this agent starts with the English default.
  auto* mess = NodCast<TTestMessAgent>(folder->NewAgent(TTestMessAgent::StaticClass()));
  // The posted "Alarm+%5E4" decodes to "Alarm ^4": '+' is a space and %5E the caret. The expected
  // old value is read while the arguments are evaluated, before any post is sent, so it is the
  // default template.
  ExpectOnlyTokenedPostChanges(
      mess->WebPath() + "-4",
      QueryEncodeValue(mess->PropertyNode(kMessAgentPropHyperText)->FullPath()) +
          "=Alarm+%5E4&BP_12=1",
      [&] { return mess->MessageTemplate(); }, mess->MessageTemplate(), std::string("Alarm ^4"));
}

TEST_F(PhonePagesTest, TheDtmfPagerAgentsParametersSpeakBothLanguages) {
  auto* pager =
      NodCast<TNodAgentRTCPagerDTMF>(folder->NewAgent(TNodAgentRTCPagerDTMF::StaticClass()));
  ASSERT_NE(pager, nullptr);
  struct Case {
    uint8_t language;
    std::vector<std::string_view> captions;
  } cases[] = {
      {kLangFrench,
       {"Param\xE8tres", "Num\xE9ro de t\xE9l\xE9phone", "Identit\xE9", "Mode",
        "Attente Tonalit\xE9 d'invitation, Format=Identit\xE9*Code*Statut",
        "Attente fixe (S8), Format=Identit\xE9*Code*Statut",
        "Attente fixe (S8), Format=Identit\xE9" "CodeStatut"}},
      {kLangEnglish,
       {"Parameters", "Telephone number", "Identity", "Mode",
        "Wait for the invitation tone, Format=Identity*Code*Status",
        "Fixed wait (S8), Format=Identity*Code*Status",
        "Fixed wait (S8), Format=IdentityCodeStatus"}},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SCOPED_TRACE(int(c.language));
    ASSERT_EQ(Get("/Telegestion"), 200);
    // 123 is the class id of the DTMF pager agent.
    EXPECT_NE(answer.find("value=\"123\""), std::string::npos);
    ASSERT_EQ(Get(pager->WebPath()), 200);
    for (std::string_view caption : c.captions) EXPECT_TRUE(Has(caption)) << caption;
  }
  // Changed only by an installer's tokened post; what is no dial character
  // is dropped.
  const auto field = [&](int32_t index) {
    return QueryEncodeValue(pager->PropertyNode(index)->FullPath());
  };
  // '+' decodes to a space, so the text sent is "47-11 A"; the hyphen and the space are dropped
  // and "4711A" remains.
  ExpectOnlyTokenedPostChanges(
      pager->WebPath(), field(kDtmfPropIdentity) + "=47-11+A&BP_12=1",
      [&] { return pager->Identity(); }, std::string(), std::string("4711A"));
  // Decodes to "01 40", a line end and "ATH". The space, the line end and the H are dropped, while
  // A and T are dial characters and stay, which gives "0140AT".
  ExpectOnlyTokenedPostChanges(
      pager->WebPath(), field(kDtmfPropPhoneNumber) + "=01+40%0D%0AATH&BP_12=1",
      [&] { return pager->PhoneNumber(); }, std::string(), std::string("0140AT"));
  // The mode is a number: a new agent has 0, and the post picks 2.
  ExpectOnlyTokenedPostChanges(
      pager->WebPath(), field(kDtmfPropFormat) + "=2&BP_12=1", [&] { return int(pager->Mode()); },
      0, 2);
}

}  // namespace
