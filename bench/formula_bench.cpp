// Formulas: nanoseconds per evaluation of five expressions, side by side
// with muparser (the library one would otherwise pick) on the same
// expressions written in each syntax. Both have the expression compiled
// once; each iteration changes the variable a and evaluates.
//
// Ours reads a and b as script variables (analog TMathArg) through the
// argument chain, as a script's formulas do; muparser reads them through
// the pointers given to DefineVar.
#include <benchmark/benchmark.h>

#include <muParser.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "logic/formula/eval.h"
#include "logic/formula/function_table.h"
#include "logic/formula/math_arg.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"

namespace {

struct TPair {
  const char* ours;
  const char* muparser;
};

constexpr TPair kExpressions[] = {
    {"a+5", "a+5"},
    {"(a+5)*2", "(a+5)*2"},
    {"1/(a+1)+2/(a+2)+3/(a+3)", "1/(a+1)+2/(a+2)+3/(a+3)"},
    {"a^2/Sin(2*#Pi/b)-a/2", "a^2/sin(2*_pi/b)-a/2"},
    {"SquareRoot(a^1,5+a^2,5)", "sqrt(a^1.5+a^2.5)"},
};

TNod* Owner() {
  static TNodRootPtr root = [] {
    RegisterTreeValuesClasses();
    RegisterAllEvalFunctions();
    return TNodRoot::CreateRoot();
  }();
  return root.get();
}

void BM_Ours(benchmark::State& state) {
  const TPair& e = kExpressions[state.range(0)];
  TMathArg* chain = nullptr;
  TMathArg* a = CreateMathArg(kMathAnalog, nullptr, chain, "a", kMathDeclVar, "1,5");
  CreateMathArg(kMathAnalog, nullptr, chain, "b", kMathDeclVar, "7");
  TEval eval(e.ours, Owner(), kCtxSetFormula);
  const TEvalContext context;
  TEvalArg out;
  double x = 1.5;
  double sum = 0;
  for (auto _ : state) {
    a->SetFloat(x);
    eval.Evaluate(chain, context, out);
    sum += out.Number;
    x += 1e-6;
  }
  benchmark::DoNotOptimize(sum);
  state.SetLabel(e.ours);
  FreeMathArgs(chain);
}

void BM_Muparser(benchmark::State& state) {
  const TPair& e = kExpressions[state.range(0)];
  double a = 1.5;
  double b = 7;
  mu::Parser parser;
  parser.DefineVar("a", &a);
  parser.DefineVar("b", &b);
  parser.SetExpr(e.muparser);
  parser.Eval();  // compiles into bytecode
  double sum = 0;
  for (auto _ : state) {
    sum += parser.Eval();
    a += 1e-6;
  }
  benchmark::DoNotOptimize(sum);
  state.SetLabel(e.muparser);
}

// Both side by side in one run: each round times a batch of ours and a batch
// of muparser's, in alternating order, and keeps the ratio. On a shared
// machine whose speed drifts between runs, the median ratio of rounds taken
// close together says more than two medians taken minutes apart.
void BM_SideBySide(benchmark::State& state) {
  const TPair& e = kExpressions[state.range(0)];
  TMathArg* chain = nullptr;
  TMathArg* a = CreateMathArg(kMathAnalog, nullptr, chain, "a", kMathDeclVar, "1,5");
  CreateMathArg(kMathAnalog, nullptr, chain, "b", kMathDeclVar, "7");
  TEval eval(e.ours, Owner(), kCtxSetFormula);
  const TEvalContext context;
  TEvalArg out;
  double ma = 1.5;
  double mb = 7;
  mu::Parser parser;
  parser.DefineVar("a", &ma);
  parser.DefineVar("b", &mb);
  parser.SetExpr(e.muparser);
  parser.Eval();

  constexpr int kBatch = 200000;
  double sum = 0;
  auto ours = [&] {
    double x = 1.5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
      a->SetFloat(x);
      eval.Evaluate(chain, context, out);
      sum += out.Number;
      x += 1e-6;
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
               .count() /
           kBatch;
  };
  auto theirs = [&] {
    ma = 1.5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
      sum += parser.Eval();
      ma += 1e-6;
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
               .count() /
           kBatch;
  };
  std::vector<double> ratios, ours_ns, theirs_ns;
  bool ours_first = true;
  for (auto _ : state) {
    double o, t;
    if (ours_first) {
      o = ours();
      t = theirs();
    } else {
      t = theirs();
      o = ours();
    }
    ours_first = !ours_first;
    ours_ns.push_back(o);
    theirs_ns.push_back(t);
    ratios.push_back(o / t);
  }
  benchmark::DoNotOptimize(sum);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["ours_ns"] = median(ours_ns);
  state.counters["muparser_ns"] = median(theirs_ns);
  state.counters["ratio"] = median(ratios);
  state.SetLabel(e.ours);
  FreeMathArgs(chain);
}

// The results agree (checked once, outside the timing).
void BM_Agreement(benchmark::State& state) {
  int differences = 0;
  for (auto _ : state) {
    for (const TPair& e : kExpressions) {
      double a = 1.5, b = 7;
      mu::Parser parser;
      parser.DefineVar("a", &a);
      parser.DefineVar("b", &b);
      parser.SetExpr(e.muparser);
      TMathArg* chain = nullptr;
      CreateMathArg(kMathAnalog, nullptr, chain, "a", kMathDeclVar, "1,5");
      CreateMathArg(kMathAnalog, nullptr, chain, "b", kMathDeclVar, "7");
      TEval eval(e.ours, Owner(), kCtxSetFormula);
      const double ours = eval.EvalFloat(chain, TEvalContext{});
      const double theirs = parser.Eval();
      if (std::abs(ours - theirs) > 1e-9 * std::max(1.0, std::abs(theirs))) ++differences;
      FreeMathArgs(chain);
    }
  }
  state.counters["differences"] = differences;
}

}  // namespace

BENCHMARK(BM_Ours)->DenseRange(0, 4);
BENCHMARK(BM_Muparser)->DenseRange(0, 4);
BENCHMARK(BM_SideBySide)->DenseRange(0, 4)->Iterations(41);
BENCHMARK(BM_Agreement)->Iterations(1);
