// Tele-information reading: whole standard-mode frames of a three-phase
// meter decoded into a site that reads every one of its 71 variables (each
// group's points found by a walk over the points, as the decoder does), and
// the frame assembler fed one byte at a time against whole 64-byte reads.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "meters/teleinfo/tic_decode.h"
#include "meters/teleinfo/tic_frame.h"
#include "meters/teleinfo/tic_test_support.h"

namespace {

constexpr int kStandardTriphase = 17;

// One group per variable of the type, timestamps where the variable has one.
std::string FullStandardFrame() {
  std::vector<std::string> groups;
  for (int i = 0; i < MeterVariableCount(kStandardTriphase); ++i) {
    const TMeterVariable* v = MeterVariable(kStandardTriphase, i);
    const bool stamp = (v->mask & kMeterVarTimestamp) != 0;
    groups.push_back(TicStandardGroup(v->label, v->kind == kMeterKindText ? "TEXTE" : "012345678",
                                      stamp ? "E260615080000" : ""));
  }
  return TicFrame(groups);
}

TFakeTicMeter FullMeter() {
  std::vector<int> all;
  for (int i = 0; i < MeterVariableCount(kStandardTriphase); ++i) all.push_back(i);
  return TFakeTicMeter(kStandardTriphase, all);
}

void BM_StandardFrameDecoded(benchmark::State& state) {
  const std::string frame = FullStandardFrame();
  TFakeTicMeter meter = FullMeter();
  for (auto _ : state) benchmark::DoNotOptimize(TicDecodeFrame(meter, frame));
  state.SetItemsProcessed(state.iterations());
  state.counters["groups"] = double(MeterVariableCount(kStandardTriphase));
  state.counters["bytes"] = double(frame.size());
}
BENCHMARK(BM_StandardFrameDecoded);

void Assemble(benchmark::State& state, size_t chunk) {
  std::string line;
  for (int i = 0; i < 10; ++i) line += FullStandardFrame();
  for (auto _ : state) {
    TTicAssembly assembly;
    int frames = 0;
    for (size_t at = 0; at < line.size(); at += chunk) {
      if (TicAssembleFrame(std::string_view(line).substr(at, chunk), assembly)) {
        benchmark::DoNotOptimize(TicTakeFrame(assembly));
        ++frames;
      }
    }
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}

void BM_AssemblerByteByByte(benchmark::State& state) { Assemble(state, 1); }
void BM_AssemblerReadsOf64(benchmark::State& state) { Assemble(state, 64); }
BENCHMARK(BM_AssemblerByteByByte);
BENCHMARK(BM_AssemblerReadsOf64);

}  // namespace
