// The agent base: its settings clamped when written, its names T001 ..
// T999, its caption, run state and the inhibition after a failure.
#include <gtest/gtest.h>

#include <memory>

#include "alarms/core/alarm_test_fixture.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/stored_names_test_support.h"

namespace {

using namespace alarm_test;

// English while it lives.
struct TEnglish {
  TEnglish() { SetLanguage(kLangEnglish); }
  ~TEnglish() { SetLanguage(kLangFrench); }
};

class TeleAgentTest : public AlarmFixture {
 protected:
  int32_t Write(TNod* node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node->SetProperty(index, rec);
    return node->PropertyNode(index)->AsLong();
  }
};

TEST_F(TeleAgentTest, SettingsAreClampedWhenWritten) {
  TTestAlarmAgent* agent = NewAgent();
  struct Case {
    int32_t index;
    int32_t written;
    int32_t stored;
  };
  const Case cases[] = {
      {kAgentPropMaxTenta, 0, 1},
      {kAgentPropMaxTenta, 2000000, 1000000},
      {kAgentPropDelayWDExch, 500, 120},
      {kAgentPropDelayWDExch, -1, 0},
      {kAgentPropDelayOk, 5, 10},
      {kAgentPropDelayOk, 3000000, 2419200},
      {kAgentPropDelayTenta, 700000, 604800},
      {kAgentPropDelayError, 100, 100},
      {kAgentPropDelayDisabled, 5000, 100},  // never above DelayError
      {kAgentPropDelayDisabled, 1, 10},
      {kAlarmPropOldOfEvent, -5, 0},
      {kAlarmPropOldOfEvent, 40000000, 31536000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(agent, c.index, c.written), c.stored)
        << "property " << c.index << " written " << c.written;
  }
  // A shorter DelayError takes DelayDisabled down with it.
  Write(agent, kAgentPropDelayError, 3600);
  Write(agent, kAgentPropDelayDisabled, 900);
  Write(agent, kAgentPropDelayError, 300);
  EXPECT_EQ(agent->PropertyNode(kAgentPropDelayDisabled)->AsLong(), 300);
  // The actions copy what was stored.
  EXPECT_EQ(agent->Delays().DelayDisabled, 300);
  EXPECT_EQ(agent->Delays().MaxTenta, 1000000);
}

// Structure files keep the agents' settings under these names, in this
// order; the modem set (10) is only a property of product type 4.
TEST_F(TeleAgentTest, TheSettingsAreStoredUnderTheirNamesInTheirOrder) {
  TTestAlarmAgent* agent = NewAgent();
  EXPECT_EQ(stored_names_test::DeclaredNames(*agent),
            "1:Title 2:Abort 3:Reset 4:DelayOk 5:DelayError 6:DelayTenta 7:MaxTenta "
            "8:DelayDisabled 9:DelayWDExch 11:HoldOnError 12:OldOfEvent");
  // Read back through the table as written, each row of its own kind.
  struct Case {
    int32_t index;
    uint8_t type;
    std::string text;
  };
  const Case cases[] = {
      {kAgentPropTitle, kVtString, ""},        {kAgentPropDelayOk, kVtLong, "60"},
      {kAgentPropDelayError, kVtLong, "3600"}, {kAgentPropDelayTenta, kVtLong, "60"},
      {kAgentPropMaxTenta, kVtLong, "3"},      {kAgentPropDelayDisabled, kVtLong, "600"},
      {kAgentPropDelayWDExch, kVtLong, "2"},   {kAlarmPropHoldOnError, kVtBoolean, "1"},
      {kAlarmPropOldOfEvent, kVtLong, "0"},
  };
  for (const Case& c : cases) {
    TVODRecord rec;
    ASSERT_TRUE(agent->GetProperty(c.index, rec)) << c.index;
    EXPECT_EQ(rec.ValueType, c.type) << c.index;
    EXPECT_EQ(c.type == kVtString ? std::string(rec.Text()) : IntToText(ValueAsLong(rec)), c.text)
        << c.index;
  }
  // No modem set on this product; the abort and reset links are their
  // alias nodes' own.
  EXPECT_EQ(agent->PropertyNode(kAgentPropModemSet), nullptr);
  EXPECT_EQ(agent->ModemSet(), nullptr);
  TVODRecord rec;
  EXPECT_FALSE(agent->GetProperty(kAgentPropAbort, rec));
}

TEST_F(TeleAgentTest, NewAgentsAreNamedT001ToT999AndOnlyAgentClassesAreMade) {
  TTestAlarmAgent* first = NewAgent();
  EXPECT_EQ(first->GetName().Str(), "T001");
  EXPECT_EQ(NewAgent()->GetName().Str(), "T002");
  TNod::Free(first);
  EXPECT_EQ(NewAgent()->GetName().Str(), "T001");  // the first free name
  EXPECT_EQ(folder->NewAgent(TNodFolder::StaticClass()), nullptr);
  EXPECT_EQ(folder->NewAgent(TNodAgentTeleAlarm::StaticClass()), nullptr);  // abstract
  // Every other name taken (by anything: a name is a name).
  for (int i = 3; i <= 999; ++i) {
    ASSERT_NE(folder->AddChild(TNodFolder::StaticClass(), "T" + IntToTextPadded(i, 3), false),
              nullptr);
  }
  EXPECT_EQ(folder->NewAgent(TTestAlarmAgent::StaticClass()), nullptr);
}

TEST_F(TeleAgentTest, CaptionIsTheTitleElseTheName) {
  TTestAlarmAgent* agent = NewAgent();
  EXPECT_EQ(agent->GetCaption(), "T001");
  TVODRecord rec;
  MakeValueString(rec, std::string(80, 'm'));
  agent->SetProperty(kAgentPropTitle, rec);
  EXPECT_EQ(agent->GetCaption(), std::string(63, 'm'));
}

TEST_F(TeleAgentTest, RunStateAndCanQueueForFollowTheAgentsActions) {
  TTestAlarmAgent* agent = NewAgent(false);
  TNodUser* bob = NewUser("Bob", agent);
  EXPECT_EQ(agent->RunState(), kAgentStopped);
  EXPECT_EQ(agent->StateCaption(), "Arr\xEAt\xE9");  // the page's language
  const TEnglish english;
  EXPECT_EQ(agent->StateCaption(), "Stop");
  agent->SetBoolean(true);
  EXPECT_EQ(agent->RunState(), kAgentStarted);
  auto* a = QueueTeleAction(std::make_unique<TTestDelivery>(agent, Entry(bob), bob, 1));
  EXPECT_EQ(agent->RunState(), kAgentRunning);
  EXPECT_EQ(agent->ActionCount(), 1);
  EXPECT_FALSE(agent->CanQueueFor(bob));  // pending
  a->Start();
  a->Fail(kComRefused, {});
  agent->SetBoolean(false);               // its retry is not run
  EXPECT_FALSE(agent->CanQueueFor(bob));  // inhibited
  RunSecs(a->Delays().DelayDisabled - 1);
  EXPECT_FALSE(agent->CanQueueFor(bob));
  RunSecs(2);
  // Served again once DelayDisabled has passed, though the failed action
  // is still shown.
  EXPECT_TRUE(agent->CanQueueFor(bob));
  EXPECT_EQ(folder->FindAction(agent, bob), a);
  agent->SetFlag(uint8_t(kComNoConnexion));
  EXPECT_TRUE(agent->InError());
  agent->SetBoolean(true);
  EXPECT_EQ(agent->StateCaption(), "Run (No Connexion)");
  SetLanguage(kLangFrench);
  EXPECT_EQ(agent->StateCaption(), "En cours (No Connexion)");
  agent->SetFlag(uint8_t(kComWait));
  EXPECT_FALSE(agent->InError());
}

TEST_F(TeleAgentTest, RecipientsAreTheUsersWhoseEntriesNameTheAgent) {
  TTestAlarmAgent* agent = NewAgent();
  TNodUser* bob = NewUser("Bob", agent);
  TNodUser* eve = NewUser("Eve", agent);
  NewUser("Ann", NewAgent());
  const std::vector<TNod*> recipients = agent->Recipients();
  ASSERT_EQ(recipients.size(), 2u);
  EXPECT_EQ(recipients[0], bob);
  EXPECT_EQ(recipients[1], eve);
  EXPECT_EQ(agent->CountRecipients(TNodUser::StaticClass()), 2);
  EXPECT_EQ(agent->CountRecipients(TNodFolderTelegestion::StaticClass()), 0);
}

}  // namespace
