// A running script for the tests of the functions that need one: its
// variables, and the current BLOB, table and set it selects (kept plainly:
// the tests never free a selected node).
#pragma once

#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "logic/formula/eval.h"
#include "logic/formula/eval_context.h"
#include "logic/formula/formula_test_fixture.h"
#include "logic/formula/math_arg.h"
#include "tree/core/node.h"
#include "tree/values/array_var.h"

namespace formula_test {

class TTestScript : public TEvalScript {
 public:
  ~TTestScript() override { FreeMathArgs(vars_); }

  TMathArg* FirstVar() const override { return vars_; }
  TMathArg* AddVar(uint8_t type, std::string_view name, std::string_view initial = {}) {
    return CreateMathArg(type, this, vars_, name, kMathDeclVar, initial);
  }

  TBuffer* CurrentBLOB() override {
    if (blob_node_ != nullptr) return blob_node_->AsBLOB();
    if (blob_var_ != nullptr) return static_cast<TMathArgBLOB*>(blob_var_)->Buffer();
    return nullptr;
  }
  TNodVarTableau* CurrentTable() override { return table_; }
  TNod* CurrentSet() override { return set_; }
  int32_t SetScanPosition() const override { return scan_; }
  void SetSetScanPosition(int32_t position) override { scan_ = position; }
  bool SelectBLOB(TNod* node, TMathArg* var) override {
    blob_node_ = node;
    blob_var_ = var;
    return node != nullptr || var != nullptr;
  }
  bool SelectTable(TNodVarTableau* table) override {
    table_ = table;
    return table != nullptr;
  }
  bool SelectSet(TNod* set) override {
    set_ = set;
    scan_ = 0;
    return set != nullptr;
  }

  TEvalContext Context(uint8_t flags = 0) {
    TEvalContext c;
    c.Script = this;
    c.Flags = flags;
    return c;
  }

 private:
  TMathArg* vars_ = nullptr;
  TNod* blob_node_ = nullptr;
  TMathArg* blob_var_ = nullptr;
  TNodVarTableau* table_ = nullptr;
  TNod* set_ = nullptr;
  int32_t scan_ = 0;
};

// Evaluates once (functions that act must not run twice) and shows the
// result.
inline std::string EvalOnce(std::string_view formula, TNod* owner, uint8_t context_set,
                            const TEvalContext& context) {
  TEval eval(formula, owner, context_set);
  TEvalArg out;
  eval.Evaluate(context.Script != nullptr ? context.Script->FirstVar() : nullptr, context, out);
  return Show(out);
}

}  // namespace formula_test
