/*
 * Evaluates compiled formulas by reading the postfix program backwards, so an operator or call is
 * met before its operands and the rightmost operand is computed first. RunStack copies the program
 * to a work stack, lets unfinished records wait on an operand stack and pushes each result back on
 * the work stack, to be fetched like any other operand. Evaluation goes through the tree when
 * there is one and otherwise through this stack machine; both share the busy_ guard.
 */
#include "logic/formula/eval.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod_record.h"
#include "logic/formula/eval_call.h"
#include "logic/formula/eval_constants.h"
#include "logic/formula/eval_tree.h"
#include "logic/formula/function_table.h"
#include "logic/formula/math_arg.h"
#include "tree/core/node.h"

namespace {

// Runs a call whose records lie on the operand stack: the arguments from
// index first down to index lowest.
void CallOnStack(const TEvalArg& call, TPileEvalArg& stack, int32_t first, int32_t lowest,
                 TEvalArg& out, const TEvalContext& context, TNod* owner) {
  // lowest - 1 is at most the storage's length: a pointer within it or
  // just past it.
  const TEvalArg* lowest_rec = stack.Item(1) + (lowest - 1);
  // Zero for a call without arguments, where lowest is one above first. With the call record at
  // index 1 and its arguments in 2 to 4, first is 4, lowest is 2 and the count is 3, separators
  // included.
  const int32_t count = first - lowest + 1;
  if (call.Kind == kArgFunction) {
    EvalCallFunction(call.Code, lowest_rec, count, out, context, owner);
    return;
  }
  // Remains the result when no routine service is installed.
  out.SetError(kEvalErrFault);
  // A trial run starts no script: the routine gives its default, an empty
  // text.
  if (context.Trial()) {
    out.SetText({});
    return;
  }
  TEvalRoutineService* routines = EvalRoutineService();
  if (routines == nullptr) return;
  TEvalCall routine_call(lowest_rec, count, out, context, owner, 0);
  routines->CallRoutine(call.Text.View(), routine_call);
}

}  // namespace

void EvalReadNodeValue(std::string_view path, TNod* from, TEvalArg& out) {
  TNod* node = from != nullptr ? from->FindByPath(path) : nullptr;
  TVODRecord rec{};
  if (node == nullptr || !node->GetValueIfReadable(rec)) {
    out.SetError(kEvalErrUnknown);
    return;
  }
  switch (rec.ValueType) {
    case kVtBoolean: out.SetBool(rec.BoolValue()); return;
    case kVtSmall:
    case kVtShort:
    case kVtLong:
    case kVtSingle:
    case kVtDouble: out.SetNumber(ValueAsDouble(rec)); return;
    case kVtString: out.SetText(rec.Text()); return;
    case kVtBLOB: {
      const TBuffer* blob = rec.Blob;
      // A missing or empty BLOB gives an empty text rather than an error, and Data() is not used
      // then.
      const uint32_t n = blob != nullptr ? std::min<uint32_t>(blob->Count(), kShortTextMax) : 0;
      out.SetText({n != 0 ? reinterpret_cast<const char*>(blob->Data()) : "", n});
      return;
    }
    default: out.SetError(kEvalErrUnknown); return;
  }
}

TEval::TEval(std::string_view text, TNod* owner, uint8_t context_set)
    : owner_(owner), context_set_(context_set) {
  text_.Assign(text);
  Compile();
}

TEval::~TEval() = default;

void TEval::SetFormula(std::string_view text) {
  text_.Assign(text);
  Compile();
}

void TEval::FetchOperand(TPileEvalArg& stack, TMathArg* args, const TEvalContext& context,
                         TEvalArg& out) {
  (void)context;
  stack.Pop(out);
  if (out.Kind == kArgConstRef) {
    // The name is copied first because the lookup writes its result into out, the record that
    // holds the name.
    TShortText name;
    name.CopyFrom(out.Text);
    EvalConstant(name.View(), out);
    return;
  }
  if (out.Kind != kArgName || out.Text.Empty()) return;
  TShortText name;
  name.CopyFrom(out.Text);
  if (name[0] == '.' || name[0] == ':') {
    EvalReadNodeValue(name.View(), owner_, out);
    return;
  }
  // Stands when there is no variable chain or the name is not in it; an unresolved node path gives
  // kEvalErrUnknown instead.
  out.SetError(kEvalErrFault);
  if (args == nullptr) return;
  if (const TMathArg* var = FindMathArg(args, name.View())) MathArgValue(*var, out);
}

void TEval::RunStack(TMathArg* args, const TEvalContext& context, TEvalArg& out) {
  // The work copy: the program, and the results pushed back to be fetched
  // next as operands.
  work_.Reset();
  // Copied because evaluation consumes the work stack while program_ must serve the next run. The
  // last record ends on top and is fetched first.
  for (int32_t i = 1; i <= program_.Count(); ++i) work_.Push(*program_.Item(i));
  if (work_.Count() == 1) {
    FetchOperand(work_, args, context, out);
    return;
  }
  operands_.Reset();
  TEvalArg rec;
  TEvalArg top;
  TEvalArg under;
  for (;;) {
    FetchOperand(work_, args, context, rec);
    // An empty or error operand ends the whole evaluation and becomes its result; the records
    // still on the work stack are not computed.
    if (rec.IsEmptyOrError()) {
      out = rec;
      return;
    }
    const bool waits = (rec.Kind == kArgSeparator && rec.Code != kSepOpen) ||
                       rec.Kind == kArgOperator || rec.Kind == kArgRoutine ||
                       rec.Kind == kArgFunction;
    if (waits) {
      operands_.Push(rec);
      continue;
    }
    if (rec.Kind == kArgSeparator) {
      // The call marker: the arguments lie above the call record.
      const int32_t first = operands_.Count();
      for (;;) {
        if (operands_.Count() == 0) {
          out.SetError(kEvalErrFault);
          return;
        }
        operands_.Pop(top);
        if (top.Kind == kArgRoutine || top.Kind == kArgFunction) break;
      }
      // The call record was just popped from index Count() + 1, so its arguments begin one above
      // that. They are read from the storage after being popped, so nothing may be pushed on
      // operands_ until the call is done.
      const int32_t lowest = operands_.Count() + 2;
      CallOnStack(top, operands_, first, lowest, work_.PushSlot(), context, owner_);
      continue;
    }
    // A value with nothing waiting for it is the result, even if the work stack still holds
    // records.
    if (operands_.Count() == 0) {
      out = rec;
      return;
    }
    operands_.Pop(top);
    // For 7 - 2, the program 7 2 - is read as -, 2, 7. The 2 finds the operator on top, so both go
    // back to wait; the 7 then finds the value 2 with the operator under it, and 5 goes to the
    // work stack.
    if (!top.IsValue()) {
      operands_.Push(top);
      operands_.Push(rec);
      continue;
    }
    operands_.Pop(under);
    if (under.Kind != kArgOperator) {
      out.SetError(kEvalErrFault);
      return;
    }
    ApplyOperator(under.Code, rec, top, work_.PushSlot());
  }
}

void TEval::EvaluateStack(TMathArg* args, const TEvalContext& context, TEvalArg& out) {
  out.SetEmpty();
  if (busy_) {
    // A formula that reaches itself again while it runs (through a routine
    // or a cell) fails instead of reusing its own stacks.
    out.SetError(kEvalErrFault);
  } else if (program_.Count() > 0) {
    busy_ = true;
    RunStack(args, context, out);
    busy_ = false;
  }
  // Set after the run, because formulas evaluated by a called routine write the same flag.
  SetEvalFailed(out.IsError());
}

void TEval::EvaluateTree(TMathArg* args, const TEvalContext& context, TEvalArg& out) {
  // When busy_ is set, EvaluateStack is entered for its error result, not to run the program.
  if (tree_ == nullptr || busy_) {
    EvaluateStack(args, context, out);
    return;
  }
  busy_ = true;
  tree_->Evaluate(*this, args, context, out);
  busy_ = false;
  SetEvalFailed(out.IsError());
}

bool TEval::EvalBool(TMathArg* args, const TEvalContext& context) {
  TEvalArg out;
  Evaluate(args, context, out);
  return ValBool(out);
}

int32_t TEval::EvalLong(TMathArg* args, const TEvalContext& context) {
  TEvalArg out;
  Evaluate(args, context, out);
  return ValLong(out);
}

double TEval::EvalFloat(TMathArg* args, const TEvalContext& context) {
  TEvalArg out;
  Evaluate(args, context, out);
  return ValFloat(out);
}

void TEval::EvalText(TMathArg* args, const TEvalContext& context, TShortText& out) {
  TEvalArg value;
  Evaluate(args, context, value);
  out.Clear();
  AppendValText(value, out);
}

std::string TEval::EvalTextString(TMathArg* args, const TEvalContext& context) {
  TShortText text;
  EvalText(args, context, text);
  return std::string(text.View());
}
