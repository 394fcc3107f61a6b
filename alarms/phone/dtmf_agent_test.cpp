// The DTMF pager agent: what is kept of a number and an identity, the
// message and the dial text of each mode, and a page on a simulated line
// from the journal event to the recipient's cursors.
#include "alarms/phone/dtmf_agent.h"

#include <gtest/gtest.h>

#include <string>

#include "alarms/core/tele_pages.h"
#include "alarms/core/test_agent_resource.h"
#include "alarms/phone/phone_test_fixture.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "resources/ress_ids.h"

namespace {

using namespace phone_test;

// Both readings of the filter are covered: an identity stops at its first group, so "4711,W" gives
// "4711", while a number keeps the dial modifiers among its digits. Unwanted characters are
// dropped one by one and the rest close up: in "0140\r\nATH;E" the line break, H, ";" and E go, A
// and T stay, which leaves "0140AT".
TEST(DtmfText, WhatIsKeptOfANumberAndAnIdentity) {
  const struct {
    const char* written;
    bool digits;
    size_t max;
    const char* kept;
  } cases[] = {
      {"47-11 A", true, kDtmfIdentityMax, "4711A"},
      {"12345678901234567890", true, kDtmfIdentityMax, "1234567890"},
      {"4711,W", true, kDtmfIdentityMax, "4711"},
      {"01 40-50 60 70", false, kDtmfNumberMax, "0140506070"},
      {"012345678901234567890123", false, kDtmfNumberMax, "01234567890123456789"},
      {"T0,W@P*#ABCD", false, kDtmfNumberMax, "T0,W@P*#ABCD"},
      {"0140\r\nATH;E", false, kDtmfNumberMax, "0140AT"},  // dial characters only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DtmfFilter(c.written, c.digits, c.max), c.kept) << c.written;
  }
}

// The cut case shows what a long code costs: "4711*" takes 5 of the 16 characters, 11 digits of
// the code fill the rest, and the second "*" and the type digit are lost.
TEST(DtmfText, MessageAndDialTextOfEachMode) {
  const struct {
    uint8_t mode;
    const char* code;
    uint8_t type;
    const char* message;
    const char* dialled;
  } cases[] = {
      {kDtmfWaitTone, "12", kJrnlAppear, "4711*12*2", "T0140&,4711*12*2#;"},
      {kDtmfFixedWait, "12", kJrnlDisappear, "4711*12*3", "T0140,4711*12*3#;"},
      {kDtmfFixedWaitJoined, "000", 0, "47110000", "T0140,47110000#;"},
      // Cut at 16.
      {kDtmfWaitTone, "123456789012345", kJrnlPulse, "4711*12345678901", "T0140&,4711*12345678901#;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string message = DtmfMessage(c.mode, "4711", c.code, c.type);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(DtmfDialText(c.mode, "0140", message), c.dialled);
    // Search fails a call whose text IsDialString refuses, so a page text that did not pass here
    // would never be dialled.
    EXPECT_TRUE(IsDialString(DtmfDialText(c.mode, "0140", message)));
  }
  // A text past 47 characters loses the message's end, never its "#;".
  const std::string number(40, '1');
  // "T", 40 digits and "&," make 43 characters and "#;" takes 2 more, so 2 of the 47 remain for
  // the message: "47".
  const std::string text = DtmfDialText(kDtmfWaitTone, number, "4711*12*2");
  EXPECT_EQ(text, "T" + number + "&,47#;");
  EXPECT_EQ(text.size(), 47u);
  EXPECT_TRUE(IsDialString(text));
}

// Fixture with one pager, one modem line and one resource whose label carries the pager code 12.
// Number and identity are written with separators on purpose, so the tests also see them filtered.
class DtmfAgentTest : public PhoneFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(alarm_test::TTestAgentRess::StaticClass());
    PhoneFixture::SetUp();
    RegisterDtmfPagerAgent();
    pager = static_cast<TNodAgentRTCPagerDTMF*>(folder->NewAgent(TNodAgentRTCPagerDTMF::StaticClass()));
    ASSERT_NE(pager, nullptr);
    pager->PropertyNode(kDtmfPropPhoneNumber)->SetText("01 40-50");
    pager->PropertyNode(kDtmfPropIdentity)->SetText("47-11");
    pager->SetBoolean(true);
    line = AddLine(fake.hardware, "ModemA");
    pump = root->AddChild(alarm_test::TTestAgentRess::StaticClass(), "Pump2", true);
    ASSERT_NE(pump, nullptr);
    pump->PropertyNode(kRessPropTitle)->SetText("Pump#12#");
    // Comes after the line and the pump are added, so that the nodes made here are covered too.
    root->AssignMissingIDs();
  }
  // Goes through SetProperty, as a stored value would, so that the clamping is exercised and not
  // bypassed.
  void SetMode(int32_t mode) {
    TVODRecord rec;
    MakeValueLong(rec, mode);
    pager->SetProperty(kDtmfPropFormat, rec);
  }
  // An appearance of the node, queued for the user as the agent does.
  TATActionRTCPagerDTMF* Page(TNod* node) {
    // The event is written to the journal and read back before the action is made, so the action
    // works from the stored record and its id, not from the local copy. The result is nil when no
    // action of this type was queued, which callers check first.
    JrnlEvent ev;
    ev.StatusText = "On";
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(node, ev);
    RunMs(20);
    JrnlEvent stored;
    EXPECT_TRUE(jrnl->GetEvent(stored, jrnl->LastId()));
    pager->CreateAction(*user, *Entry(user), stored);
    return dynamic_cast<TATActionRTCPagerDTMF*>(folder->FindAction(pager, user));
  }

  TNodAgentRTCPagerDTMF* pager = nullptr;
  TNod* line = nullptr;
  TNod* pump = nullptr;
};

TEST_F(DtmfAgentTest, SettingsAreFilteredAndTheModeClamped) {
  EXPECT_EQ(pager->PhoneNumber(), "014050");
  EXPECT_EQ(pager->Identity(), "4711");
  EXPECT_EQ(NodClassID(pager->Class()), kClassIdAgentPagerDTMF);
  // Values past either end go to the nearest mode: 5 becomes 2 and -3 becomes 0.
  for (const auto& [written, stored] : {std::pair{1, 1}, {2, 2}, {5, 2}, {-3, 0}}) {
    SetMode(written);
    EXPECT_EQ(pager->Mode(), stored) << written;
  }
}

TEST_F(DtmfAgentTest, APageIsDialledAndTheDroppedLineDeliversIt) {
  // Kept to prove at the end that the event paged is newer than the one the user's cursor stood
  // on.
  const int32_t before = user->LastEventIdTx();
  TATActionRTCPagerDTMF* action = Page(pump);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->Message(), "4711*12*2");
  ASSERT_TRUE(RunUntil([&] { return action->CallStep() == kCallConnected; }, 60));
  // Comparing the whole list also proves that the line was dialled once only.
  EXPECT_EQ(fake.lines[line].dialled, std::vector<std::string>{"T014050&,4711*12*2#;"});
  EXPECT_EQ(action->Request().ProtocolNumber, 0);
  EXPECT_EQ(action->Request().CallMedium, kCallMediumDtmf);
  EXPECT_EQ(action->Request().ConnectionMode, kCnxModeCustomer);
  // Once connected the mark is only asked; it turns to done when the line drops, not before.
  EXPECT_EQ(action->Mark(kMarkLog), kMarkAsked);
  // The status text is built in the current language, and the search below expects the English
  // word.
  SetLanguage(kLangEnglish);
  const std::string status = action->StatusText();
  EXPECT_NE(status.find(" Mail:4711*12*2"), std::string::npos) << status;
  // The marks' summary once, the message after it.
  EXPECT_EQ(status.find(action->MarksText()), status.rfind(action->MarksText())) << status;
  fake.lines[line].connected = false;  // the modem is back in command mode
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionConfirmed; }));
  EXPECT_EQ(action->Mark(kMarkLog), kMarkDone);
  EXPECT_EQ(user->LastEventIdTx(), action->EventId());
  EXPECT_GT(action->EventId(), before);
}

TEST_F(DtmfAgentTest, WithoutAResourceOrANumber) {
  SetMode(kDtmfFixedWaitJoined);
  TATActionRTCPagerDTMF* action = Page(source);  // a plain folder: no pager code
  ASSERT_NE(action, nullptr);
  // With a node that is no resource, both the code and the type digit are zero: "4711", "000" and
  // "0" joined. The event is still an appearance, which gives the digit 2 for the pump.
  EXPECT_EQ(action->Message(), "47110000");
  // The first action must be gone before the next page, since Page looks the action up by agent
  // and user alone.
  folder->FreeAction(action);
  RunSecs(1);
  // No number: nothing is dialled and the call fails for it.
  pager->PropertyNode(kDtmfPropPhoneNumber)->SetText("-- --");
  TVODRecord rec;
  // A single attempt makes the first failure final; with more, the action would go to its retry
  // pause instead of the error state awaited below.
  MakeValueLong(rec, 1);
  pager->SetProperty(kAgentPropMaxTenta, rec);
  action = Page(pump);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionError; }));
  EXPECT_TRUE(fake.lines[line].dialled.empty());
}

}  // namespace
