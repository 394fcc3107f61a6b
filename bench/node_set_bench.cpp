// Node sets: filling a set from a filter walk over 100,000 nodes.
//
// The walk runs in 3 ms slices (kSetSliceMs), one per scheduler pass, on the host clock
// as in the station; each pass is timed and the longest one reported
// (longest_pass_ms), with the number of passes the walk took and its total
// time. Side by side: the same walk done at once (Action -3), and what one
// would otherwise write, a bare walk of the tree collecting the same nodes
// into a std::vector (no subscription, no slicing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/node_set.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"

namespace {

constexpr int kNodes = 100000;
constexpr int32_t kClassIdVarLong = 36;

struct TSetTree {
  TNodRootPtr root;
  TNod* data = nullptr;
  TNodSet* set = nullptr;
};

// ":Data" holds kNodes Long variables in folders of 1,000; ":Set.S1" the set,
// filtering the Long variables below ":Data".
TSetTree& Tree() {
  static TSetTree tree = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    KernelClock().SetSource(nullptr);
    ClockTick();
    TSetTree t;
    t.root = TNodRoot::CreateRoot();
    TNod* sets = TNod::Create(TNodFolderSet::StaticClass(), "Set", t.root.get());
    t.set = static_cast<TNodSet*>(TNod::Create(TNodSet::StaticClass(), "S1", sets));
    t.data = TNod::Create(TNodFolder::StaticClass(), "Data", t.root.get());
    TNod* folder = nullptr;
    for (int i = 0; i < kNodes; ++i) {
      if (i % 1000 == 0) {
        folder = TNod::Create(TNodFolder::StaticClass(), "F" + std::to_string(i / 1000), t.data);
      }
      TNod::Create(TNodVarLong::StaticClass(), "V" + std::to_string(i), folder);
    }
    t.root->RunTasks();  // starts the tree
    t.root->AssignMissingIDs();
    t.set->SetChildText(kSetPropFilterRoot, ":Data");
    t.set->SetChildLong(kSetPropFilterVODClass, kClassIdVarLong);
    return t;
  }();
  return tree;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_SetFilterInSlices(benchmark::State& state) {
  TSetTree& t = Tree();
  double longest = 0;
  double passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    t.set->Clear();
    state.ResumeTiming();
    // The write runs the first slice; each pass then runs one more.
    auto start = std::chrono::steady_clock::now();
    t.set->SetChildSmall(kSetPropAction, kSetActionAdd);
    longest = std::max(longest, Ms(std::chrono::steady_clock::now() - start));
    passes += 1;
    while (t.set->CurrentAction() != kSetActionIdle) {
      ClockTick();
      start = std::chrono::steady_clock::now();
      t.root->RunTasks();
      longest = std::max(longest, Ms(std::chrono::steady_clock::now() - start));
      passes += 1;
    }
    if (t.set->MemberCount() != kNodes) state.SkipWithError("not every node was added");
  }
  state.counters["longest_pass_ms"] = longest;
  state.counters["passes"] = benchmark::Counter(passes, benchmark::Counter::kAvgIterations);
  state.counters["nodes_per_s"] =
      benchmark::Counter(double(kNodes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SetFilterInSlices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetFilterAtOnce(benchmark::State& state) {
  TSetTree& t = Tree();
  for (auto _ : state) {
    state.PauseTiming();
    t.set->Clear();
    state.ResumeTiming();
    t.set->SetChildSmall(kSetPropAction, -kSetActionAdd);
    if (t.set->MemberCount() != kNodes) state.SkipWithError("not every node was added");
  }
  state.counters["nodes_per_s"] =
      benchmark::Counter(double(kNodes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SetFilterAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareWalkIntoVector(benchmark::State& state) {
  TSetTree& t = Tree();
  const TNodClass& cls = TNodVarLong::StaticClass();
  std::vector<TNod*> nodes;
  for (auto _ : state) {
    nodes.clear();
    for (TNod* n = t.data->NextInTreeOfClass(t.data, cls); n != nullptr;
         n = n->NextInTreeOfClass(t.data, cls)) {
      nodes.push_back(n);
    }
    benchmark::DoNotOptimize(nodes.data());
  }
  if (nodes.size() != size_t(kNodes)) state.SkipWithError("walk missed nodes");
  state.counters["nodes_per_s"] =
      benchmark::Counter(double(kNodes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareWalkIntoVector)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetClear(benchmark::State& state) {
  TSetTree& t = Tree();
  for (auto _ : state) {
    state.PauseTiming();
    t.set->SetChildSmall(kSetPropAction, -kSetActionAdd);
    state.ResumeTiming();
    t.set->Clear();
  }
  state.counters["nodes_per_s"] =
      benchmark::Counter(double(kNodes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SetClear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
