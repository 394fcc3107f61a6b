/*
 * Gives the code behind a call its arguments one at a time, in the order they were written, and
 * turns them into nodes, script variables or BLOBs. The NextArg methods share one position that
 * only moves down, so each argument is taken once and the order of calls matters. It also holds
 * the process-wide pointer to the service that runs script routines.
 */
#include "logic/formula/eval_call.h"

#include "kernel/lib/text_ops.h"
#include "logic/formula/math_arg.h"
#include "tree/core/node.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

namespace {

TEvalRoutineService* g_routines = nullptr;

}  // namespace

void SetEvalRoutineService(TEvalRoutineService* service) { g_routines = service; }
TEvalRoutineService* EvalRoutineService() { return g_routines; }

// One shared record, so that current_ still points at a readable value after the arguments run
// out.
const TEvalArg& TEvalCall::EmptyArg() {
  static const TEvalArg empty{};
  return empty;
}

bool TEvalCall::NextArg() {
  // The last argument lies lowest, and separators lie between the values. For (5; 7) the records
  // are 7, separator, 5: from position 2 the first call gives 5, the next skips the separator and
  // gives 7.
  while (pos_ >= 0) {
    const TEvalArg* rec = lowest_ + pos_--;
    if (rec->IsValue()) {
      current_ = rec;
      return true;
    }
  }
  current_ = &EmptyArg();
  return false;
}

bool TEvalCall::HasNextArg() const {
  for (ptrdiff_t p = pos_; p >= 0; --p) {
    if (lowest_[p].IsValue()) return true;
  }
  return false;
}

TNod* TEvalCall::NextArgNode() {
  if (!NextArg() || Owner == nullptr) return nullptr;
  TShortText scratch;
  const std::string path = StrTrim(ValText(*current_, scratch));
  return Owner->FindByPathOfClass(path, TNod::StaticClass());
}

// Unlike NextArgNode, the path is neither trimmed nor tied to a class. Both use up the argument
// even when there is no owner.
TNod* TEvalCall::NextArgNodePlain() {
  if (!NextArg() || Owner == nullptr) return nullptr;
  TShortText scratch;
  return Owner->FindByPath(ValText(*current_, scratch));
}

// True means that exactly one of node and var is set. A leading dot or colon selects the node
// lookup, with no fallback to a variable of that name.
bool TEvalCall::NextArgTarget(TNod*& node, TMathArg*& var) {
  node = nullptr;
  var = nullptr;
  if (!NextArg()) return false;
  TShortText scratch;
  const std::string text = StrTrim(ValText(*current_, scratch));
  if (text.empty()) return false;
  if (text[0] == '.' || text[0] == ':') {
    if (Owner != nullptr) node = Owner->FindByPathOfClass(text, TNod::StaticClass());
    return node != nullptr;
  }
  if (Context.Script != nullptr) var = FindMathArg(Context.Script->FirstVar(), text);
  return var != nullptr;
}

TBuffer* TEvalCall::NextArgBLOB() {
  TNod* node = nullptr;
  TMathArg* var = nullptr;
  if (!NextArgTarget(node, var)) return nullptr;
  if (node != nullptr) {
    if (node->IsA(TNodVarBLOB::StaticClass()) || node->IsA(TNodPropBLOB::StaticClass())) {
      return node->AsBLOB();
    }
    return nullptr;
  }
  // The kind is checked first because the static_cast itself checks nothing.
  if (var != nullptr && var->ArgKind() == kMathBLOB) return static_cast<TMathArgBLOB*>(var)->Buffer();
  return nullptr;
}

TBuffer* TEvalCall::ArgScriptBLOB() const {
  return Context.Script != nullptr ? Context.Script->CurrentBLOB() : nullptr;
}

TNodVarTableau* TEvalCall::ArgScriptTable() const {
  return Context.Script != nullptr ? Context.Script->CurrentTable() : nullptr;
}
