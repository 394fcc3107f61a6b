// What the formula core gives the function families and the tree: the
// argument cursor, script variables, node values, the array cells' hook.
#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "logic/formula/array_cells.h"
#include "logic/formula/eval_call.h"
#include "logic/formula/formula_test_fixture.h"
#include "logic/formula/math_arg.h"
#include "tree/values/array_var.h"
#include "tree/values/variables.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::Show;

class FormulaSupportTest : public FormulaFixture {};

// A script with a variable chain only.
class TChainScript : public TEvalScript {
 public:
  // CreateMathArg links new variables into chain through the reference it is given, so a lookup
  // that starts at FirstVar sees them.
  TMathArg* FirstVar() const override { return chain; }
  TMathArg* chain = nullptr;
};

TEST_F(FormulaSupportTest, ArgumentCursorSkipsSeparatorsAndFindsTargets) {
  auto* blob = Add<TNodVarBLOB>(owner, "B");
  blob->Buffer()->AppendStr("node bytes");
  Add<TNodVarDouble>(owner, "D");
  TChainScript script;
  CreateMathArg(kMathBLOB, &script, script.chain, "MyBlob", kMathDeclVar, "var bytes");
  CreateMathArg(kMathAnalog, &script, script.chain, "MyX", kMathDeclVar, "1");

  // The operand stack's layout: the first argument on top.
  TEvalArg args[7];
  args[6].SetText(" .B ");
  args[5].SetSeparator(kSepSemicolon);
  args[4].SetText("MyBlob");
  args[3].SetSeparator(kSepSemicolon);
  args[2].SetText(".D");
  args[1].SetSeparator(kSepSemicolon);
  args[0].SetText("MyX");
  TEvalArg out;
  const TEvalContext context{&script, 0};
  TEvalCall call(args, 7, out, context, owner, 55);
  EXPECT_EQ(Show(out), "empty");
  // The first text names a node once its spaces are trimmed, so the node's buffer comes back; the
  // next call gets MyBlob, a script variable, and returns that variable's buffer.
  TBuffer* b = call.NextArgBLOB();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->Data()), b->Count()), "node bytes");
  b = call.NextArgBLOB();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->Data()), b->Count()), "var bytes");
  EXPECT_EQ(call.NextArgBLOB(), nullptr);  // a Double variable has no buffer
  // The failed read of .D still used up its argument, so only MyX is left.
  EXPECT_TRUE(call.HasNextArg());
  TNod* node = nullptr;
  TMathArg* var = nullptr;
  // A target is either a node or a script variable; MyX fills var and leaves node null.
  EXPECT_TRUE(call.NextArgTarget(node, var));
  EXPECT_EQ(node, nullptr);
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->Name(), "MyX");
  EXPECT_FALSE(call.HasNextArg());
  EXPECT_FALSE(call.NextArg());
  EXPECT_EQ(Show(call.Arg()), "empty");  // a missing argument reads as nothing

  // A second cursor over the same records starts again at the first argument. Its context has no
  // script, so MyBlob can only be looked up as a node and is not found.
  TEvalCall nodes(args, 7, out, TEvalContext{}, owner, 137);
  EXPECT_EQ(nodes.NextArgNode(), owner->FindByPath(".B"));  // trimmed
  EXPECT_EQ(nodes.NextArgNode(), nullptr);                  // no such node
  EXPECT_EQ(nodes.NextArgNodePlain(), owner->FindByPath(".D"));
  // With a count of 0 there is no first argument, even though args still holds records.
  TEvalCall none(args, 0, out, TEvalContext{}, owner, 1);
  EXPECT_FALSE(none.NextArg());
  FreeMathArgs(script.chain);
}

TEST_F(FormulaSupportTest, ScriptVariablesConvert) {
  TMathArg* chain = nullptr;
  TMathArg* d = CreateMathArg(kMathDigital, nullptr, chain, "MyD", kMathDeclVar, "True");
  TMathArg* a = CreateMathArg(kMathAnalog, nullptr, chain, "MyA", kMathDeclVar, "2,5");
  TMathArg* s = CreateMathArg(kMathString, nullptr, chain, "MyS", kMathDeclVar, "");
  TMathArg* b = CreateMathArg(kMathBLOB, nullptr, chain, "MyB", kMathDeclVar, "x");
  TMathArg* other = CreateMathArg(9, nullptr, chain, "MyThisNameIsMuchTooLong", kMathDeclArg, "");
  EXPECT_EQ(other->ArgKind(), kMathString);  // any other type
  // The name is cut to 19 characters.
  EXPECT_EQ(other->Name(), "MyThisNameIsMuchToo");
  EXPECT_EQ(d->GetTextString(), "True");
  EXPECT_EQ(a->GetTextString(), "2,5");
  EXPECT_TRUE(a->GetBool());
  a->SetBool(false);
  EXPECT_EQ(a->GetFloat(), 0.0);
  s->SetFloat(1.25);
  EXPECT_EQ(s->GetTextString(), "1,25");
  EXPECT_EQ(s->GetFloat(), 1.25);
  // -1 gives False here, although it is not zero.
  d->SetFloat(-1);
  EXPECT_FALSE(d->GetBool());
  EXPECT_EQ(b->GetTextString(), "x");
  TBuffer more;
  more.AppendStr("yz");
  b->SetBLOB(&more);  // a BLOB variable appends
  EXPECT_EQ(b->GetTextString(), "xyz");
  s->SetBLOB(&more);  // others take the text
  EXPECT_EQ(s->GetTextString(), "yz");
  s->SetText("");
  // An empty text gives a null buffer, so callers of GetBLOB have to test for it; a digital
  // variable still gives one.
  EXPECT_EQ(s->GetBLOB(), nullptr);
  EXPECT_NE(d->GetBLOB(), nullptr);
  EXPECT_EQ(FindMathArg(chain, "mya"), a);
  EXPECT_EQ(FindMathArg(chain, "nothing"), nullptr);
  TEvalArg v;
  MathArgValue(*b, v);
  EXPECT_EQ(Show(v), "error 1");
  MathArgValue(*d, v);
  EXPECT_EQ(Show(v), "False");
  // Deleting a variable leaves pointers found earlier dangling; the epoch has to change so that
  // such a stale pointer can be told.
  const uint64_t epoch = MathArgEpoch();
  delete a;  // unlinks itself
  EXPECT_NE(MathArgEpoch(), epoch);
  EXPECT_EQ(FindMathArg(chain, "MyA"), nullptr);
  // Unlinking must keep the rest of the chain whole: MyS is still found after MyA is gone.
  EXPECT_EQ(FindMathArg(chain, "MyS"), s);
  FreeMathArgs(chain);
  EXPECT_EQ(chain, nullptr);
}

TEST_F(FormulaSupportTest, NodeValuesByType) {
  Add<TNodVarBoolean>(owner, "BO")->SetBoolean(true);
  Add<TNodVarLong>(owner, "LO")->SetLong(-7);
  Add<TNodVarSingle>(owner, "SI")->SetDouble(0.5);
  Add<TNodVarString>(owner, "ST")->SetText("abc");
  Add<TNodVarBLOB>(owner, "BL")->Buffer()->AppendStr(std::string(300, 'z'));
  TEvalArg v;
  const std::pair<const char*, std::string> cases[] = {
      {".BO", "True"}, {".LO", "n:-7"}, {".SI", "n:0,5"}, {".ST", "t:abc"},
      {".NONE", "error 3"}, {":", "error 3"},  // the root has no value
  };
  for (const auto& [path, expected] : cases) {
    EvalReadNodeValue(path, owner, v);
    EXPECT_EQ(Show(v), expected) << path;
  }
  EvalReadNodeValue(".BL", owner, v);
  EXPECT_EQ(v.Text.Size(), 255u);  // cut to a short text
  // Without an owner a path has no starting point and reads like a missing node.
  EvalReadNodeValue(".BO", nullptr, v);
  EXPECT_EQ(Show(v), "error 3");
}

TEST_F(FormulaSupportTest, ArrayCellsHoldingFormulasEvaluate) {
  InstallArrayFormulaEvaluator();
  auto* array = Add<TNodVarTableau>(owner, "TAB");
  ASSERT_TRUE(array->Dimension(2, 2));
  // A leading = marks the cell as a formula; GetCell computes it unless its third argument is
  // true, which returns the stored text.
  ASSERT_TRUE(array->SetCell(1, 1, TEvalValue::Text_("=2 * 3")));
  ASSERT_TRUE(array->SetCell(2, 1, TEvalValue::Text_("=StrUpper('ab') && (1 > 0)")));
  ASSERT_TRUE(array->SetCell(1, 2, TEvalValue::Text_("=BLOBSize")));  // not a pure function
  // Dimension(2, 2) makes XCount 2, so this cell computes 2 * 10 = 20.
  ASSERT_TRUE(array->SetCell(2, 2, TEvalValue::Text_("=.XCount * 10")));
  TEvalValue v;
  ASSERT_TRUE(array->GetCell(1, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalNumber);
  EXPECT_EQ(v.Number, 6.0);
  ASSERT_TRUE(array->GetCell(1, 1, true, v));
  EXPECT_EQ(v.Text, "=2 * 3");
  ASSERT_TRUE(array->GetCell(2, 1, false, v));
  EXPECT_EQ(v.Text, "ABTrue");
  ASSERT_TRUE(array->GetCell(1, 2, false, v));
  EXPECT_EQ(v.Kind, kEvalError);
  EXPECT_EQ(v.Byte, 1);
  ASSERT_TRUE(array->GetCell(2, 2, false, v));  // paths from the array
  EXPECT_EQ(v.Number, 20.0);
  // The hook is global and outlives this test, so it is taken out again.
  SetArrayFormulaEvaluator(nullptr);
}

}  // namespace
