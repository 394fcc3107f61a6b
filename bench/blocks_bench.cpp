// Function blocks at work: 1,000 analog points, each with 10 blocks in its
// FNCT folder (addition, multiplication, F(x), limit, AND, comparison,
// temporization, PID, ramp, multiplexer), wired in a chain, inputs steady,
// on a manual clock.
// - one scheduler pass of the whole station (10 ms): the resources whose
//   100 ms cycle is due (about a tenth per pass) compute their blocks;
//   heap allocations per pass are counted (idle blocks build nothing);
// - one full 100 ms round of the 10,000 blocks' Compute, called directly;
// - the same arithmetic on plain structs in a vector: the least the blocks
//   could cost without the tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_station.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "logic/blocks/blocks_registry.h"
#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_logic.h"
#include "logic/blocks/fnct_regul.h"
#include "logic/blocks/fnct_select.h"
#include "logic/blocks/fnct_timing.h"
#include "resources/points/analog_point.h"
#include "resources/points/points_registry.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

constexpr int kResources = 1000;
constexpr int kBlocksPerResource = 10;

void SetD(TNod* block, int32_t index, double value) {
  if (TNod* p = block->PropertyNode(index)) p->SetDouble(value);
}
void Link(TNod* block, int32_t index, TNod* source) {
  if (auto* pin = NodCast<TNodPropIOIn>(block->PropertyNode(index))) {
    pin->Link()->SetTargetPath(source->FullPath());
  }
}

struct TStation : TBenchStation {
  std::vector<TNodFnct*> blocks;

  TStation() {
    RegisterLogicBlocksClasses();
    for (int i = 0; i < kResources; ++i) {
      TNod* ress = TNod::Create(TNodRessAnalog::StaticClass(), "R" + IntToTextPadded(i + 1, 5),
                                folder);
      ress->ApplyAction(kActStart);
      AddBlocks(NodCast<TNodRess>(ress)->FnctFolder());
    }
    folder->SetNameCounter(uint32_t(kResources));
    // Past the first 3 s, and a few seconds of cycles to settle.
    for (int i = 0; i < 600; ++i) Pass();
  }

  TNodFnct* Add(TNod* fnct, const TNodClass& cls, int n) {
    auto* b = NodCast<TNodFnct>(fnct->AddChild(cls, "F" + IntToTextPadded(n, 4), true));
    blocks.push_back(b);
    return b;
  }

  // A chain: (2 + 3) * 4 -> F(x) -> limit -> compare; an AND, a
  // temporization, a PID on the limit, a ramp and a multiplexer.
  void AddBlocks(TNod* fnct) {
    TNodFnct* add = Add(fnct, TNodFnctArithmeticPlus::StaticClass(), 1);
    SetD(add, 4, 2);
    SetD(add, 5, 3);
    TNodFnct* mul = Add(fnct, TNodFnctArithmeticMul::StaticClass(), 2);
    Link(mul, 4, add->PropertyNode(TNodFnctArithmetic::kPropOut));
    SetD(mul, 5, 4);
    TNodFnct* fx = Add(fnct, TNodFnctF2X::StaticClass(), 3);
    Link(fx, TNodFnctF2X::kPropX, mul->PropertyNode(TNodFnctArithmetic::kPropOut));
    TNodFnct* limit = Add(fnct, TNodFnctLimiteur::StaticClass(), 4);
    SetD(limit, TNodFnctLimiteur::kPropMaximum, 15);
    Link(limit, TNodFnctLimiteur::kPropIn, fx->PropertyNode(TNodFnctF2X::kPropOut));
    TNodFnct* cmp = Add(fnct, TNodFnctCompareSup::StaticClass(), 5);
    Link(cmp, 5, limit->PropertyNode(TNodFnctLimiteur::kPropOut));
    SetD(cmp, 6, 10);
    TNodFnct* gate = Add(fnct, TNodFnctLogicAND::StaticClass(), 6);
    Link(gate, 4, cmp->PropertyNode(TNodFnctCompare::kPropOut));
    SetD(gate, 5, 1);
    Add(fnct, TNodFnctTemporisateur::StaticClass(), 7);
    TNodFnct* pid = Add(fnct, TNodFnctPID::StaticClass(), 8);
    SetD(pid, TNodFnctPID::kPropSetPoint, 12);
    Link(pid, TNodFnctPID::kPropMeasure, limit->PropertyNode(TNodFnctLimiteur::kPropOut));
    TNodFnct* ramp = Add(fnct, TNodFnctRampe::StaticClass(), 9);
    SetD(ramp, TNodFnctRampe::kPropVelocity, 1);
    TNodFnct* mux = Add(fnct, TNodFnctMultiplexeurAnalog::StaticClass(), 10);
    SetD(mux, TNodFnctMultiplexeur::kPropIndex, 2);
  }

};

TStation& Station() {
  static TStation station;
  return station;
}

void BM_StationPassWithBlocks(benchmark::State& state) {
  TStation& st = Station();
  const uint64_t before = HeapAllocations();
  for (auto _ : state) st.Pass();
  state.counters["resources"] = kResources;
  state.counters["blocks"] = double(st.blocks.size());
  state.counters["allocs_per_pass"] =
      benchmark::Counter(double(HeapAllocations() - before) / double(state.iterations()));
}
BENCHMARK(BM_StationPassWithBlocks)->Unit(benchmark::kMicrosecond);

// Every block once: the work of a whole 100 ms round (ten passes).
void BM_AllBlocksComputeOnce(benchmark::State& state) {
  TStation& st = Station();
  const uint64_t before = HeapAllocations();
  for (auto _ : state) {
    for (TNodFnct* b : st.blocks) b->Compute();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(st.blocks.size()));
  state.counters["allocs_per_round"] =
      benchmark::Counter(double(HeapAllocations() - before) / double(state.iterations()));
}
BENCHMARK(BM_AllBlocksComputeOnce)->Unit(benchmark::kMicrosecond);

// The same chain on plain structs: a tenth of the resources per pass.
struct TPlainChain {
  double in1 = 2, in2 = 3, factor = 4, a = 1, b = 0, max = 15, min = 0, ref = 10;
  double sum = 0, product = 0, fx = 0, limited = 0;
  bool high = false, low = false, higher = false, gate = false;
};

void BM_PlainStructChain(benchmark::State& state) {
  std::vector<TPlainChain> chains(kResources);
  size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < kResources / 10; ++i, ++next) {
      TPlainChain& c = chains[next % chains.size()];
      c.sum = c.in1 + c.in2;
      c.product = c.sum * c.factor;
      c.fx = c.product * c.a + c.b;
      c.limited = std::clamp(c.fx, c.min, c.max);
      c.high = c.limited >= c.max;
      c.low = c.limited <= c.min;
      c.higher = c.limited > c.ref;
      c.gate = c.higher && true;
    }
    benchmark::DoNotOptimize(chains.data());
  }
}
BENCHMARK(BM_PlainStructChain)->Unit(benchmark::kMicrosecond);

}  // namespace
