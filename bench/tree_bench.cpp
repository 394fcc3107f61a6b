// The object tree: scheduler passes and structure save and load.
//
// Passes run on the host clock, as in the station. Side by side: a bare loop
// over the same nodes doing only the timer test (the floor of a pass), and,
// for the load, a plain parse of the same record stream that builds no node.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/class_registry.h"
#include "tree/core/plain_value.h"
#include "tree/core/root.h"

namespace {

// Counts its cycles; a trivial cyclic action.
class TBenchNode : public TNodMajor {
  BRIXY_NOD_CLASS(TBenchNode)

 public:
  void Action(int action) override {
    TNodMajor::Action(action);
    if (action == kActCycle) ++cycles;
  }
  uint64_t cycles = 0;

 protected:
  TBenchNode() = default;
};
BRIXY_NOD_CLASS_DEFINE(TBenchNode, TNodMajor)

// A started tree of n scheduled nodes in folders of 1,000; timers armed 40 s
// ahead (idle) or stopped (due on every pass).
TNodRootPtr ScheduledTree(int n, bool due, std::vector<TNod*>* nodes) {
  KernelClock().SetSource(nullptr);
  ClockTick();
  TNodRootPtr root = TNodRoot::CreateRoot();
  TNod* folder = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % 1000 == 0) {
      folder = TNod::Create(TNodFolder::StaticClass(), "F" + std::to_string(i / 1000), root.get());
    }
    TNod* node = TNod::Create(TBenchNode::StaticClass(), "N" + std::to_string(i), folder);
    if (nodes != nullptr) nodes->push_back(node);
  }
  root->RunTasks();  // starts the tree
  for (TNod* f = root->FirstChild(); f != nullptr; f = f->NextSibling()) {
    for (TNod* c = f->FirstChild(); c != nullptr; c = c->NextSibling()) {
      c->SetScheduled(true);
      if (!due) c->ScheduleIn(kMsTimerMaxDelay);
    }
  }
  root->RunTasks();  // clears the statistics
  return root;
}

void BM_PassIdle100k(benchmark::State& state) {
  TNodRootPtr root = ScheduledTree(100000, false, nullptr);
  for (auto _ : state) root->RunTasks();
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PassIdle100k)->Unit(benchmark::kMicrosecond);

// The floor: the same nodes, a vector of pointers and the timer test alone.
void BM_BareTimerLoop100k(benchmark::State& state) {
  std::vector<TNod*> nodes;
  TNodRootPtr root = ScheduledTree(100000, false, &nodes);
  for (auto _ : state) {
    int due = 0;
    for (TNod* n : nodes) {
      uint16_t timer = n->TaskTimer();
      due += MsTimerDone(timer) ? 1 : 0;
    }
    benchmark::DoNotOptimize(due);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_BareTimerLoop100k)->Unit(benchmark::kMicrosecond);

void BM_PassDue10k(benchmark::State& state) {
  TNodRootPtr root = ScheduledTree(10000, true, nullptr);
  for (auto _ : state) root->RunTasks();
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PassDue10k)->Unit(benchmark::kMicrosecond);

// The floor for due nodes: a virtual call per node from a vector.
void BM_BareVirtualCalls10k(benchmark::State& state) {
  std::vector<TNod*> nodes;
  TNodRootPtr root = ScheduledTree(10000, true, &nodes);
  for (auto _ : state) {
    for (TNod* n : nodes) n->Action(kActCycle);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BareVirtualCalls10k)->Unit(benchmark::kMicrosecond);

// ---- Save and load ---------------------------------------------------------

// n value nodes of every type in folders of `width`, each folder at the end
// of its own chain of `depth` nested folders (depth 0: folders right below
// the root).
TNodRootPtr ValueTree(int n, int width, int depth) {
  RegisterTreeCoreClasses();
  TNodRootPtr root = TNodRoot::CreateRoot();
  TBuffer blob;
  blob.AppendStr("a block of bytes");
  TNod* folder = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % width == 0) {
      TNod* top = root.get();
      for (int d = 0; d < depth; ++d) {
        const std::string name = d == 0 ? "C" + std::to_string(i / width) : "L" + std::to_string(d);
        top = TNod::Create(TNodFolder::StaticClass(), name, top);
      }
      folder = TNod::Create(TNodFolder::StaticClass(), "F" + std::to_string(i / width), top);
    }
    const uint8_t type = uint8_t(1 + i % 8);
    TNod* node = TNod::Create(NodClassForValueType(type), "V" + std::to_string(i), folder);
    switch (type) {
      case kVtBoolean: node->SetBoolean(i & 1); break;
      case kVtString: node->SetText("text " + std::to_string(i)); break;
      case kVtBLOB: node->SetBLOB(&blob); break;
      default: node->SetDouble(i * 0.25); break;
    }
  }
  root->AssignMissingIDs();
  return root;
}

std::string SavedStream(TNodRoot* root) {
  TVOD stream(0, 1 << 20);
  root->SetSaving(true);
  root->WriteRecords(stream, true);
  root->SetSaving(false);
  return std::string(stream.View());
}

void BM_Save100k(benchmark::State& state) {
  TNodRootPtr root = ValueTree(100000, 1000, 0);
  TVOD stream(0, 1 << 20);
  for (auto _ : state) {
    stream.Clear();
    root->SetSaving(true);
    root->WriteRecords(stream, true);
    root->SetSaving(false);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(root->LiveNodes()));
  state.counters["bytes"] = double(stream.Count());
}
BENCHMARK(BM_Save100k)->Unit(benchmark::kMillisecond);

// The structure file as saved: records, AES and CRC in the container.
void BM_SaveContainer100k(benchmark::State& state) {
  TNodRootPtr root = ValueTree(100000, 1000, 0);
  for (auto _ : state) {
    auto container = CreateVZ4From(nullptr);
    root->SetSaving(true);
    root->SaveToVZ4(*container, true);
    root->SetSaving(false);
    benchmark::DoNotOptimize(container->Count());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(root->LiveNodes()));
}
BENCHMARK(BM_SaveContainer100k)->Unit(benchmark::kMillisecond);

// Loads the stream of a tree of that shape into fresh roots.
void LoadShape(benchmark::State& state, int n, int width, int depth) {
  TNodRootPtr source = ValueTree(n, width, depth);
  const std::string bytes = SavedStream(source.get());
  const int64_t nodes = source->LiveNodes();
  source.reset();
  TVOD stream(0, 1 << 20);
  stream.AppendStr(bytes);
  for (auto _ : state) {
    state.PauseTiming();
    TNodRootPtr root = TNodRoot::CreateRoot();
    state.ResumeTiming();
    root->SetLoading(true);
    root->LoadFromStream(stream);
    root->SetLoading(false);
    root->AssignMissingIDs();
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * nodes);
}

void BM_Load100k(benchmark::State& state) { LoadShape(state, 100000, 1000, 0); }
BENCHMARK(BM_Load100k)->Unit(benchmark::kMillisecond)->Iterations(10);

// Ten folders of 10,000: the per-node cost must match the balanced tree's.
void BM_Load100kWide(benchmark::State& state) { LoadShape(state, 100000, 10000, 0); }
BENCHMARK(BM_Load100kWide)->Unit(benchmark::kMillisecond)->Iterations(10);

// Folders of 10, each 20 levels down: a deep tree (300,000 nodes in all).
void BM_Load100kDeep(benchmark::State& state) { LoadShape(state, 100000, 10, 20); }
BENCHMARK(BM_Load100kDeep)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadContainer100k(benchmark::State& state) {
  TNodRootPtr source = ValueTree(100000, 1000, 0);
  auto packed = CreateVZ4From(nullptr);
  source->SaveToVZ4(*packed, true);
  const int64_t nodes = source->LiveNodes();
  source.reset();
  for (auto _ : state) {
    state.PauseTiming();
    TNodRootPtr root = TNodRoot::CreateRoot();
    auto container = CreateVZ4From(packed.get());
    state.ResumeTiming();
    root->SetLoading(true);
    root->LoadFromVZ4(container.get());
    root->SetLoading(false);
    root->AssignMissingIDs();
    state.PauseTiming();
    root.reset();
    container.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_LoadContainer100k)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same stream read record by record, no node built.
void BM_ParseOnly100k(benchmark::State& state) {
  TNodRootPtr source = ValueTree(100000, 1000, 0);
  TVOD stream(0, 1 << 20);
  stream.AppendStr(SavedStream(source.get()));
  const int64_t nodes = source->LiveNodes();
  source.reset();
  TVODRecord rec;
  for (auto _ : state) {
    stream.Seek(0);
    int64_t count = 0;
    while (stream.ReadRecord(rec)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_ParseOnly100k)->Unit(benchmark::kMillisecond);

}  // namespace
