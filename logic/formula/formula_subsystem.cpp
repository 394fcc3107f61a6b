/*
 * Describes the formula language as a subsystem that needs tree_values; a static flag lets
 * Register do its three steps once, however often it is called.
 */
#include "logic/formula/formula_subsystem.h"

#include "logic/formula/array_cells.h"
#include "logic/formula/formula_prop.h"
#include "logic/formula/function_table.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_values"};

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterAllEvalFunctions();
  InstallArrayFormulaEvaluator();
  RegisterFormulaPropClass();
}

}  // namespace

constinit const TSubsystem kLogicFormulaSubsystem{"logic_formula", kNeeds, &Register, nullptr};
