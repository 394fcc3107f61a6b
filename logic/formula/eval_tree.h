// The direct forms of a well-formed program.
//
// The tree: the program rebuilt as an expression tree and evaluated right to
// left, giving exactly what the stack machine gives (same results, same
// order of calls, the same first error), without copying the program.
//
// The numeric form: when a formula only computes numbers from numbers,
// variables and one-argument numeric functions, none of its steps can fail
// or act, so their order no longer matters: it runs as a flat program on
// doubles. It is taken only while every variable it reads exists and is
// digital, analog or a text (what ValFloat reads), else the tree runs.
//
// Build answers nil for any program it cannot take (stray separators,
// several top-level expressions, routine calls, ...): the stack machine
// runs those.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/formula/eval_context.h"
#include "logic/formula/eval_value.h"
#include "logic/formula/math_arg.h"
#include "logic/formula/numeric_functions.h"

class TEval;
class TMathArg;
class TNod;

class TEvalTree {
 public:
  static std::unique_ptr<TEvalTree> Build(TEval& eval);
  virtual ~TEvalTree() = default;
  virtual void Evaluate(TEval& eval, TMathArg* args, const TEvalContext& context,
                        TEvalArg& out) = 0;

  bool HasNumeric() const { return !num_.empty(); }
  // Whether the numeric form is one variable followed by steps with
  // constants, run without the stack (for tests and benchmarks).
  bool HasChain() const { return chain_fn_ != nullptr; }
  // The numeric form; false when it cannot run this time (the tree then
  // runs).
  bool RunNumeric(TMathArg* args, TNod* owner, TEvalArg& out) {
    // The commonest formulas, "x + 5" or "(x + 5) * 2": one analog variable
    // whose place is known, then its steps, each as written.
    if (chain_fn_ != nullptr && chain_var_.chain == args && chain_var_.epoch == MathArgEpoch() &&
        chain_var_.value != nullptr) {
      // One or two plain steps need no call.
      const double x = *chain_var_.value;
      if (chain_plain_ == 1) {
        out.SetNumber(PlainStep(chain_[0].Op, x, chain_[0].Value));
      } else if (chain_plain_ == 2) {
        out.SetNumber(
            PlainStep(chain_[1].Op, PlainStep(chain_[0].Op, x, chain_[0].Value), chain_[1].Value));
      } else {
        out.SetNumber(chain_fn_(chain_, x));
      }
      return true;
    }
    return RunNumericFull(args, owner, out);
  }

 protected:
  struct TNumInstr {
    uint8_t Op;
    int32_t Var;   // the variable's number
    double Value;  // the constant k
    TNumUnary Fn;
  };
  // A variable found by name, good while the chain and the variables are
  // unchanged.
  struct TVarCache {
    TMathArg* chain = nullptr;
    uint64_t epoch = ~uint64_t(0);
    TMathArg* var = nullptr;
    const double* value = nullptr;  // the value of an analog variable
  };
  // A step of a chain: x op k, k op x, or x ^ 2.
  struct TChainStep {
    uint8_t Op;
    double Value;
  };
  // The chain's steps on the variable's value: code made for the steps'
  // operators when there are one or two, a loop over them beyond.
  using TChainFn = double (*)(const TChainStep* steps, double x);

  static constexpr size_t kNumVarsMax = 16;
  static constexpr size_t kChainMax = 4;

  bool RunNumericFull(TMathArg* args, TNod* owner, TEvalArg& out);
  // The numeric program on the variables' values.
  [[gnu::noinline]] double RunThreaded(const double* vars) const;
  static double RunChainSteps(const TChainStep* steps, double x);
  // x + k, x - k, x * k (kPlainAdd .. kPlainMul: the numeric form's codes
  // of those steps).
  static constexpr uint8_t kPlainAdd = 7, kPlainSub = 8, kPlainMul = 9;
  static double PlainStep(uint8_t op, double x, double k) {
    return op == kPlainAdd ? x + k : op == kPlainSub ? x - k : x * k;
  }
  // The code for len steps (1 .. kChainMax).
  static TChainFn ChainFunction(const TChainStep* steps, size_t len);

  std::vector<TNumInstr> num_;
  std::vector<std::string> num_var_names_;
  TVarCache num_var_cache_[kNumVarsMax];
  uint8_t num_var_count_ = 0;
  bool num_calls_ = false;
  // The chain form of the numeric program (chain_fn_ nil: none); its
  // variable is the numeric form's only one, num_var_cache_[0], whose value
  // the fast path reads through chain_var_ once RunNumericFull has found it
  // analog. The steps end with kNumEnd when fewer than kChainMax.
  TChainStep chain_[kChainMax];
  TChainFn chain_fn_ = nullptr;
  // 1 or 2: the chain is that many steps of x + k, x - k or x * k; else 0.
  uint8_t chain_plain_ = 0;
  TVarCache chain_var_;
};
