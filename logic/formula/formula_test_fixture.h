// A tree on a manual clock with the formula functions registered, and
// helpers that show a result record as a short text for table-driven tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/number_text.h"
#include "logic/formula/eval.h"
#include "logic/formula/eval_call.h"
#include "logic/formula/function_table.h"
#include "tree/values/values_test_fixture.h"

namespace formula_test {

// "empty", "error 3", "True"/"False" for Booleans, "n:<number>" for
// numbers (FloatToTextTrim), "t:<text>" for texts.
inline std::string Show(const TEvalArg& a) {
  switch (a.Kind) {
    case kArgEmpty: return "empty";
    case kArgError: return "error " + std::to_string(a.Code);
    case kArgBoolean: return a.Code ? "True" : "False";
    case kArgNumber: return "n:" + FloatToTextTrim(a.Number);
    case kArgText:
    case kArgTextDq: return "t:" + std::string(a.Text.View());
    default: return "kind " + std::to_string(a.Kind);
  }
}

struct TCase {
  std::string_view formula;
  std::string_view expected;
};

// Routines for the tests: every name beginning with "Rec" is a routine that
// logs its name and its arguments' texts and answers its first argument.
class TLogRoutines : public TEvalRoutineService {
 public:
  bool FindRoutine(std::string_view name, TShortText& own_name) override {
    if (name.size() < 3 || name.substr(0, 3) != "Rec") return false;
    own_name.Assign(name);
    return true;
  }
  void CallRoutine(std::string_view name, TEvalCall& call) override {
    std::string entry(name);
    std::string first;
    bool has_first = false;
    TShortText scratch;
    while (call.NextArg()) {
      const std::string text(ValText(call.Arg(), scratch));
      entry += " " + text;
      if (!has_first) first = text, has_first = true;
    }
    log.push_back(entry);
    call.Out.SetText(first);
  }
  std::vector<std::string> log;
};

class FormulaFixture : public values_test::ValuesFixture {
 protected:
  void SetUp() override {
    ValuesFixture::SetUp();
    RegisterAllEvalFunctions();
    owner = Add<TNodFolder>(root.get(), "OWNER");
  }

  // Evaluates through the tree (when the program has one) and through the
  // stack machine, checks that both agree, and shows the result.
  std::string Eval(std::string_view formula, TMathArg* args = nullptr,
                   uint8_t context_set = kCtxSetFormula, TEvalContext context = {}) {
    TEval eval(formula, owner, context_set);
    TEvalArg stack_out;
    eval.EvaluateStack(args, context, stack_out);
    const bool stack_failed = EvalFailed();
    TEvalArg out;
    eval.Evaluate(args, context, out);
    EXPECT_EQ(Show(out), Show(stack_out)) << "tree and stack machine differ on " << formula;
    EXPECT_EQ(EvalFailed(), stack_failed) << formula;
    EXPECT_EQ(EvalFailed(), out.IsError()) << formula;
    return Show(out);
  }

  void ExpectCases(std::span<const TCase> cases, TMathArg* args = nullptr,
                   uint8_t context_set = kCtxSetFormula) {
    for (const TCase& c : cases) {
      EXPECT_EQ(Eval(c.formula, args, context_set), c.expected) << "formula: " << c.formula;
    }
  }

  TNod* owner = nullptr;
};

}  // namespace formula_test
