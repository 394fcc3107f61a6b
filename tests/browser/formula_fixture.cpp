// Writes the structure container that the formula browser suite imports
// through the explorer: a folder "Calc" holding the published variables A
// (20) and Flag, and the formula property F = "..A * 2 + 1".
//
//   browser_formula_fixture FILE
#include <cstdio>
#include <memory>

#include "kernel/lib/vz4.h"
#include "logic/formula/formula_prop.h"
#include "logic/formula/function_table.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: browser_formula_fixture FILE\n");
    return 2;
  }
  RegisterTreeValuesClasses();
  RegisterAllEvalFunctions();
  RegisterFormulaPropClass();
  TNodRootPtr root = TNodRoot::CreateRoot();
  TNod* calc = root->AddChild(TNodFolder::StaticClass(), "Calc", false);
  TNod* a = calc->AddChild(TNodVarDouble::StaticClass(), "A", false);
  TNod* flag = calc->AddChild(TNodVarBoolean::StaticClass(), "Flag", false);
  TNod* f = calc->AddChild(TNodPropFormula::StaticClass(), "F", false);
  root->ApplyAction(kActStart);
  a->SetDouble(20);
  a->SetPublic(true);
  flag->SetPublic(true);
  f->SetText("..A * 2 + 1");
  std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
  if (!container || !calc->SaveToVZ4(*container, true)) return 1;
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written =
      std::fwrite(container->Data(), 1, container->Count(), out) == container->Count();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
