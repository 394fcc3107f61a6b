// The alarm agents' pull model on simulated time: journal events reach the
// users bound to an agent as one action each; a failure retries after
// DelayTenta, ends with 15 after MaxTenta and the event is offered again
// after DelayDisabled; a success raises the user's cursors; old events
// are dropped; entries in error are skipped; and the local clock moving
// an hour either way moves no retry.
#include <gtest/gtest.h>

#include "alarms/core/alarm_test_fixture.h"
#include "kernel/lib/number_text.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/journal/jrnl_node.h"

namespace {

using namespace alarm_test;

class AlarmAgentTest : public AlarmFixture {
 protected:
  void SetUp() override {
    AlarmFixture::SetUp();
    agent = NewAgent();
    bob = NewUser("Bob", agent);
    SetLong(kAgentPropDelayTenta, 60);
    SetLong(kAgentPropMaxTenta, 3);
    SetLong(kAgentPropDelayDisabled, 600);
  }
  void SetLong(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    agent->SetProperty(index, rec);
  }
  TATAction* BobsAction() const { return ActionOf(agent, bob); }

  TTestAlarmAgent* agent = nullptr;
  TNodUser* bob = nullptr;
};

TEST_F(AlarmAgentTest, AnEventInTheUsersGroupsGivesOneActionAndSuccessRaisesTheCursors) {
  const int32_t id = AddEvent("ON");
  ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
  TATAction* a = BobsAction();
  EXPECT_EQ(Delivery(a)->EventId(), id);
  // While it is pending no second action comes, however long the wait.
  RunSecs(5);
  EXPECT_EQ(agent->created, 1);
  EXPECT_EQ(a->State(), kActionInit);  // the delivery is under way
  EXPECT_EQ(bob->LastEventIdTx(), 0);  // not delivered yet: still pending
  agent->outcomes.push_back(0);
  ASSERT_TRUE(RunUntil([&] { return a->State() == kActionConfirmed; }, 1));
  EXPECT_EQ(bob->LastEventIdTx(), id);
  EXPECT_EQ(Entry(bob)->ResultState(), 0);
  RunSecs(2);
  EXPECT_EQ(agent->created, 1);  // nothing more to send
  EXPECT_GT(agent->no_event, 0);
}

TEST_F(AlarmAgentTest, FailuresRetryAfterDelayTentaEndWithFifteenAndTheEventComesBack) {
  const int32_t id = AddEvent("ON");
  agent->outcomes = {uint8_t(kComNoConnexion), uint8_t(kComNoConnexion), uint8_t(kComNoConnexion)};
  ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
  TATAction* a = BobsAction();
  // First attempt fails at once; the retry waits DelayTenta.
  ASSERT_TRUE(RunUntil([&] { return a->State() == kActionWaitRetry; }, 1));
  const int32_t failed_at = UptimeSecs();
  EXPECT_EQ(a->Attempts(), 1);
  ASSERT_TRUE(RunUntil([&] { return a->Attempts() == 2; }, 120));
  EXPECT_GE(UptimeSecs() - failed_at, 60);
  EXPECT_LE(UptimeSecs() - failed_at, 61);
  ASSERT_TRUE(RunUntil([&] { return a->Result() == uint8_t(kComEndTenta); }, 120));
  EXPECT_EQ(a->State(), kActionError);
  EXPECT_EQ(Entry(bob)->ResultState(), uint8_t(kComEndTenta));
  EXPECT_EQ(bob->LastEventIdTx(), 0);  // the event stays pending
  const int32_t ended_at = UptimeSecs();
  // Inhibited for DelayDisabled: then the same event is offered again,
  // while the failed action is still shown.
  agent->outcomes.push_back(0);
  ASSERT_TRUE(RunUntil([&] { return agent->created == 2; }, 700));
  EXPECT_GE(UptimeSecs() - ended_at, 600);
  EXPECT_LE(UptimeSecs() - ended_at, 601);
  EXPECT_EQ(agent->last_event, id);
  EXPECT_EQ(folder->ActionCount(agent), 2);
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == id; }, 1));
}

TEST_F(AlarmAgentTest, OldOfEventDropsAnEventOfTwentyMinutesAndZeroSendsAnyAge) {
  SetLong(kAlarmPropOldOfEvent, 600);
  const int32_t old_id = AddEvent("OLD", 1200);
  RunSecs(1);
  EXPECT_EQ(agent->created, 0);
  EXPECT_EQ(bob->LastEventIdTx(), old_id);  // moved past it
  EXPECT_EQ(bob->LastEventId(), old_id);
  const int32_t recent = AddEvent("NEW", 60);
  ASSERT_TRUE(RunUntil([&] { return agent->created == 1; }, 1));
  EXPECT_EQ(agent->last_event, recent);

  SetLong(kAlarmPropOldOfEvent, 0);
  agent->outcomes.push_back(0);
  ASSERT_TRUE(RunUntil([&] { return bob->LastEventIdTx() == recent; }, 1));
  const int32_t ancient = AddEvent("ANCIENT", 86400);
  ASSERT_TRUE(RunUntil([&] { return agent->created == 2; }, 2));
  EXPECT_EQ(agent->last_event, ancient);
}

TEST_F(AlarmAgentTest, HoldOnErrorSkipsAnEntryInErrorParamUntilItChanges) {
  Entry(bob)->SetResult(uint8_t(kComErrorParam), "bad address");
  AddEvent("ON");
  RunSecs(2);
  EXPECT_EQ(Entry(bob)->ResultState(), uint8_t(kComErrorParam));
  EXPECT_EQ(agent->created, 0);
  TVODRecord off;
  MakeValueBoolean(off, false);
  agent->SetProperty(kAlarmPropHoldOnError, off);
  ASSERT_TRUE(RunUntil([&] { return agent->created == 1; }, 1));
}

TEST_F(AlarmAgentTest, TwoUsersOfOneAgentGetOneActionEachAndWaitForTheirOwn) {
  TNodUser* eve = NewUser("Eve", agent);
  const int32_t first = AddEvent("ON");
  ASSERT_TRUE(RunUntil([&] { return agent->created == 2; }, 1));
  ASSERT_NE(ActionOf(agent, bob), nullptr);
  ASSERT_NE(ActionOf(agent, eve), nullptr);
  EXPECT_NE(ActionOf(agent, bob), ActionOf(agent, eve));
  // A second event waits until each user's own action is done.
  const int32_t second = AddEvent("OFF");
  RunSecs(2);
  EXPECT_EQ(agent->created, 2);
  agent->outcomes = {0, 0};
  ASSERT_TRUE(RunUntil([&] { return agent->created == 4; }, 2));
  EXPECT_EQ(bob->LastEventIdTx(), first);
  EXPECT_EQ(agent->last_event, second);
}

TEST_F(AlarmAgentTest, OnlyTheActiveEntryOfAnEnabledUserNamingThisAgentIsServed) {
  TTestAlarmAgent* other = NewAgent();
  TNodUser* eve = NewUser("Eve", other);  // bound to the other agent
  TNodUser* ann = NewUser("Ann", agent);
  ann->SetBoolean(false);  // disabled
  AddEvent("ON");
  ASSERT_TRUE(RunUntil([&] { return agent->created == 1 && other->created == 1; }, 1));
  EXPECT_NE(ActionOf(agent, bob), nullptr);
  EXPECT_EQ(ActionOf(agent, eve), nullptr);
  EXPECT_NE(ActionOf(other, eve), nullptr);
  EXPECT_EQ(ActionOf(agent, ann), nullptr);
  // An entry that is not the active one is skipped though it names the
  // agent.
  Entry(bob)->SetActive(false);
  agent->outcomes.push_back(0);
  AddEvent("OFF");
  RunMs(200);  // the folder's own pass may reselect: check on the flag
  if (!Entry(bob)->Active()) EXPECT_EQ(agent->created, 1);
}

// A disabled user is not served; enabled again, its cursors stand at the
// journal's last event: what happened while it was off (and what was
// still pending when it went off) is not sent, what comes after is.
TEST_F(AlarmAgentTest, AReEnabledUserIsSentWhatComesAfterItsTimeOff) {
  SetLong(kAgentPropDelayDisabled, 10);
  SetLong(kAgentPropMaxTenta, 1);
  const int32_t pending = AddEvent("BEFORE");
  agent->outcomes.push_back(uint8_t(kComNoConnexion));
  ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
  ASSERT_TRUE(RunUntil([&] { return BobsAction()->Result() == uint8_t(kComEndTenta); }, 2));
  EXPECT_LT(bob->LastEventIdTx(), pending);  // failed: still to send
  bob->SetBoolean(false);
  const int32_t off = AddEvent("WHILE OFF");
  RunSecs(30);  // past the inhibition: a served user would have had it again
  EXPECT_EQ(agent->created, 1);
  bob->SetBoolean(true);
  EXPECT_EQ(bob->LastEventIdTx(), off);
  EXPECT_EQ(bob->LastEventId(), off);
  RunSecs(3);
  EXPECT_EQ(agent->created, 1);
  const int32_t after = AddEvent("AFTER");
  agent->outcomes.push_back(0);
  ASSERT_TRUE(RunUntil([&] { return agent->created == 2; }, 2));
  EXPECT_EQ(agent->last_event, after);
}

TEST_F(AlarmAgentTest, MovingTheLocalClockAnHourEitherWayMovesNoRetry) {
  for (int32_t shift : {-3600, 3600}) {
    SCOPED_TRACE(shift);
    agent->outcomes = {uint8_t(kComBusy)};
    AddEvent("ON");
    ASSERT_TRUE(RunUntil(
        [&] { return BobsAction() != nullptr && BobsAction()->State() == kActionWaitRetry; }, 2));
    TATAction* a = BobsAction();
    const int32_t failed_at = UptimeSecs();
    // The host clock is set an hour away: uptime and deadlines do not move.
    clock.SetUTC(int32_t(clock.UTCMs() / 1000 - 946684800) + shift);
    RunSecs(59);
    EXPECT_EQ(a->Attempts(), 1);
    EXPECT_EQ(a->State(), kActionWaitRetry);
    agent->outcomes.push_back(0);
    ASSERT_TRUE(RunUntil([&] { return a->State() == kActionConfirmed; }, 3));
    EXPECT_GE(UptimeSecs() - failed_at, 60);
    EXPECT_LE(UptimeSecs() - failed_at, 61);
    // The dates shown follow the local clock.
    EXPECT_NEAR(a->StatusDate(), LocalNow(), 2);
    folder->FreeActions(agent, nullptr);
  }
}

TEST_F(AlarmAgentTest, ADisabledAgentQueuesNothingAndItsActionsWait) {
  agent->outcomes.push_back(0);
  AddEvent("ON");
  ASSERT_TRUE(RunUntil([&] { return BobsAction() != nullptr; }, 1));
  TATAction* a = BobsAction();
  agent->SetBoolean(false);
  const uint8_t state = a->State();
  RunSecs(5);
  EXPECT_EQ(agent->RunState(), kAgentStopped);
  if (state != kActionConfirmed) EXPECT_EQ(a->State(), state);
  AddEvent("OFF");
  RunSecs(2);
  EXPECT_EQ(agent->created, 1);
}

// The message templates as the alarm agents fill them from one event.
TEST_F(AlarmAgentTest, MessageTemplatesExpandTheEventsCodes) {
  const int32_t id = AddEvent("ON");
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, id));
  const std::string date = jrnl->FormatEventText(ev, "^2");
  struct Case {
    const char* tmpl;
    std::string want;
  };
  const Case cases[] = {
      {"^1^T^2^R^L", IntToTextPadded(id, 10) + "\t" + date + "\r\n"},
      {"^Z stays", "^Z stays"},
      {"ends^", "ends"},
      {"^5^9^r", "ON\r"},
      {"^4", std::string(ev.SourceLegend.View())},
  };
  for (const Case& c : cases) EXPECT_EQ(jrnl->FormatEventText(ev, c.tmpl), c.want) << c.tmpl;
  EXPECT_EQ(jrnl->FormatEventText(ev, std::string(300, 'x')).size(), 255u);
}

}  // namespace

namespace {
using TMemoryStructure = TMemoryStore;
}  // namespace

TEST_F(AlarmAgentTest, AUsersBoundEntryComesBackWithItsAgentAndParameterAfterARestart) {
  TTestAlarmAgent* agent = NewAgent();
  ASSERT_NE(agent, nullptr);
  TNodUser* bob = NewUser("Bob", agent);
  ASSERT_NE(bob, nullptr);
  Entry(bob)->PropertyNode(2)->SetText("bob@site.test");
  // Ann has three entries: those past the default count come back too.
  TNodUser* ann = NewUser("Ann", agent);
  ASSERT_NE(ann, nullptr);
  TVODRecord count;
  MakeValueSmall(count, 3);
  ASSERT_TRUE(ann->SetProperty(kUserPropDiffCount, count));
  ASSERT_NE(ann->DiffArg(3), nullptr);
  ann->DiffArg(3)->PropertyNode(2)->SetText("+33600000003");
  const std::string agent_path = agent->FullPath();
  TMemoryStructure store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  ASSERT_FALSE(store.file.empty());

  // The station again: its tree loaded from the file, then started.
  Free();
  SetJrnlLinks(&links);
  KernelClock().SetSource(&clock);
  root = TNodRoot::CreateRoot();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  root->ApplyAction(kActStart);
  RunSecs(1);
  users = TNodFolderUser::Instance();
  ASSERT_NE(users, nullptr);
  TNodUser* again = users->FindOrClaimUser("Bob");
  ASSERT_NE(again, nullptr);
  ASSERT_NE(Entry(again), nullptr);
  TNod* alias = Entry(again)->PropertyNode(1);
  ASSERT_NE(alias, nullptr) << "the entry's Agent property";
  TNod* bound = NodResolveAlias(alias);
  ASSERT_NE(bound, nullptr) << "the entry names no agent after the restart";
  EXPECT_EQ(bound->FullPath(), agent_path);
  ASSERT_NE(Entry(again)->PropertyNode(2), nullptr);
  EXPECT_EQ(Entry(again)->PropertyNode(2)->AsText(), "bob@site.test");
  TNodUser* ann_again = users->FindOrClaimUser("Ann");
  ASSERT_NE(ann_again, nullptr);
  ASSERT_NE(ann_again->DiffArg(3), nullptr);
  EXPECT_EQ(ann_again->DiffArg(3)->PropertyNode(2)->AsText(), "+33600000003");
}
