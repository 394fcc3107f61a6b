// A DALI module with 64 ballasts in 16 sectors, its request and reply
// sub-frames answered in process by a line model of the gear (every frame
// taken, queries answered): the station's own work, without the field bus.
// Figures: the time to fill and drain the queue after a change of every
// sector's level (requests per change in the counters), and the time from
// a search to every ballast synchronised in its sector's group (simulated
// seconds in the counters). Beside them, the plain alternative: the 16
// group frames of the level change built straight into a vector.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "links/core/links_registry.h"
#include "meters/dali/dali_ballast.h"
#include "meters/dali/dali_sector.h"
#include "tree/values/pins.h"

namespace {

constexpr int kBallasts = 64;
constexpr int kSectors = 16;

struct TDaliStation : TBenchStation {
  TDaliStation() {
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
    RegisterMetersDaliClasses();
    auto* bus = NodCast<TNodRessKelBusFolder>(
        folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
    bus->SetBoolean(true);
    auto* site =
        NodCast<TNodRessTAVEL507>(KelBusSiteFactory(*bus, KelBusIdentityOf(52, 0x11223344)));
    TVODRecord rec;
    MakeValueString(rec, "16");
    site->SetProperty(kTavelIfPropConfig, rec);
    module = NodCast<TNodRessTAVELDali>(site->Place(1));
    Pass();
    while (module->SectorCount() < kSectors) module->AddSector();
  }

  // One request answered: every frame received, queries answered 0.
  size_t Exchange() {
    std::string sub;
    module->BuildData(sub, 246);
    std::string reply = {0, 0, char(kTavelTypeCodeDali), char(kDaliStatusBusReady)};
    size_t frames = 0;
    for (size_t at = 4; at + 6 <= sub.size(); at += 6, ++frames) {
      reply += '\x02';
      reply += sub[at + 1];
      reply += "FF00";
    }
    reply[0] = char(reply.size());
    module->DecodeData(reply);
    return frames;
  }
  void Second() {
    for (int i = 0; i < 100; ++i) Pass();
  }
  // Ballasts at 0..63, four to a sector; true once all are synchronised.
  bool SearchAndSync(int& seconds) {
    module->StartSearch(false);
    std::string request;
    module->BuildData(request, 246);
    module->DecodeData(std::string{4, 0, char(kTavelTypeCodeDali),
                                   char(kDaliStatusBusReady | kDaliStatusSearchTaken)});
    std::string reply = {12, 0, char(kTavelTypeCodeDali),
                         char(kDaliStatusBusReady | kDaliStatusSearchResult)};
    reply += std::string(8, '\xFF');
    module->DecodeData(reply);
    for (int n = 1; n <= kBallasts; ++n) {
      module->Ballast(n)->SetSectorPath(module->Sector((n - 1) / 4 + 1)->FullPath());
    }
    for (seconds = 0; seconds < 200; ++seconds) {
      bool all = true;
      for (int n = 1; n <= kBallasts && all; ++n) {
        auto* b = NodCast<TNodBallastDali>(module->Ballast(n));
        all = b->IsConnected() && b->Synchronised() && b->Requests() == 0;
      }
      if (all && module->Queue().Empty()) return true;
      for (int i = 0; i < 10; ++i) Exchange();
      Second();
    }
    int connected = 0, synchronised = 0, idle = 0;
    for (int n = 1; n <= kBallasts; ++n) {
      auto* b = NodCast<TNodBallastDali>(module->Ballast(n));
      connected += b->IsConnected();
      synchronised += b->Synchronised();
      idle += b->Requests() == 0;
    }
    fprintf(stderr, "connected %d synchronised %d idle %d queue %zu\n", connected, synchronised,
            idle, module->Queue().Count());
    return false;
  }

  TNodRessTAVELDali* module = nullptr;
};

void BM_DaliSyncAfterSearch(benchmark::State& state) {
  int seconds = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto station = std::make_unique<TDaliStation>();
    state.ResumeTiming();
    ok = station->SearchAndSync(seconds) && ok;
    state.PauseTiming();
    station.reset();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the ballasts did not all synchronise");
  state.counters["simulated_s"] = seconds;
}
BENCHMARK(BM_DaliSyncAfterSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DaliLevelOfEverySector(benchmark::State& state) {
  TDaliStation station;
  int seconds = 0;
  if (!station.SearchAndSync(seconds)) {
    state.SkipWithError("the ballasts did not all synchronise");
    return;
  }
  int32_t level = 10;
  size_t requests = 0;
  size_t frames = 0;
  for (auto _ : state) {
    level = level == 10 ? 90 : 10;
    TVODRecord rec;
    MakeValueLong(rec, level);
    for (int s = 1; s <= kSectors; ++s) {
      station.module->Sector(s)->PropertyNode(kDaliSectorPropSetPoint)->SetValue(rec);
    }
    do {
      frames += station.Exchange();
      ++requests;
    } while (!station.module->Queue().Empty());
  }
  state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
  state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DaliLevelOfEverySector)->Unit(benchmark::kMicrosecond);

// The plain alternative: the 16 group frames, straight into a vector.
void BM_PlainGroupFrames(benchmark::State& state) {
  std::vector<std::pair<uint8_t, uint8_t>> frames;
  int32_t level = 10;
  for (auto _ : state) {
    level = level == 10 ? 90 : 10;
    frames.clear();
    for (uint8_t g = 0; g < kSectors; ++g) {
      frames.emplace_back(DaliGroupAddressByte(g), DaliPercentToArc(level));
    }
    benchmark::DoNotOptimize(frames.data());
  }
}
BENCHMARK(BM_PlainGroupFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
