// The calling side's work on a site-network site of 1,000 points (remote
// resource numbers 0..999), on a manual clock:
// - placing the 1,000 state pairs of a full scan (50 ETAT= replies of 20
//   pairs, MaxReadRess 20): each reply read, each pair's point found by its
//   number and given its letter and state text;
// - finding the 1,000 points by number alone: through the site's index
//   (PointByAddress), and beside it the walk of the site's subtree per
//   number that a site without the index makes (items: look-ups), which is
//   what makes a build or a scan of n points cost n walks;
// - building the 1,000 points on an empty site as the configuration build
//   does: each number looked up first, then its point made, addressed and
//   handed to the index (PointMade), which then needs no new walk.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "remote/core/ie_point.h"
#include "remote/core/ie_site.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_items.h"
#include "resources/ress_ids.h"
#include "tree/core/root.h"

namespace {

constexpr int kPoints = 1000;
constexpr int kPerReply = 20;

struct TVNStation : TBenchStation {
  TVNStation() {
    site = CreateSiteVN("STATION-B", "", 6, false);
    for (int n = 0; n < kPoints; ++n) {
      auto* p =
          NodCast<TNodRessIEVNet>(folder->CreateRessource(TNodRessIEVNet::StaticClass(), site));
      NodCast<TNodPropIEAddressVN>(p->PropertyNode(kIEPropAddress))->SetNumber(n);
    }
    for (int i = 0; i < 300; ++i) Pass();
    // The 50 replies of a full scan.
    for (int first = 0; first < kPoints; first += kPerReply) {
      TVidUZLine line;
      line.Payload = "ETAT=\t" + std::to_string(first);
      for (int n = first; n < first + kPerReply; ++n)
        line.Payload += (n % 2 == 0 ? "\tA\tMarche:" : "\t.\tArret:") + std::to_string(n);
      line.Payload += "\t";
      replies.push_back(line);
    }
  }
  TNodRessIESiteVN* site = nullptr;
  std::vector<TVidUZLine> replies;
};

TVNStation& Station() {
  static TVNStation station;
  return station;
}

// The look-up without the index: the first point of the subtree, depth first, whose
// VN address is the number.
TNodRessImportExport_* WalkByAddress(TNod* top, int32_t number) {
  for (TNod* c = top->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* p = NodCast<TNodRessImportExport_>(c)) {
      auto* a = NodCast<TNodPropIEAddressVN>(p->PropertyNode(kIEPropAddress));
      if (a != nullptr && a->Number() == number && NodCast<TNodRessCmdVidUZ>(p) == nullptr)
        return p;
    }
    if (TNodRessImportExport_* found = WalkByAddress(c, number)) return found;
  }
  return nullptr;
}

void BM_FullScanPlaced(benchmark::State& state) {
  TVNStation& s = Station();
  std::vector<TVidUZStatePair> pairs;
  for (auto _ : state) {
    for (const TVidUZLine& line : s.replies) {
      int32_t first = 0;
      VidUZReadScan(line, first, pairs);
      for (size_t i = 0; i < pairs.size(); ++i) {
        auto* p = NodCast<TNodRessIEVNet>(s.site->PointByAddress(first + int32_t(i)));
        uint16_t number = 0;
        p->RequestImport();
        p->ImportPending(number);
        p->SetCode(pairs[i].Letter[0]);
        p->StoreImportText(pairs[i].Value, number);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FullScanPlaced)->Unit(benchmark::kMillisecond);

void BM_LookUpIndexed(benchmark::State& state) {
  TVNStation& s = Station();
  for (auto _ : state) {
    for (int n = 0; n < kPoints; ++n) benchmark::DoNotOptimize(s.site->PointByAddress(n));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LookUpIndexed)->Unit(benchmark::kMicrosecond);

void BM_LookUpWalked(benchmark::State& state) {
  TVNStation& s = Station();
  for (auto _ : state) {
    for (int n = 0; n < kPoints; ++n) benchmark::DoNotOptimize(WalkByAddress(s.site, n));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LookUpWalked)->Unit(benchmark::kMillisecond);

void BM_BuildPoints(benchmark::State& state) {
  TVNStation& s = Station();
  for (auto _ : state) {
    TNodRessIESiteVN* site = CreateSiteVN("STATION-C", "", 6, false);
    for (int n = 0; n < kPoints; ++n) {
      if (site->PointByAddress(n) != nullptr) continue;
      const uint32_t stamp = site->IndexStamp();
      auto* p = NodCast<TNodRessIEVNet>(
          s.folder->CreateRessource(TNodRessIEVNet::StaticClass(), site));
      p->SetChildText(kRessPropTitle, "R" + std::to_string(n));
      NodCast<TNodPropIEAddressVN>(p->PropertyNode(kIEPropAddress))->SetNumber(n);
      site->PointMade(*p, n, stamp);
    }
    state.PauseTiming();
    TNod::Free(site);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BuildPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
