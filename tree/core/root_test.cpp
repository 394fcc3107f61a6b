#include "tree/core/root.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tree/core/core_test_nodes.h"

namespace core_test {
namespace {

using Scheduler = TreeFixture;
using Strings = std::vector<std::string>;

// A node that runs every pass (timer stopped), counting its cycles.
TTestNode* Scheduled(TreeFixture& f, TNod* parent, std::string_view name) {
  TTestNode* n = f.Add(parent, name);
  n->schedule_on_start = true;
  return n;
}

TEST_F(Scheduler, FirstPassStartsTheTreeAndRunsNoCycle) {
  TTestNode* a = Scheduled(*this, root.get(), "A");
  EXPECT_FALSE(root->Started());
  root->RunTasks();
  EXPECT_TRUE(root->Started());
  EXPECT_EQ(a->State(), kNodRunning);
  EXPECT_TRUE(a->IsScheduled());
  EXPECT_EQ(a->CycleCount(), 0u);
  Pass();
  EXPECT_EQ(a->CycleCount(), 0u);  // this pass cleared the figures
  Pass();
  EXPECT_EQ(a->CycleCount(), 1u);
  EXPECT_EQ(root->TaskCount(), 1);
}

TEST_F(Scheduler, TimersDecideWhenANodeRuns) {
  TTestNode* a = Scheduled(*this, root.get(), "A");
  root->RunTasks();
  Pass();
  a->ScheduleIn(50000);  // capped at 40,000 ms
  int runs = 0;
  a->on_cycle = [&](TTestNode*) { ++runs; };
  for (int i = 0; i < 399; ++i) Pass(100);
  EXPECT_EQ(runs, 0);
  Pass(100);
  EXPECT_EQ(runs, 1);
  // Not re-armed: marked stopped once done, it runs on every pass.
  Pass(10);
  Pass(10);
  EXPECT_EQ(runs, 3);
  a->ScheduleIn(25);
  Pass(10);
  Pass(10);
  EXPECT_EQ(runs, 3);
  Pass(10);
  EXPECT_EQ(runs, 4);
}

TEST_F(Scheduler, TaskListKeepsRegistrationOrderAndSkipsIdleNodes) {
  TTestNode* a = Scheduled(*this, root.get(), "A");
  TTestNode* b = Scheduled(*this, root.get(), "B");
  TTestNode* c = Scheduled(*this, root.get(), "C");
  root->RunTasks();
  Pass();
  b->ApplyAction(kActStop);  // stopped: out of the list
  b->SetScheduled(true);     // and refused entry
  EXPECT_FALSE(b->IsScheduled());
  // Entered in the reverse order now.
  a->SetScheduled(false);
  a->SetScheduled(true);
  Log().clear();
  Pass();
  EXPECT_EQ(Log(), (Strings{"cycle C", "cycle A"}));
  TTestNode* built = Add(root.get(), "Built");  // never started
  built->SetScheduled(true);
  Log().clear();
  Pass();
  EXPECT_EQ(Log(), (Strings{"cycle C", "cycle A"}));
  EXPECT_EQ(c->CycleCount(), 2u);
}

TEST_F(Scheduler, NodesEnteredDuringAPassWaitForTheNext) {
  TTestNode* a = Scheduled(*this, root.get(), "A");
  TTestNode* b = Add(root.get(), "B");
  root->RunTasks();
  a->on_cycle = [&](TTestNode*) { b->SetScheduled(true); };
  Pass();
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "cycle B"), 0);
  Pass();
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "cycle B"), 1);
}

TEST_F(Scheduler, RunTimesAndPassFiguresFollowTheClock) {
  TTestNode* slow = Scheduled(*this, root.get(), "Slow");
  TTestNode* fast = Scheduled(*this, root.get(), "Fast");
  root->RunTasks();
  Pass();  // the statistics restart here
  EXPECT_EQ(root->ShortestPass(), 10000);
  int64_t work = 25;
  slow->on_cycle = [&](TTestNode*) { clock.Advance(work); };
  Pass(10);
  EXPECT_EQ(slow->LongestRun(), 25);
  EXPECT_EQ(fast->LongestRun(), 0);
  EXPECT_EQ(root->LastPass(), 25);
  work = 5;
  Pass(10);
  EXPECT_EQ(slow->LongestRun(), 25);
  EXPECT_EQ(root->ShortestPass(), 5);
  EXPECT_EQ(root->LongestPass(), 25);
  work = 45000;
  Pass(10);
  EXPECT_EQ(slow->LongestRun(), 0xFFFF);
  EXPECT_EQ(root->LongestPass(), 0xFFFF);
  // The statistics-clear command: every figure from zero at the next pass.
  root->ResetStatistics();
  work = 0;
  Pass(10);
  EXPECT_EQ(slow->LongestRun(), 0);
  EXPECT_EQ(slow->CycleCount(), 0u);
  EXPECT_EQ(root->ShortestPass(), 10000);
  EXPECT_EQ(root->LongestPass(), 0);
  EXPECT_EQ(root->PassCount(), 0u);
}

TEST_F(Scheduler, AveragePeriodAndPackingEveryTenSeconds) {
  TTestNode* a = Scheduled(*this, root.get(), "A");
  TTestNode* b = Scheduled(*this, root.get(), "B");
  TTestNode* c = Scheduled(*this, root.get(), "C");
  root->RunTasks();
  Pass(10);
  root->DeleteChild(a);
  EXPECT_EQ(root->TaskCount(), 3);  // the slot stays empty for now
  for (int i = 0; i < 1000; ++i) Pass(10);
  EXPECT_EQ(root->TaskCount(), 2);
  EXPECT_EQ(root->AveragePeriod(), 10);
  // Slots were renumbered: leaving still finds the right one.
  b->SetScheduled(false);
  EXPECT_FALSE(b->IsScheduled());
  EXPECT_TRUE(c->IsScheduled());
  const uint32_t before = c->CycleCount();
  Pass(10);
  EXPECT_EQ(c->CycleCount(), before + 1);
}

TEST_F(Scheduler, CurrentNodeNamesTheRunningNode) {
  TTestNode* a = Scheduled(*this, Add(root.get(), "Folder"), "A");
  std::string seen;
  a->on_cycle = [&](TTestNode* self) { seen = CurrentNodeText(self->Root()); };
  root->RunTasks();
  Pass();
  Pass();
  EXPECT_EQ(seen, "Object::Folder.A");
  EXPECT_EQ(CurrentNodeText(root.get()), "Object:?");
  EXPECT_EQ(CurrentNodeText(nullptr), "Object:?");
}

// A cyclic action that throws leaves its node named for the fatal-error
// text; freeing that node afterwards must drop the name, not leave it dangling.
TEST_F(Scheduler, CurrentNodeOfAThrowingActionDiesWithTheNode) {
  TNod* folder = Add(root.get(), "Folder");
  TTestNode* a = Scheduled(*this, folder, "A");
  a->on_cycle = [](TTestNode*) { throw std::runtime_error("boom"); };
  root->RunTasks();
  bool thrown = false;
  try {
    Pass();
    Pass();
  } catch (const std::runtime_error&) {
    thrown = true;
  }
  ASSERT_TRUE(thrown);
  EXPECT_EQ(CurrentNodeText(root.get()), "Object::Folder.A");
  root->DeleteChild(folder);
  EXPECT_EQ(CurrentNodeText(root.get()), "Object:?");
}

TEST_F(Scheduler, DeleteLaterFreesAtTheNextPass) {
  TTestNode* a = Scheduled(*this, root.get(), "A");
  TTestNode* b = Scheduled(*this, root.get(), "B");
  root->RunTasks();
  Pass();
  a->on_cycle = [&](TTestNode* self) {
    self->DeleteLater(true);
    b->DeleteLater(true);
  };
  Pass();
  // A's own code asked: it stays for this pass. B's slot comes later in
  // the same pass, when no code of B runs.
  EXPECT_NE(root->ChildByName("A"), nullptr);
  EXPECT_EQ(root->ChildByName("B"), nullptr);
  Pass();
  EXPECT_EQ(root->ChildByName("A"), nullptr);
  EXPECT_EQ(root->ChildByName("B"), nullptr);
  EXPECT_EQ(root->LiveNodes(), 1u);
}

TEST_F(Scheduler, FreeingASubtreeEmptiesTheSlotsOfScheduledNodesInIt) {
  TTestNode* parent = Scheduled(*this, root.get(), "P");
  Scheduled(*this, parent, "C1");
  Scheduled(*this, parent, "C2");
  TTestNode* other = Scheduled(*this, root.get(), "Other");
  root->RunTasks();
  Pass();
  // The first node of the list frees the others during the pass.
  parent->on_cycle = [&](TTestNode*) { parent->DeleteChild(nullptr); };
  Log().clear();
  Pass();
  EXPECT_EQ(Log(), (Strings{"cycle P", "stop C1", "release C1", "stop C2", "release C2",
                            "cycle Other"}));
  EXPECT_EQ(other->CycleCount(), 1u);
}

TEST_F(Scheduler, ClockRefreshFollowsTheKernelSecond) {
  clock.SetUTC(725846400 + 3600);
  ClockTick();
  root->RefreshClock();
  EXPECT_EQ(root->CurrentSecond(), 725846400 + 3600);
  EXPECT_EQ(root->LocalTime(), UTCToLocal(725846400 + 3600));
  EXPECT_EQ(root->LocalDate().hour, SecsToDateRec(root->LocalTime()).hour);
  EXPECT_FALSE(root->AdoptClock(1000, 5));  // the kernel never sets the host clock
}

TEST_F(Scheduler, ManyPassesWithoutSleeping) {
  std::vector<TTestNode*> nodes;
  for (int i = 0; i < 50; ++i) {
    TTestNode* n = Scheduled(*this, root.get(), "N" + std::to_string(i));
    n->on_cycle = [i](TTestNode* self) { self->ScheduleIn(uint16_t(10 * (i + 1))); };
    nodes.push_back(n);
  }
  root->RunTasks();
  Pass(10);
  for (int i = 0; i < 6000; ++i) Pass(10);  // one minute
  // Node i runs every 10 * (i + 1) ms, give or take one pass.
  for (int i = 0; i < 50; ++i) {
    const double expected = 60000.0 / (10 * (i + 1));
    EXPECT_NEAR(double(nodes[i]->CycleCount()), expected, expected * 0.1 + 2) << i;
  }
}

TEST_F(Scheduler, PassTimerTestMatchesTheKernelTimers) {
  for (int now = 0; now < 60000; now += 997) {
    clock.SetMonotonicMs(now);
    ClockTick();
    ASSERT_EQ(MsOfMinute(), now);
    for (int timer = 0; timer <= 60000; timer += 131) {
      uint16_t a = uint16_t(timer), b = uint16_t(timer);
      ASSERT_EQ(NodTaskTimerDone(a, uint16_t(now)), MsTimerDone(b)) << now << " " << timer;
      ASSERT_EQ(a, b);
    }
    uint16_t stopped = kMsTimerStopped;
    ASSERT_TRUE(NodTaskTimerDone(stopped, uint16_t(now)));
  }
}

}  // namespace
}  // namespace core_test
