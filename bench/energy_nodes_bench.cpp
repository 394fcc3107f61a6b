// Energy measurement: the meter's group reply decoded (a three-phase block
// of 121 bytes) beside a plain copy of the same bytes, and the cost per
// scheduler pass of 100 three-phase energy nodes fed one record a second,
// publishing their channels as pins (Variables) or as imported
// measurements that round through the display format (Resources).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/pelmo/pelmo_frames.h"
#include "fieldbus/pelmo/pelmo_test_bytes.h"

namespace {

std::string ThreePhaseReply() {
  std::string reply = pelmo_test::PollHead(0x00, 0, 1, 1, 0);
  reply += pelmo_test::Block(
      0, {230.1, 231.2, 229.8}, 50.01,
      {pelmo_test::Channel(12.5, 0.93, 2650.4, 310.2, 2873.1, 123456789, 2345678, 134567890),
       pelmo_test::Channel(11.9, 0.95, 2612.0, 280.7, 2750.3, 123456000, 2345000, 134567000),
       pelmo_test::Channel(13.1, 0.91, 2702.9, 330.5, 2970.2, 123457000, 2346000, 134568000)});
  return reply;
}

void BM_GroupDecode(benchmark::State& state) {
  const std::string reply = ThreePhaseReply();
  TPelmoPollReply out;
  for (auto _ : state) {
    PelmoDecodePollReply(reply, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroupDecode);

// The floor: the same bytes copied into a record-sized buffer.
void BM_GroupCopyOnly(benchmark::State& state) {
  const std::string reply = ThreePhaseReply();
  unsigned char buffer[sizeof(TEnergyRecord)];
  for (auto _ : state) {
    std::memcpy(buffer, reply.data(), std::min(reply.size(), sizeof buffer));
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroupCopyOnly);

constexpr int kNodes = 100;
constexpr int kPassesPerSecond = 100;

// Passes of one simulated second, each node fed one record first; the time
// is reported per pass.
void RunNodes(benchmark::State& state, uint8_t mode) {
  RegisterFieldbusEnergyClasses();
  TBenchStation station;
  std::vector<TNodRessNEM*> nodes;
  for (int i = 0; i < kNodes; ++i) {
    auto* node = NodCast<TNodRessNEM>(
        station.folder->CreateRessource(TNodRessNEMTri::StaticClass(), nullptr));
    node->SetBoolean(true);
    TVODRecord rec;
    MakeValueLong(rec, mode);
    node->SetProperty(kNemPropViewMode, rec);
    for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (auto* r = NodCast<TNodRess>(c); r != nullptr && c != node) r->SetBoolean(true);
    }
    nodes.push_back(node);
  }
  TPelmoPollReply reply;
  PelmoDecodePollReply(ThreePhaseReply(), reply);
  for (int i = 0; i < 3 * kPassesPerSecond; ++i) station.Pass();
  double step = 0;
  for (auto _ : state) {
    reply.Record.Phases[0].ActiveEnergy += 1;
    reply.Record.Phases[1].Current = 11 + step;
    step = step > 5 ? 0 : step + 0.001;
    for (TNodRessNEM* node : nodes) node->TakeRecord(reply.Record, 1);
    for (int i = 0; i < kPassesPerSecond; ++i) station.Pass();
  }
  state.counters["passes"] = benchmark::Counter(double(state.iterations()) * kPassesPerSecond,
                                                benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
  state.counters["channels"] = double(kNodes) * 35;
}

void BM_NodesVariables(benchmark::State& state) { RunNodes(state, kNemViewVariables); }
BENCHMARK(BM_NodesVariables)->Unit(benchmark::kMillisecond);

void BM_NodesResources(benchmark::State& state) { RunNodes(state, kNemViewResources); }
BENCHMARK(BM_NodesResources)->Unit(benchmark::kMillisecond);

}  // namespace
