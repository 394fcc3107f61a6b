// An import/export site with 10,000 digital points under it, on a manual
// clock:
// - one scheduler pass with the site idle (nothing pending);
// - one pass in which every point is acknowledged: each point's Synchro
//   falls and the site folds it, by its count of pending points;
// - beside it, the fold done as a walk of the site's subtree on every
//   point change (what a site without the count would do): the pass that
//   settles 10,000 points makes 10,000 such walks; 100 of them are timed
//   here (items: walks), the pass costs 100 times as much.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/bench_station.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_site.h"
#include "tree/core/root.h"

namespace {

constexpr int kPoints = 10000;

struct TSiteStation : TBenchStation {
  TSiteStation() {
    site = NodCast<TNodRessIESite>(folder->CreateRessource(TNodRessIESite::StaticClass(), nullptr));
    for (int i = 0; i < kPoints; ++i) {
      TNod* node = TNod::Create(TNodRessIEDigital::StaticClass(), "P" + IntToTextPadded(i, 5), site);
      node->ApplyAction(kActStart);
      points.push_back(NodCast<TNodRessIEDigital>(node));
    }
    for (int i = 0; i < 600; ++i) Pass();
  }
  TNodRessIESite* site = nullptr;
  std::vector<TNodRessIEDigital*> points;
};

TSiteStation& Station() {
  static TSiteStation station;
  return station;
}

void BM_SitePassIdle(benchmark::State& state) {
  TSiteStation& s = Station();
  for (auto _ : state) s.Pass();
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SitePassIdle);

// Every point pending, then acknowledged and cycled in the same pass.
void BM_SitePassAllAcknowledged(benchmark::State& state) {
  TSiteStation& s = Station();
  for (auto _ : state) {
    state.PauseTiming();
    for (auto* p : s.points) {
      p->RequestExport();
      p->Cycle();
    }
    state.ResumeTiming();
    for (auto* p : s.points) {
      p->ExportDone(p->ExportChangeNo());
      p->Cycle();
    }
    if (s.site->Synchro()) state.SkipWithError("the site still waits");
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SitePassAllAcknowledged)->Unit(benchmark::kMillisecond);

// The same result by a walk of the subtree on every change.
constexpr int kTimedWalks = 100;

void BM_WalkFoldPerChange(benchmark::State& state) {
  TSiteStation& s = Station();
  for (auto _ : state) {
    bool any = false;
    for (int change = 0; change < kTimedWalks; ++change) {
      bool flag = false;
      ForEachIEPoint(s.site, [&flag](TNodRessImportExport_* p) {
        if (!flag && p->Running() && p->Synchro()) flag = true;
      });
      any = any || flag;
    }
    benchmark::DoNotOptimize(any);
  }
  state.SetItemsProcessed(state.iterations() * kTimedWalks);
}
BENCHMARK(BM_WalkFoldPerChange)->Unit(benchmark::kMillisecond);

}  // namespace
