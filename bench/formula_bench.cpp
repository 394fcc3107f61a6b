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

// One expression compiled by each, with its variables a and b.
class TOurs {
 public:
  // The variables exist before the expression is compiled, as in a script.
  explicit TOurs(const char* text) : a_(Variables(chain_)), eval_(text, Owner(), kCtxSetFormula) {}
  ~TOurs() { FreeMathArgs(chain_); }
  double Evaluate(double a) {
    // The analog variable's own setter (a store, as muparser's variable is
    // set), not the call through the base class a script's assignment makes.
    a_->TMathArgAnalog::SetFloat(a);
    eval_.Evaluate(chain_, context_, out_);
    return out_.Number;
  }

 private:
  static TMathArgAnalog* Variables(TMathArg*& chain) {
    TMathArg* a = CreateMathArg(kMathAnalog, nullptr, chain, "a", kMathDeclVar, "1,5");
    CreateMathArg(kMathAnalog, nullptr, chain, "b", kMathDeclVar, "7");
    return static_cast<TMathArgAnalog*>(a);
  }

  TMathArg* chain_ = nullptr;
  TMathArgAnalog* a_ = nullptr;
  TEval eval_;
  const TEvalContext context_;
  TEvalArg out_;
};

class TTheirs {
 public:
  explicit TTheirs(const char* text) {
    parser_.DefineVar("a", &a_);
    parser_.DefineVar("b", &b_);
    parser_.SetExpr(text);
    parser_.Eval();  // compiles into bytecode
  }
  double Evaluate(double a) {
    a_ = a;
    return parser_.Eval();
  }

 private:
  double a_ = 1.5;
  double b_ = 7;
  mu::Parser parser_;
};

// Evaluations with a moving a; the sum keeps them from being optimised out.
template <class T>
void Evaluations(T& formula, int64_t count, double& sum) {
  double x = 1.5;
  for (int64_t i = 0; i < count; ++i) {
    sum += formula.Evaluate(x);
    x += 1e-6;
  }
}

template <class T>
void Loop(benchmark::State& state, const char* text) {
  T formula(text);
  double sum = 0;
  for (auto _ : state) Evaluations(formula, 1, sum);
  benchmark::DoNotOptimize(sum);
  state.SetLabel(text);
}

void BM_Ours(benchmark::State& state) { Loop<TOurs>(state, kExpressions[state.range(0)].ours); }

void BM_Muparser(benchmark::State& state) {
  Loop<TTheirs>(state, kExpressions[state.range(0)].muparser);
}

// Both side by side in one run: each round times a batch of ours and a batch
// of muparser's, in alternating order, and keeps the ratio. On a shared
// machine whose speed drifts between runs, the median ratio of rounds taken
// close together says more than two medians taken minutes apart.
void BM_SideBySide(benchmark::State& state) {
  const TPair& e = kExpressions[state.range(0)];
  TOurs ours(e.ours);
  TTheirs theirs(e.muparser);
  constexpr int64_t kBatch = 200000;
  double sum = 0;
  auto per_evaluation = [&](auto& formula) {
    const auto start = std::chrono::steady_clock::now();
    Evaluations(formula, kBatch, sum);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
               .count() /
           kBatch;
  };
  std::vector<double> ratios, ours_ns, theirs_ns;
  bool ours_first = true;
  for (auto _ : state) {
    double o, t;
    if (ours_first) {
      o = per_evaluation(ours);
      t = per_evaluation(theirs);
    } else {
      t = per_evaluation(theirs);
      o = per_evaluation(ours);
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
}

// The results agree (checked once, outside the timing).
void BM_Agreement(benchmark::State& state) {
  int differences = 0;
  for (auto _ : state) {
    for (const TPair& e : kExpressions) {
      TOurs ours(e.ours);
      TTheirs theirs(e.muparser);
      const double mine = ours.Evaluate(1.5);
      const double other = theirs.Evaluate(1.5);
      if (std::abs(mine - other) > 1e-9 * std::max(1.0, std::abs(other))) ++differences;
    }
  }
  state.counters["differences"] = differences;
}

}  // namespace

BENCHMARK(BM_Ours)->DenseRange(0, 4);
BENCHMARK(BM_Muparser)->DenseRange(0, 4);
BENCHMARK(BM_SideBySide)->DenseRange(0, 4)->Iterations(41);
BENCHMARK(BM_Agreement)->Iterations(1);
