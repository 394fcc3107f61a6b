// TEval: one formula of the station (a formula property, a cell of an array
// variable, an expression of a script).
//
// It keeps the formula text, compiles it once into a postfix program of
// evaluation records (Compile, in eval_compiler.cpp) and evaluates that
// program on demand. Compilation never fails: a malformed text gives a
// program whose evaluation ends in an error record or a partial value.
//
// The language, as stored formulas rely on it:
// - operands are computed right to left: in f(x) + g(y), g runs first, and
//   the arguments of a call run from the last to the first;
// - "&" and "|" stand on the product and sum levels, above the comparisons:
//   A > 10 & B reads A > (10 & B);
// - ";" separates arguments, "," is the decimal comma, "1 2" reads 12;
// - a sign applies only to a number written right after it (0 - x);
// - x / 0 gives 0; nothing raises: failures are error records, and
//   EvalFailed says whether the last evaluation ended in one.
//
// Evaluation does not change the program and does not allocate once its
// stacks have grown. Programs made only of numbers, texts, constants,
// variables, node paths, operators and built-in calls (what nearly every
// stored formula is) are also compiled into a tree evaluated directly,
// in the same order and with the same results as the stack machine; the
// stack machine runs every other program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "logic/formula/eval_context.h"
#include "logic/formula/eval_stack.h"
#include "logic/formula/eval_tree.h"
#include "logic/formula/eval_value.h"

class TMathArg;
class TNod;
class TEvalTree;

// Set at the end of every evaluation to whether the result is an error
// record; valid until the next evaluation (nested ones included).
namespace eval_detail {
inline bool failed = false;
}
inline bool EvalFailed() { return eval_detail::failed; }
inline void SetEvalFailed(bool failed) { eval_detail::failed = failed; }

class TEval {
 public:
  // Stores the text (cut at 255 characters) and compiles it.
  TEval(std::string_view text, TNod* owner, uint8_t context_set);
  ~TEval();
  TEval(const TEval&) = delete;
  TEval& operator=(const TEval&) = delete;

  // Replaces the text and compiles again.
  void SetFormula(std::string_view text);
  std::string_view Formula() const { return text_.View(); }
  // Paths beginning with "." or ":" are resolved from the owner (nil: none).
  TNod* Owner() const { return owner_; }
  void SetOwner(TNod* owner) { owner_ = owner; }
  uint8_t ContextSet() const { return context_set_; }
  // The compiled postfix program.
  const TPileEvalArg& Program() const { return program_; }
  // Whether the program runs as a tree (for tests and benchmarks).
  bool HasTree() const { return tree_ != nullptr; }
  bool HasNumeric() const { return numeric_ != nullptr; }

  // Evaluates the program. args: the first variable of the running script's
  // chain (nil outside scripts); plain names are looked up there. Sets
  // EvalFailed.
  void Evaluate(TMathArg* args, const TEvalContext& context, TEvalArg& out) {
    // The numeric form calls nothing that could come back here.
    if (numeric_ != nullptr && numeric_->RunNumeric(args, owner_, out)) {
      eval_detail::failed = false;
      return;
    }
    EvaluateTree(args, context, out);
  }
  void Evaluate(TMathArg* args, TEvalScript* script, TEvalArg& out) {
    Evaluate(args, TEvalContext{script, 0}, out);
  }
  // The stack machine alone (the reference the tree must agree with).
  void EvaluateStack(TMathArg* args, const TEvalContext& context, TEvalArg& out);

  // Evaluate, then ValBool, ValLong, ValFloat, ValText.
  bool EvalBool(TMathArg* args, const TEvalContext& context);
  int32_t EvalLong(TMathArg* args, const TEvalContext& context);
  double EvalFloat(TMathArg* args, const TEvalContext& context);
  void EvalText(TMathArg* args, const TEvalContext& context, TShortText& out);
  std::string EvalTextString(TMathArg* args, const TEvalContext& context);

 private:
  friend class TEvalCompiler;
  friend class TEvalTree;

  void Compile();
  void EvaluateTree(TMathArg* args, const TEvalContext& context, TEvalArg& out);
  void FetchOperand(TPileEvalArg& stack, TMathArg* args, const TEvalContext& context,
                    TEvalArg& out);
  void RunStack(TMathArg* args, const TEvalContext& context, TEvalArg& out);

  TShortText text_;
  TNod* owner_;
  uint8_t context_set_;
  TPileEvalArg program_;
  TPileEvalArg work_;
  TPileEvalArg operands_;
  std::unique_ptr<TEvalTree> tree_;
  TEvalTree* numeric_ = nullptr;  // tree_ when it has a numeric form
  bool busy_ = false;  // evaluating
};


// The value of the node at path from `from` (TNod.FindByPath), only when it
// is readable: Boolean kind 4; Small, Short, Long, Single, Double kind 5;
// String and BLOB kind 6 (at most 255 characters). Missing, unreadable or of
// another type: the error record code 3.
void EvalReadNodeValue(std::string_view path, TNod* from, TEvalArg& out);
