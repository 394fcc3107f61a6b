// Evaluation does not allocate once its stacks have grown: formulas run on
// every resource cycle.
#include "kernel/lib/alloc_count_test_support.h"

#include <gtest/gtest.h>

#include "logic/formula/formula_test_fixture.h"
#include "logic/formula/math_arg.h"
#include "tree/values/variables.h"

namespace {

using formula_test::FormulaFixture;

class EvalAllocTest : public FormulaFixture {};

TEST_F(EvalAllocTest, RepeatedEvaluationAllocatesNothing) {
  auto* a = Add<TNodVarDouble>(owner, "A");
  // The node A holds 3 and is read by path as .A, while the plain name a is the script variable
  // 2,5; the formulas below use both, so node reads and variable lookups are measured too.
  a->SetDouble(3);
  TMathArg* chain = nullptr;
  CreateMathArg(kMathAnalog, nullptr, chain, "a", kMathDeclVar, "2,5");
  CreateMathArg(kMathAnalog, nullptr, chain, "b", kMathDeclVar, "7");
  CreateMathArg(kMathString, nullptr, chain, "MyText", kMathDeclVar,
                "a text that is longer than any short string buffer of the library");

  const char* formulas[] = {
      "a+5",
      "(a+5)*2",
      "1/(a+1)+2/(a+2)+3/(a+3)",
      "a^2/Sin(2*#Pi/b)-a/2",
      "SquareRoot(a^1,5+a^2,5)",
      "Max(.A; b * 2) > 10 & #True",
      "MyText && ' and ' && a && StrUpper(MyText)",
      "StrField(MyText; 3; ' ') = 'is'",
      "Select(Index(7; 1; 5; 7); 'x'; 'y'; MyText)",
      "1; 2 + a",       // the stack machine
      "RoundHalfUp(.A / 7; 3) && StrDigit(a; 6)",
  };
  for (const char* f : formulas) {
    // Compiled before the count is taken, so what the compiler allocates does not matter here.
    TEval eval(f, owner, kCtxSetFormula);
    TEvalArg out;
    for (int i = 0; i < 3; ++i) eval.Evaluate(chain, TEvalContext{}, out);  // warm-up
    // Evaluate may take the numeric or tree form and leave the stack machine's stacks empty, so
    // these need a warm-up of their own.
    eval.EvaluateStack(chain, TEvalContext{}, out);
    const uint64_t before = alloc_count::AllocationCount();
    for (int i = 0; i < 100; ++i) {
      eval.Evaluate(chain, TEvalContext{}, out);
      eval.EvaluateStack(chain, TEvalContext{}, out);
    }
    EXPECT_EQ(alloc_count::AllocationCount() - before, 0u) << f;
    // An error operand ends a run early, so a failing formula could pass the allocation check
    // without having done its work.
    EXPECT_FALSE(out.IsError()) << f;
  }
  FreeMathArgs(chain);
}

}  // namespace
