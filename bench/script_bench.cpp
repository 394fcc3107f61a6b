// Scripts: instructions a task runs inside its 10 ms slice, on the host's
// clock as the station runs them. Each iteration is one RunTaskStep of a
// task that loops for ever; the counters give instructions per slice and
// per second. Beside it, the same statements' formulas evaluated from a
// C++ loop (no block stack, no budget check, no clock reading): the floor
// that the interpreter adds its work to.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kernel/lib/clock.h"
#include "logic/formula/function_table.h"
#include "logic/formula/script.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"

namespace {

// A loop of a counter, a test and a text statement: 5 instructions a turn
// (WHILE, two assignments, IF, END of WHILE) plus the IF's body once in 100.
constexpr const char* kLoop =
    "VAR Analog N\rVAR Analog M\rWHILE #True\rMyN = MyN + 1\rMyM = Max(MyN; 3) * 2\r"
    "IF Odd(MyN/100)\rMyM = 0\rEND\rEND";

TNod* Owner() {
  static TNodRootPtr root = [] {
    RegisterTreeValuesClasses();
    RegisterAllEvalFunctions();
    return TNodRoot::CreateRoot();
  }();
  return root.get();
}

uint64_t Executed(const TScript& s) {
  uint64_t n = 0;
  for (int32_t i = 0; i < s.Pack().Count(); ++i) n += s.Pack().At(i)->Count;
  return n;
}

void BM_TaskSlice(benchmark::State& state) {
  KernelClock().SetSource(nullptr);
  ClockTick();
  TScript task(Owner(), kCtxSetFormula, false, false);
  task.Compile(kLoop);
  uint64_t slices = 0;
  for (auto _ : state) {
    task.RunTaskStep();
    ++slices;
  }
  const double executed = double(Executed(task));
  state.counters["instr_per_slice"] = executed / double(slices);
  state.counters["instr_per_s"] = benchmark::Counter(executed, benchmark::Counter::kIsRate);
}

void BM_FormulasAlone(benchmark::State& state) {
  TMathArg* chain = nullptr;
  TMathArg* n = CreateMathArg(kMathAnalog, nullptr, chain, "MyN", kMathDeclVar, "0");
  TMathArg* m = CreateMathArg(kMathAnalog, nullptr, chain, "MyM", kMathDeclVar, "0");
  TEval cond("#True", Owner(), kCtxSetFormula);
  TEval inc("MyN + 1", Owner(), kCtxSetFormula);
  TEval max("Max(MyN; 3) * 2", Owner(), kCtxSetFormula);
  TEval odd("Odd(MyN/100)", Owner(), kCtxSetFormula);
  const TEvalContext ctx;
  uint64_t formulas = 0;
  for (auto _ : state) {
    if (!cond.EvalBool(chain, ctx)) break;
    n->SetFloat(inc.EvalFloat(chain, ctx));
    m->SetFloat(max.EvalFloat(chain, ctx));
    if (odd.EvalBool(chain, ctx)) m->SetFloat(0);
    formulas += 4;
  }
  state.counters["formulas_per_s"] = benchmark::Counter(double(formulas), benchmark::Counter::kIsRate);
  FreeMathArgs(chain);
}

}  // namespace

BENCHMARK(BM_TaskSlice)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FormulasAlone);
