// One call of a built-in function or routine from a formula: its arguments,
// its result and what it runs with.
//
// The arguments are the records between the call's parentheses, first
// argument first, with the ";" separators between them; NextArg walks them
// and skips everything that is not a value. A missing argument therefore
// reads as false, 0 or "" through the conversions. The result starts as the
// error record code 1 ("no argument: error"); a function writes its result
// into Out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logic/formula/eval_context.h"
#include "logic/formula/eval_value.h"

class TBuffer;
class TMathArg;
class TNod;
class TNodVarTableau;

class TEvalCall {
 public:
  // The `count` records from `lowest` up hold the arguments in the layout of
  // the operand stack: the first argument on top, at lowest[count - 1].
  TEvalCall(const TEvalArg* lowest, int32_t count, TEvalArg& out, const TEvalContext& context,
            TNod* owner, uint8_t index)
      : Out(out),
        Context(context),
        Owner(owner),
        Index(index),
        lowest_(lowest),
        pos_(count > 0 ? count - 1 : -1) {}

  // Makes the next value record current; false, and the current record
  // empty, when none is left.
  bool NextArg();
  const TEvalArg& Arg() const { return *current_; }
  // Whether an argument follows (without moving).
  bool HasNextArg() const;

  // NextArg then the conversion (false, 0, "" when missing).
  bool NextBool() { return NextArg() && ValBool(*current_); }
  int32_t NextLong() { return NextArg() ? ValLong(*current_) : 0; }
  double NextFloat() { return NextArg() ? ValFloat(*current_) : 0.0; }
  // The view lies in the argument or in scratch.
  std::string_view NextText(TShortText& scratch) {
    if (!NextArg()) return {};
    return ValText(*current_, scratch);
  }

  // NextArg, ValText, StrTrim, then the node at that path from the owner
  // node (any class); nil when missing.
  TNod* NextArgNode();
  // The same without trimming, by TNod.FindByPath ("plain").
  TNod* NextArgNodePlain();
  // A text beginning with "." or ":" names a node (as NextArgNode); any
  // other non-empty text a variable of the running script. False when
  // neither is found.
  bool NextArgTarget(TNod*& node, TMathArg*& var);
  // NextArgTarget, then the target's buffer: a TNodVarBLOB's or
  // TNodPropBLOB's, or a BLOB variable's; nil for anything else.
  TBuffer* NextArgBLOB();

  // The running script; its current BLOB buffer and table (nil when none).
  TEvalScript* ArgScript() const { return Context.Script; }
  TBuffer* ArgScriptBLOB() const;
  TNodVarTableau* ArgScriptTable() const;

  TEvalArg& Out;
  const TEvalContext& Context;
  TNod* Owner;
  uint8_t Index;

 private:
  const TEvalArg* lowest_;
  ptrdiff_t pos_;  // the next record to look at, from lowest_; -1 at the end
  const TEvalArg* current_ = &EmptyArg();
  static const TEvalArg& EmptyArg();
};

using TEvalFn = void (*)(TEvalCall& call);

// Routines: script nodes that formulas call by name. The script-node code
// installs the service; without it no name is a routine.
class TEvalRoutineService {
 public:
  virtual ~TEvalRoutineService() = default;
  // True, with the routine's own name (cut to 19 characters), when a routine
  // of that name exists (ASCII letters compared without case).
  virtual bool FindRoutine(std::string_view name, TShortText& own_name) = 0;
  // Runs the routine for a formula call (call.Out receives its result, a
  // text record); an unknown routine leaves the error record code 1.
  virtual void CallRoutine(std::string_view name, TEvalCall& call) = 0;
};
// Nil removes it.
void SetEvalRoutineService(TEvalRoutineService* service);
TEvalRoutineService* EvalRoutineService();
