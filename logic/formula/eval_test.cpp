// The language of formulas: values, operators, the compiler's quirks that
// stored formulas rely on, right-to-left evaluation and errors.
#include "logic/formula/eval.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "logic/formula/eval_constants.h"
#include "logic/formula/formula_test_fixture.h"
#include "logic/formula/math_arg.h"
#include "tree/values/variables.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::Show;
using formula_test::TCase;
using formula_test::TLogRoutines;

class EvalTest : public FormulaFixture {};

TEST_F(EvalTest, ValuesAndOperators) {
  const TCase cases[] = {
      {"", "empty"},
      {"10 / 0", "n:0"},
      {"'abc' = 'ABC'", "False"},
      {"'abc' < 'abd'", "True"},
      {"'ab' < 'abc'", "True"},
      {"'abc' > 'ab'", "True"},
      {"'b' > 'abc'", "True"},
      {"1 = #True", "True"},
      {"'2' = 2", "True"},
      {"'2,0' = '2'", "False"},
      {"'a' && 1,5", "t:a1,5"},
      {"#True && 1", "t:True1"},
      {"2 ^ 0,5", "n:1,41421356"},
      {"(0 - 8) ^ (1 / 3)", "n:0"},
      {"0 ^ 2", "n:0"},
      {"5 ^ 0", "n:1"},
      {"'2,5' + 1", "n:3,5"},
      {"#True + 1", "n:2"},
      {"'abc' * 2", "n:0"},
      {"8 - 4 - 2", "n:2"},
      {"2 ^ 3 ^ 2", "n:64"},
      {"1 + 2 * 3", "n:7"},
      {"(1 + 2) * 3", "n:9"},
      {"7 / 2", "n:3,5"},
      {"3 >= 3", "True"},
      {"3 <= 2", "False"},
      {"3 <> 2", "True"},
      {"#True | #False", "True"},
      {"#True || #True", "False"},
      {"#True & 0", "False"},
      {"2 >= #True", "True"},
      {"'x' >= 'x'", "True"},
  };
  ExpectCases(cases);
}

TEST_F(EvalTest, CompilerQuirksKept) {
  const TCase cases[] = {
      {"1; 2", "n:2"},          // the last of several expressions
      {"1 2", "n:12"},          // blanks inside numbers
      {"1 000,5", "n:1000,5"},
      {"1 2 + 1", "n:13"},
      {"1,5 + 1", "n:2,5"},
      {"1.5 + 1", "n:2,5"},
      {"-5 * 2", "n:-10"},      // a sign before a number literal
      {"2 * -x", "error 1"},    // a sign before anything else is dropped
      {"-x", "empty"},
      {"'it''s'", "t:it"},      // the text after a complete expression is discarded
      {"'x' 'y'", "t:x"},
      {"\"a'b\"", "t:a'b"},
      {"'open", "t:open"},      // an unclosed text runs to the end
      {"1 +", "n:1"},           // an operator at the end is dropped
      {"3 > 2 & #False", "True"},  // & above the comparison: 3 > (2 & False)
      {"(3 > 2) & #False", "False"},
      {"1 < 2 | #False", "False"},  // 1 < (2 | False) = 1 < True, as Booleans
      {"#Nothing", "error 3"},
      {"#", "error 3"},
      {"#pi > 3", "True"},      // constants without letter case
      {"! 1 $ + % 2", "n:3"},   // characters that begin no token are skipped
  };
  ExpectCases(cases);
}

TEST_F(EvalTest, NamesVariablesAndPaths) {
  auto* a = Add<TNodVarDouble>(owner, "A");
  a->SetDouble(4);
  auto* hidden = Add<TNodVarDouble>(owner, "HIDDEN");
  hidden->SetFlags(uint8_t(hidden->RawFlags() & ~kNodReadable));
  auto* s = Add<TNodVarString>(owner, "S");
  s->SetText("2,5");

  TMathArg* chain = nullptr;
  CreateMathArg(kMathAnalog, nullptr, chain, "MyCount", kMathDeclVar, "41");
  CreateMathArg(kMathString, nullptr, chain, "MyText", kMathDeclVar, "abc");
  CreateMathArg(kMathBLOB, nullptr, chain, "MyBlob", kMathDeclVar, "xyz");
  const TCase with_chain[] = {
      {"MyCount + 1", "n:42"},
      {"mycount + 1", "n:42"},   // names without letter case
      {"MyText && '!'", "t:abc!"},
      {"MyBlob", "error 1"},     // BLOB variables only through the BLOB functions
      {"MyOther", "error 1"},
      {".A * 2", "n:8"},
      {".S + 1", "n:3,5"},
      {".HIDDEN", "error 3"},    // not readable
      {".MISSING + 1", "error 3"},
      {".5 + 1", "error 3"},     // a leading dot makes a path
      {"2x", "n:2"},             // the number 2, then the name x (discarded)
  };
  ExpectCases(with_chain, chain);
  EXPECT_EQ(Eval("MyCount + 1"), "error 1");  // no argument chain

  // Formulas on numbers only run in their numeric form; each case is also
  // run by the stack machine (Eval compares).
  CreateMathArg(kMathDigital, nullptr, chain, "MyOn", kMathDeclVar, "True");
  CreateMathArg(kMathString, nullptr, chain, "MyNum", kMathDeclVar, "2,5");
  const TCase numeric[] = {
      {"MyCount / 0", "n:0"},          {"0 / MyCount", "n:0"},
      {"MyCount / (MyOn - 1)", "n:0"}, {"MyText * 2", "n:0"},
      {"MyNum * 2", "n:5"},            {"MyOn + MyOn", "n:2"},
      {"MyCount ^ 2", "n:1681"},       {"2 ^ MyOn", "n:2"},
      {"(0 - 2) ^ MyNum", "n:0"},      {"10 - MyCount", "n:-31"},
      {"1 / MyNum", "n:0,4"},          {"SquareRoot(MyCount - 50)", "n:0"},
      {"Sin(MyCount * 0)", "n:0"},     {"Sin(MyBlob) + 1", "error 1"},
      {"MyOther * 2 + MyCount", "error 1"}, {"(MyCount + 1) * 2 - MyNum / 5", "n:83,5"},
      {"1 / (MyCount ^ 400)", "n:0"},  // the power is made finite
      {"MyCount ^ 0,5 * 2", "n:12,80624847"},
  };
  ExpectCases(numeric, chain);
  for (const char* f : {"MyCount / 0", "Sin(MyBlob) + 1", "1 / (MyCount ^ 400)"}) {
    EXPECT_TRUE(TEval(f, owner, kCtxSetFormula).HasNumeric()) << f;
  }
  for (const char* f : {"MyCount", "MyCount > 1", ".A + 1", "1; 2", "StrLength(MyText) + 1"}) {
    EXPECT_FALSE(TEval(f, owner, kCtxSetFormula).HasNumeric()) << f;
  }
  FreeMathArgs(chain);
  EXPECT_EQ(chain, nullptr);
}

// One variable followed by steps with constants runs as a chain: every
// step as written, so the bits equal the stack machine's, whatever the
// variable's kind, and a variable made or freed is looked up again.
TEST_F(EvalTest, ChainsGiveTheStackMachinesBits) {
  TMathArg* chain = nullptr;
  TMathArg* x = CreateMathArg(kMathAnalog, nullptr, chain, "X", kMathDeclVar, "0");
  const char* const chains[] = {
      "X + 5",     "(X + 5) * 2",       "(X * 1,1 + 0,3) / 7", "10 - X",
      "2 / X",     "((X - 1) ^ 2) * 3", "X ^ 1,5",             "2 ^ X - 1",
      "X / 0 + 1", "1 / (X * 0,1)",     "((X + 0,1) * 3 - 0,2) / 0,7",
      "X - 2,5",   "X * 3",             "(X - 0,5) * 3",       "(X * 0) + 0",
      "X * 0",     "(X * 7) - 0",       "(X + 0) * 0,1"};
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0,     -0.0,       1,   -1,   0.1, 1.0 / 3,
                           1e-300, 5e-324,    -2.5, 123456.789, 1e300, inf,
                           -inf,  std::numeric_limits<double>::quiet_NaN()};
  for (const char* f : chains) {
    TEval eval(f, owner, kCtxSetFormula);
    EXPECT_TRUE(eval.HasNumeric()) << f;
    for (double v : values) {
      x->SetFloat(v);
      TEvalArg fast, stack;
      eval.Evaluate(chain, TEvalContext{}, fast);
      eval.Evaluate(chain, TEvalContext{}, fast);  // the second goes straight to the value
      eval.EvaluateStack(chain, TEvalContext{}, stack);
      ASSERT_EQ(fast.Kind, kArgNumber) << f;
      EXPECT_EQ(std::bit_cast<uint64_t>(fast.Number), std::bit_cast<uint64_t>(stack.Number))
          << f << " at " << v;
    }
  }
  // A digital and a text variable in a chain.
  TEval twice("(On + 1) * 2", owner, kCtxSetFormula);
  TEval text("(T + 1) * 2", owner, kCtxSetFormula);
  CreateMathArg(kMathDigital, nullptr, chain, "On", kMathDeclVar, "True");
  TMathArg* t = CreateMathArg(kMathString, nullptr, chain, "T", kMathDeclVar, "2,5");
  EXPECT_EQ(twice.EvalFloat(chain, {}), 4);
  EXPECT_EQ(text.EvalFloat(chain, {}), 7);
  t->SetText("4");
  EXPECT_EQ(text.EvalFloat(chain, {}), 10);
  // The variable freed, then made again under the same name as a string.
  TEval step("(X + 1) * 2", owner, kCtxSetFormula);
  x->SetFloat(1);
  EXPECT_EQ(step.EvalFloat(chain, {}), 4);
  delete x;
  TEvalArg out;
  step.Evaluate(chain, TEvalContext{}, out);
  EXPECT_TRUE(out.IsError());
  CreateMathArg(kMathString, nullptr, chain, "X", kMathDeclVar, "3");
  EXPECT_EQ(step.EvalFloat(chain, {}), 8);
  // Another chain of variables.
  TMathArg* other = nullptr;
  CreateMathArg(kMathAnalog, nullptr, other, "X", kMathDeclVar, "10");
  EXPECT_EQ(step.EvalFloat(other, {}), 22);
  EXPECT_EQ(step.EvalFloat(chain, {}), 8);
  FreeMathArgs(other);
  FreeMathArgs(chain);
}

TEST_F(EvalTest, ErrorsEndTheEvaluationAndSetEvalFailed) {
  TEval eval(".MISSING + 1", owner, kCtxSetFormula);
  TEvalArg out;
  eval.Evaluate(nullptr, TEvalContext{}, out);
  EXPECT_TRUE(EvalFailed());
  EXPECT_EQ(Show(out), "error 3");
  EXPECT_FALSE(eval.EvalBool(nullptr, {}));
  EXPECT_EQ(eval.EvalFloat(nullptr, {}), 0.0);
  EXPECT_EQ(eval.EvalTextString(nullptr, {}), "");

  TEval empty("", owner, kCtxSetFormula);
  EXPECT_FALSE(empty.EvalBool(nullptr, {}));
  EXPECT_FALSE(EvalFailed());
  EXPECT_EQ(empty.EvalFloat(nullptr, {}), 0.0);
  EXPECT_EQ(empty.EvalTextString(nullptr, {}), "");
  EXPECT_EQ(empty.Program().Count(), 0);
}

TEST_F(EvalTest, OperandsAreComputedRightToLeft) {
  TLogRoutines routines;
  SetEvalRoutineService(&routines);
  EXPECT_EQ(Eval("RecA(1) + RecB(2)"), "n:3");
  // Eval runs the formula twice (stack machine, then tree): the same order.
  const std::vector<std::string> expected = {"RecB 2", "RecA 1", "RecB 2", "RecA 1"};
  EXPECT_EQ(routines.log, expected);

  routines.log.clear();
  EXPECT_EQ(Eval("RecF(RecX(1); RecY(2); 3)"), "t:1");
  const std::vector<std::string> args = {"RecY 2", "RecX 1", "RecF 1 2 3",
                                         "RecY 2", "RecX 1", "RecF 1 2 3"};
  EXPECT_EQ(routines.log, args);

  // A routine hides a function of the same name.
  routines.log.clear();
  EXPECT_EQ(Eval("RecMax"), "t:");
  SetEvalRoutineService(nullptr);
  EXPECT_EQ(Eval("RecA(1)"), "n:1");  // now a plain name, and (1) a second expression
}

TEST_F(EvalTest, TrialEvaluationRunsNoRoutine) {
  TLogRoutines routines;
  SetEvalRoutineService(&routines);
  TEval eval("RecA(5) && 'x'", owner, kCtxSetFormula);
  TEvalArg out;
  eval.Evaluate(nullptr, TEvalContext{nullptr, kEvalTrial}, out);
  EXPECT_EQ(Show(out), "t:x");
  EXPECT_TRUE(routines.log.empty());
  eval.Evaluate(nullptr, TEvalContext{}, out);
  EXPECT_EQ(Show(out), "t:5x");
  SetEvalRoutineService(nullptr);
}

TEST_F(EvalTest, CompiledProgramOfTheExample) {
  TEval eval("Max(.A; .B * 2) > 10 & #True", owner, kCtxSetFormula);
  std::vector<std::string> records;
  for (int32_t i = 1; i <= eval.Program().Count(); ++i) {
    const TEvalArg& r = *eval.Program().Item(i);
    std::string s = std::to_string(r.Kind) + ":";
    if (r.Kind == kArgNumber) s += FloatToTextTrim(r.Number);
    else if (TEvalArg::HasText(r.Kind)) s += r.Text.View();
    else s += std::to_string(r.Code);
    records.push_back(s);
  }
  const std::vector<std::string> expected = {"8:0",  "3:.A", "8:3",  "3:.B", "5:2",  "9:1",
                                             "11:25", "5:10", "2:True", "9:13", "9:8"};
  EXPECT_EQ(records, expected);
  // A function outside the context set compiles as a plain name.
  TEval cell("BLOBSize", owner, kCtxSetCell);
  ASSERT_EQ(cell.Program().Count(), 1);
  EXPECT_EQ(cell.Program().Item(1)->Kind, kArgName);
}

TEST_F(EvalTest, StackRecordsAbovetheCountStayReadable) {
  TPileEvalArg stack;
  TEvalArg r;
  stack.Pop(r);
  EXPECT_EQ(Show(r), "error 1");
  r.SetNumber(1);
  stack.Push(r);
  r.SetText("two");
  stack.Push(r);
  stack.Pop(r);
  EXPECT_EQ(stack.Count(), 1);
  stack.Peek(2, r);
  EXPECT_EQ(Show(r), "t:two");
  stack.Peek(3, r);
  EXPECT_EQ(Show(r), "error 1");
  EXPECT_EQ(stack.Item(0), nullptr);
  r.SetBool(true);
  stack.Push(r);  // reuses slot 2
  EXPECT_EQ(stack.Length(), 2);
  EXPECT_EQ(Show(*stack.Item(2)), "True");
  stack.Recount();
  EXPECT_EQ(stack.Count(), 2);
}

TEST_F(EvalTest, ConstantTable) {
  EXPECT_EQ(EvalConstantTable().size(), 55u);
  const TCase cases[] = {
      {"#Futur", "n:1893455999"}, {"#Paste", "n:0"},      {"#e * 1000000000", "n:2718281828"},
      {"#DEL && ''", "t:\x7f"},  {"#SPACE", "t: "},       {"#MaskDate", "t:!00/00/0000;0;_"},
      {"#String", "n:7"},         {"#Boolean", "n:1"},     {"#CR = #US", "False"},
      {"CharNum(#US)", "n:31"},   {"CharNum(#TAB)", "n:9"}, {"CharNum(#NUL)", "n:0"},
  };
  ExpectCases(cases);
}

}  // namespace
