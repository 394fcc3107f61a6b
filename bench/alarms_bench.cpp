// The telegestion core's pace and look-ups.
//
// The queue's pace is one action per scheduler pass and one recipient entry
// per alarm agent run (100 ms): with 1,000 users bound to one agent, the
// time until each has its first action is a matter of simulated seconds,
// reported as the counter sim_s (and passes, the scheduler passes it took);
// the wall time is what those passes cost.
//
// The look-ups an agent makes on every run (CanQueueFor, FindAction by
// agent and recipient) walk the queue; they are set beside what one would
// otherwise write, an index of the queued actions by recipient
// (std::unordered_multimap), with 1,000 actions queued. Each runs a fixed
// number of iterations: the queue of 1,000 is built once per benchmark.
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "alarms/core/alarm_test_tree.h"

namespace {

using namespace alarm_test;

// 1,000 users bound to one agent and one event for all of them.
void BM_FirstActionForEveryUser(benchmark::State& state) {
  const int users = int(state.range(0));
  double sim_secs = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TAlarmTestTree tree;
    tree.Build();
    TTestAlarmAgent* agent = tree.NewAgent();
    for (int i = 0; i < users; ++i) tree.NewUser("U" + std::to_string(i), agent);
    const int32_t start = UptimeSecs();
    tree.AddEvent("ON");
    state.ResumeTiming();
    int64_t n = 0;
    while (agent->created < users && n < 10000000) {
      tree.RunMs(10);
      ++n;
    }
    state.PauseTiming();
    sim_secs = UptimeSecs() - start;
    passes = n;
    tree.Free();
    state.ResumeTiming();
  }
  state.counters["sim_s"] = sim_secs;
  state.counters["passes"] = double(passes);
}
BENCHMARK(BM_FirstActionForEveryUser)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A tree with n actions queued, one per user, of one disabled agent (its
// actions are visited, not run).
struct TQueued {
  explicit TQueued(int n) {
    tree.Build();
    agent = tree.NewAgent(false);
    for (int i = 0; i < n; ++i) {
      TNodUser* user = tree.users->GetOrCreateUser("U" + std::to_string(i), kUserLevelUser, false);
      users.push_back(user);
      QueueTeleAction(std::make_unique<TTestDelivery>(agent, user->DiffArg(1), user, 1));
    }
  }
  ~TQueued() { tree.Free(); }
  TAlarmTestTree tree;
  TTestAlarmAgent* agent = nullptr;
  std::vector<TNodUser*> users;
};

void BM_CanQueueFor(benchmark::State& state) {
  TQueued q(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(q.agent->CanQueueFor(q.users[i]));
    i = (i + 1) % q.users.size();
  }
}
BENCHMARK(BM_CanQueueFor)->Arg(1000)->Iterations(100000);

void BM_FindActionByRecipient(benchmark::State& state) {
  TQueued q(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(q.tree.folder->FindAction(q.agent, q.users[i]));
    i = (i + 1) % q.users.size();
  }
}
BENCHMARK(BM_FindActionByRecipient)->Arg(1000)->Iterations(100000);

void BM_FindActionById(benchmark::State& state) {
  TQueued q(int(state.range(0)));
  uint32_t id = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindTeleAction(id));
    id = id % uint32_t(state.range(0)) + 1;
  }
}
BENCHMARK(BM_FindActionById)->Arg(1000)->Iterations(1000000);

// What one would otherwise write: the queued actions indexed by recipient.
void BM_IndexedLookupByRecipient(benchmark::State& state) {
  TQueued q(int(state.range(0)));
  std::unordered_multimap<const TNod*, TATAction*> index;
  for (TATAction* a = q.tree.folder->FirstAction(); a != nullptr;
       a = TNodTeleActionFolder::NextAction(a)) {
    index.emplace(a->Recipient(), a);
  }
  size_t i = 0;
  for (auto _ : state) {
    auto range = index.equal_range(q.users[i]);
    bool pending = false;
    for (auto it = range.first; it != range.second; ++it) {
      pending |= it->second->Agent() == q.agent && it->second->State() < kActionConfirmed;
    }
    benchmark::DoNotOptimize(pending);
    i = (i + 1) % q.users.size();
  }
}
BENCHMARK(BM_IndexedLookupByRecipient)->Arg(1000)->Iterations(1000000);

// One scheduler pass of the folder alone: one action looked at.
void BM_QueueStep(benchmark::State& state) {
  TQueued q(int(state.range(0)));
  for (auto _ : state) q.tree.folder->RunQueueStep();
}
BENCHMARK(BM_QueueStep)->Arg(1000)->Iterations(1000000);

}  // namespace
