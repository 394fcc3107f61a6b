#include "logic/formula/array_cells.h"

#include "logic/formula/eval.h"
#include "logic/formula/function_table.h"
#include "tree/values/array_var.h"

namespace {

// A cell is read far less often than it is written in most tables, and its
// text lives only in the cell: the formula is compiled at each read, as the
// array asks.
bool EvaluateCell(TNodVarTableau& array, std::string_view formula, TEvalValue& result) {
  TEval eval(formula, &array, kCtxSetCell);
  TEvalArg value;
  eval.Evaluate(nullptr, TEvalContext{}, value);
  switch (value.Kind) {
    case kArgEmpty: result = TEvalValue::Empty(); break;
    case kArgError: result = TEvalValue::Error(value.Code); break;
    case kArgBoolean: result = TEvalValue::Boolean(value.BoolValue()); break;
    case kArgNumber: result = TEvalValue::Number_(value.Number); break;
    default: result = TEvalValue::Text_(value.Text.View()); break;
  }
  return true;
}

}  // namespace

void InstallArrayFormulaEvaluator() { SetArrayFormulaEvaluator(&EvaluateCell); }
