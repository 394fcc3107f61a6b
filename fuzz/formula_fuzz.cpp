// Formulas: arbitrary bytes compiled and evaluated. Compilation must take any
// text, evaluation must end, and the direct (tree) form of a program must
// give exactly what the stack machine gives. The evaluations are trial runs
// or pure-only, so nothing a formula calls changes the tree or the files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "logic/formula/eval.h"
#include "logic/formula/function_table.h"
#include "logic/formula/math_arg.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"

namespace {

struct TWorld {
  TNodRootPtr root;
  TNod* owner = nullptr;
  TMathArg* chain = nullptr;
};

TWorld& World() {
  static TWorld w = [] {
    TWorld world;
    RegisterTreeValuesClasses();
    RegisterAllEvalFunctions();
    world.root = TNodRoot::CreateRoot();
    world.owner = world.root->AddChild(TNodVarDouble::StaticClass(), "A", false);
    world.owner->SetDouble(2.5);
    world.root->AddChild(TNodVarString::StaticClass(), "S", false)->SetText("1,5 text");
    CreateMathArg(kMathAnalog, nullptr, world.chain, "MyA", kMathDeclVar, "3");
    CreateMathArg(kMathString, nullptr, world.chain, "MyS", kMathDeclVar, "abc");
    CreateMathArg(kMathDigital, nullptr, world.chain, "MyB", kMathDeclVar, "True");
    CreateMathArg(kMathBLOB, nullptr, world.chain, "MyBlob", kMathDeclVar, "xyz");
    return world;
  }();
  return w;
}

bool Same(const TEvalArg& a, const TEvalArg& b) {
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case kArgNumber:
      // Both NaN, or equal bit for bit through the same operations.
      return a.Number == b.Number || (a.Number != a.Number && b.Number != b.Number);
    case kArgText:
    case kArgTextDq: return a.Text.View() == b.Text.View();
    default: return a.Code == b.Code;
  }
}

void Check(TEval& eval, TMathArg* chain, const TEvalContext& context) {
  TEvalArg tree_out;
  TEvalArg stack_out;
  eval.Evaluate(chain, context, tree_out);
  const bool tree_failed = EvalFailed();
  eval.EvaluateStack(chain, context, stack_out);
  if (!Same(tree_out, stack_out) || tree_failed != EvalFailed()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWorld& w = World();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TEval eval(text, w.owner, kCtxSetFormula);
  Check(eval, w.chain, TEvalContext{nullptr, kEvalTrial});
  Check(eval, nullptr, TEvalContext{nullptr, kEvalTrial});
  TEval cell(text, w.owner, kCtxSetCell);
  Check(cell, w.chain, TEvalContext{});
  return 0;
}
