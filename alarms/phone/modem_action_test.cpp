// Modem-call actions on simulated lines and the injected clock: the modem
// search (two actions never share a line, a line outside the agent's set
// is never taken, 60 s without a free line gives 21 without counting an
// attempt, the tree searched first), and the outcome of a call from
// progress mark 0, with the retries and the last attempt's 8.
#include <gtest/gtest.h>

#include <vector>

#include "alarms/phone/phone_test_fixture.h"

namespace {

using namespace phone_test;

class ModemActionTest : public PhoneFixture {};

TEST_F(ModemActionTest, TwoActionsDueTogetherNeverTakeTheSameModem) {
  TNod* a = AddLine(fake.hardware, "ModemA");
  TNod* b = AddLine(fake.hardware, "ModemB");
  TATActionTeleAlarmRTC* first = Queue();
  TATActionTeleAlarmRTC* second = Queue();
  ASSERT_TRUE(RunUntil([&] { return first->CallStep() >= kCallDialling &&
                                    second->CallStep() >= kCallDialling; }));
  ASSERT_NE(first->Modem(), nullptr);
  ASSERT_NE(second->Modem(), nullptr);
  EXPECT_NE(first->Modem(), second->Modem());
  EXPECT_EQ(fake.lines[a].dialled.size(), 1u);
  EXPECT_EQ(fake.lines[b].dialled.size(), 1u);
  EXPECT_EQ(fake.lines[a].dialled[0], "0140506070");
  EXPECT_EQ(TATActionTeleModem::HolderOf(*a), first->Modem() == a ? first : second);
  // The request carries the action's id and the agent's protocol.
  EXPECT_EQ(first->Request().ActionId, int32_t(first->Id));
  EXPECT_EQ(first->Request().ProtocolNumber, 2);
}

// A line whose data connection keeps waiting after a busy or unanswered
// number: the attempt ends after the dialling limit with 9, and is retried.
TEST_F(ModemActionTest, AnAttemptThatNeverConnectsEndsAfterTheDiallingLimit) {
  TNod* a = AddLine(fake.hardware, "ModemA");
  fake.lines[a].far = Far::kNeverConnects;
  TATActionTeleAlarmRTC* call = Queue();
  ASSERT_TRUE(RunUntil([&] { return call->CallStep() == kCallDialling; }));
  RunSecs(kDialLimitSecs - 2);
  EXPECT_EQ(call->CallStep(), kCallDialling);
  EXPECT_EQ(call->State(), kActionInit);
  ASSERT_TRUE(RunUntil([&] { return call->State() == kActionWaitRetry; }, 4));
  EXPECT_EQ(call->Attempts(), 1);
  // The line is hung up at the next execute.
  EXPECT_TRUE(RunUntil([&] { return fake.lines[a].ends >= 1; }, 3));
}

TEST_F(ModemActionTest, NoFreeModemFor60sGives21AndANewSearchWithoutCountingAnAttempt) {
  TNod* a = AddLine(fake.hardware, "ModemA");
  TATActionTeleAlarmRTC* holder = Queue();
  ASSERT_TRUE(RunUntil([&] { return holder->CallStep() == kCallConnected; }));
  TATActionTeleAlarmRTC* waiter = Queue();
  ASSERT_TRUE(RunUntil([&] { return waiter->State() == kActionInit; }));
  RunSecs(30);
  EXPECT_EQ(waiter->State(), kActionInit);  // still searching
  EXPECT_EQ(waiter->CallStep(), kCallSearch);
  ASSERT_TRUE(RunUntil([&] { return waiter->Result() == uint8_t(kComNoModem); }, 40));
  EXPECT_EQ(waiter->Attempts(), 0);
  // Back to waiting for its call, then a new search.
  ASSERT_TRUE(RunUntil([&] { return waiter->State() == kActionInit; }, 5));
  EXPECT_EQ(waiter->Attempts(), 0);
  EXPECT_EQ(fake.lines[a].dialled.size(), 1u);  // only the holder's call
  // The line comes free: the waiter takes it.
  holder->SetMark(kMarkLog, kMarkDone);
  fake.lines[a].connected = false;
  ASSERT_TRUE(RunUntil([&] { return waiter->CallStep() >= kCallDialling; }, 70));
  EXPECT_EQ(waiter->Modem(), a);
  EXPECT_EQ(holder->State(), kActionConfirmed);
  EXPECT_EQ(fake.lines[a].dialled.size(), 2u);
}

TEST_F(ModemActionTest, AModemOutsideTheAgentsSetIsNeverTaken) {
  TNod* outside = AddLine(fake.hardware, "ModemA");
  TNod* member = AddLine(fake.resources, "ModemB");
  fake.lines[member].ready = false;
  auto* set = static_cast<TNodSet*>(root->AddChild(TNodSet::StaticClass(), "Modems", true));
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(set->AddMember(member));
  TATActionTeleAlarmRTC* action = Queue(set);
  ASSERT_TRUE(RunUntil([&] { return action->Result() == uint8_t(kComNoModem); }, 70));
  EXPECT_TRUE(fake.lines[outside].dialled.empty());
  EXPECT_EQ(action->Modem(), nullptr);
  // The member comes free: it is the one taken, in the resource tree.
  fake.lines[member].ready = true;
  ASSERT_TRUE(RunUntil([&] { return action->CallStep() >= kCallDialling; }, 10));
  EXPECT_EQ(action->Modem(), member);
  EXPECT_EQ(folder->SearchResources, 1);
  EXPECT_TRUE(fake.lines[outside].dialled.empty());
}

TEST_F(ModemActionTest, TheSearchStaysOnTheTreeThatLastGaveAModem) {
  TNod* hard = AddLine(fake.hardware, "ModemA");
  TNod* deep = AddLine(fake.resources->AddChild(TNodFolder::StaticClass(), "Sub", true), "ModemB");
  fake.lines[hard].ready = false;
  TATActionTeleAlarmRTC* first = Queue();
  ASSERT_TRUE(RunUntil([&] { return first->CallStep() == kCallConnected; }));
  EXPECT_EQ(first->Modem(), deep);  // found depth first in the resources
  EXPECT_EQ(folder->SearchResources, 1);
  // Both free: the resources are tried first now.
  fake.lines[hard].ready = true;
  first->SetMark(kMarkLog, kMarkDone);
  fake.lines[deep].connected = false;
  ASSERT_TRUE(RunUntil([&] { return first->State() == kActionConfirmed; }));
  RunSecs(1);  // the release
  TATActionTeleAlarmRTC* second = Queue();
  ASSERT_TRUE(RunUntil([&] { return second->CallStep() >= kCallDialling; }));
  EXPECT_EQ(second->Modem(), deep);
}

TEST_F(ModemActionTest, AnAnsweredCallWithoutVerdictFailsWith9RetriesAndEndsWith8) {
  TNod* a = AddLine(fake.hardware, "ModemA");
  SetAgentLong(kAgentPropMaxTenta, 3);
  SetAgentLong(kAgentPropDelayTenta, 10);
  TATActionTeleAlarmRTC* action = Queue();
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(RunUntil([&] { return action->CallStep() == kCallConnected; }, 60));
    EXPECT_EQ(action->Mark(kMarkLog), kMarkAsked);  // answered
    fake.lines[a].connected = false;                 // dropped without verdict
    ASSERT_TRUE(RunUntil([&] { return action->State() != kActionInit; }));
    if (attempt < 3) {
      EXPECT_EQ(action->State(), kActionWaitRetry);
      EXPECT_EQ(action->Attempts(), attempt);
    }
  }
  EXPECT_EQ(action->State(), kActionError);
  EXPECT_EQ(action->Result(), uint8_t(kComErrorParam));
  // Each call failed with 9; after the last one the action ends with 8.
  const std::vector<uint8_t> expected = {9, 9, 9};
  EXPECT_EQ(agent->failures, expected);
  EXPECT_EQ(fake.lines[a].dialled.size(), 3u);
  RunSecs(2);
  EXPECT_EQ(fake.lines[a].ends, 3);  // every call hung up
  EXPECT_EQ(action->Modem(), nullptr);
}

// The outcome of a connected call from mark 0, on a tick or when the line
// drops.
TEST_F(ModemActionTest, TheDriversMarkDecidesTheOutcome) {
  struct Case {
    uint8_t mark;
    bool drop;
    uint8_t state;
    uint8_t code;  // the failure's code (none: 0)
  };
  const Case cases[] = {
      {kMarkDone, false, kActionConfirmed, 0},
      {kMarkDone, true, kActionConfirmed, 0},
      {kMarkFailed, false, kActionError, uint8_t(kComRefused)},
      {kMarkNone, false, kActionError, uint8_t(kComErrorUnknown)},
  };
  TNod* a = AddLine(fake.hardware, "ModemA");
  SetAgentLong(kAgentPropMaxTenta, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mark) * 10 + c.drop);
    TATActionTeleAlarmRTC* action = Queue();
    ASSERT_TRUE(RunUntil([&] { return action->CallStep() == kCallConnected; }, 60));
    action->SetMark(kMarkLog, c.mark);
    if (c.drop) fake.lines[a].connected = false;
    ASSERT_TRUE(RunUntil([&] { return action->State() >= kActionConfirmed; }, 10));
    EXPECT_EQ(action->State(), c.state);
    EXPECT_EQ(agent->failures.empty() ? 0 : agent->failures.front(), c.code);
    agent->failures.clear();
    RunSecs(1);
    EXPECT_EQ(action->Modem(), nullptr);
    folder->FreeAction(action);
    RunSecs(1);
  }
}

TEST_F(ModemActionTest, NoNumberFailsWith8WithoutTakingAModem) {
  TNod* a = AddLine(fake.hardware, "ModemA");
  agent->PropertyNode(kPhoneAgentPropPhoneNumber)->SetText("");
  SetAgentLong(kAgentPropMaxTenta, 1);
  TATActionTeleAlarmRTC* action = Queue();
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionError; }));
  ASSERT_FALSE(agent->failures.empty());
  EXPECT_EQ(agent->failures.front(), uint8_t(kComErrorParam));
  EXPECT_TRUE(fake.lines[a].dialled.empty());
}

}  // namespace

namespace {

TEST(DialString, OnlyDigitsAndDialCharactersReachTheModem) {
  const struct {
    const char* text;
    bool dialled;
  } cases[] = {
      {"0140506070", true},  {"+33 140", false},  {"0,,123#*", true},   {"P0140", true},
      {"T0140W22", true},    {"123;", true},      {"12;3", false},      {"", false},
      {"0140\rATH", false}, {"0140\nAT", false}, {"0140ATZ", false},  {"1;;", false},
      {"0123456789012345678901234567890123456789012345678", false},  // 49
      // A DTMF page: the invitation tone, a pause, digits A to D.
      {"T0140&,4711A*12*2#;", true}, {"0140@5", true}, {"0140ATDL", false},
      {"0140S=1", false},           {"0140E", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDialString(c.text), c.dialled) << c.text;
}

TEST_F(ModemActionTest, ANumberThatIsNoDialStringIsNeverDialled) {
  TNod* a = AddLine(fake.hardware, "ModemA");
  agent->PropertyNode(kPhoneAgentPropPhoneNumber)->SetText("0140\rATH0");
  SetAgentLong(kAgentPropMaxTenta, 1);
  TATActionTeleAlarmRTC* action = Queue();
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionError; }));
  ASSERT_FALSE(agent->failures.empty());
  EXPECT_EQ(agent->failures.front(), uint8_t(kComErrorParam));
  EXPECT_TRUE(fake.lines[a].dialled.empty());
}

}  // namespace
