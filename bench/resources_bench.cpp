// Resources at rest: a station tree with 10,000 idle points (half analog,
// half digital local variables, inputs unchanged) on a manual clock.
// - one scheduler pass of the whole station: the task list, the points
//   whose 100 ms cycle is due (about a tenth of them per 10 ms pass), the
//   resource folder's pass over its index (per-state sets, equipment
//   verdicts) and the journal and attribute folder when their second comes;
//   heap allocations per pass are counted (an idle cycle builds no text);
// - the same arithmetic on plain structs in a vector: the least the cycles
//   could cost without the tree;
// - the resource folder's pass alone;
// - the next free "R" name when 5,000 taken names lie ahead of the counter
//   (10,000 registered), against the name search done as a walk over a copy
//   of the index for each candidate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_station.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/points_registry.h"
#include "resources/ress_folder.h"
#include "resources/ress_toolbox.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

constexpr int kPoints = 10000;

struct TStation : TBenchStation {

  TStation() {
    for (int i = 0; i < kPoints; ++i) {
      const TNodClass& cls =
          i % 2 == 0 ? TNodRessAnalog::StaticClass() : TNodRessDigital::StaticClass();
      // Made by name: the name search is timed on its own below.
      TNod* node = TNod::Create(cls, "R" + IntToTextPadded(i + 1, 5), folder);
      node->ApplyAction(kActStart);
    }
    folder->SetNameCounter(uint32_t(kPoints));
    // Past the first 3 s, and a few seconds of cycles to settle.
    for (int i = 0; i < 600; ++i) Pass();
  }
};

TStation& Station() {
  static TStation station;
  return station;
}

void BM_IdleStationPass(benchmark::State& state) {
  TStation& st = Station();
  const uint64_t before = HeapAllocations();
  for (auto _ : state) st.Pass();
  const uint64_t allocations = HeapAllocations() - before;
  state.counters["points"] = kPoints;
  state.counters["allocs_per_pass"] =
      benchmark::Counter(double(allocations) / double(state.iterations()));
  state.counters["tasks"] = st.root->TaskCount();
}
BENCHMARK(BM_IdleStationPass)->Unit(benchmark::kMicrosecond);

void BM_FolderPassOnly(benchmark::State& state) {
  TStation& st = Station();
  const uint64_t before = HeapAllocations();
  for (auto _ : state) st.folder->Pass();
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["allocs_per_pass"] = benchmark::Counter(
      double(HeapAllocations() - before) / double(state.iterations()));
}
BENCHMARK(BM_FolderPassOnly)->Unit(benchmark::kMicrosecond);

// The cycles of a tenth of the points (what one pass runs), called
// directly.
void BM_PointCyclesOnly(benchmark::State& state) {
  TStation& st = Station();
  std::vector<TNodRess*> points;
  for (TNod* c = st.folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* r = NodCast<TNodRess>(c)) points.push_back(r);
  }
  size_t next = 0;
  const uint64_t before = HeapAllocations();
  for (auto _ : state) {
    for (int i = 0; i < kPoints / 10; ++i, ++next) points[next % points.size()]->RunCycle();
  }
  state.SetItemsProcessed(state.iterations() * (kPoints / 10));
  state.counters["allocs_per_pass"] = benchmark::Counter(
      double(HeapAllocations() - before) / double(state.iterations()));
}
BENCHMARK(BM_PointCyclesOnly)->Unit(benchmark::kMicrosecond);

// The points' arithmetic on plain structs: a tenth of them per pass, as
// the 100 ms cycle spreads them over ten 10 ms passes.
struct TPlainAnalog {
  double input = 0, value = 0, output = 0;
  double fa = 1, fb = 0, hysteresis = 0, min = 0, max = 0, out_fa = 1, out_fb = 0;
  ThresholdRecord thresholds{0, 0, 1, 0};
  bool witness = false;
};
struct TPlainDigital {
  bool input = false, value = false, output = false;
  OutputDelayRecord delays;
  bool witness = false;
};

void BM_PlainStructCycles(benchmark::State& state) {
  Station();  // the same clock
  std::vector<TPlainAnalog> analogs(kPoints / 2);
  std::vector<TPlainDigital> digitals(kPoints / 2);
  size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPoints / 20; ++i, ++next) {
      TPlainAnalog& a = analogs[next % analogs.size()];
      double x = RoundFloat(1, a.input * a.fa + a.fb);
      if (a.hysteresis / 2 >= std::fabs(x - a.value)) x = a.value;
      if (!(a.min == 0 && a.max == 0)) x = ClampFloat(x, a.min, a.max);
      a.value = x;
      a.output = a.value * a.out_fa + a.out_fb;
      a.witness = UpdateThresholdState(a.thresholds, a.value);
      TPlainDigital& d = digitals[next % digitals.size()];
      d.value = d.input;
      d.output = OutputDelay(d.value, d.output, d.delays);
      d.witness = d.value;
    }
    benchmark::DoNotOptimize(analogs.data());
    benchmark::DoNotOptimize(digitals.data());
  }
}
BENCHMARK(BM_PlainStructCycles)->Unit(benchmark::kMicrosecond);

// ---- Names -------------------------------------------------------------------

// With 10,000 registered (R00001 .. R10000) and the counter at 5,000: the
// search passes 5,000 taken names before it finds R10001.
void BM_NextRessourceName_5000(benchmark::State& state) {
  TStation& st = Station();
  for (auto _ : state) {
    st.folder->SetNameCounter(uint32_t(kPoints - 5000));
    benchmark::DoNotOptimize(st.folder->NextRessourceName());
  }
  state.counters["registered"] = kPoints;
}
BENCHMARK(BM_NextRessourceName_5000)->Unit(benchmark::kMicrosecond);

// The search as a walk over a copy of the index for every candidate.
std::string NextNameByWalk(TNodFolderRessource* folder, uint32_t& counter) {
  TObjList* index = folder->Index();
  const int32_t count = index->Count();
  std::vector<TNod*> copy;
  copy.reserve(size_t(count));
  for (int32_t i = 1; i <= count; ++i) {
    if (void* p = index->Item(i)) copy.push_back(static_cast<TNod*>(static_cast<TObject*>(p)));
  }
  for (;;) {
    ++counter;
    const std::string candidate = "R" + IntToTextPadded(int32_t(counter), 5);
    bool found = false;
    for (TNod*& node : copy) {
      if (node != nullptr && SameNodName(node->GetName().View(), candidate)) {
        node = nullptr;
        found = true;
        break;
      }
    }
    if (!found && folder->ChildByName(candidate) == nullptr) return candidate;
  }
}

void BM_NextRessourceName_5000_CopyWalk(benchmark::State& state) {
  TStation& st = Station();
  for (auto _ : state) {
    uint32_t counter = uint32_t(kPoints - 5000);
    benchmark::DoNotOptimize(NextNameByWalk(st.folder, counter));
  }
  state.counters["registered"] = kPoints;
}
BENCHMARK(BM_NextRessourceName_5000_CopyWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
