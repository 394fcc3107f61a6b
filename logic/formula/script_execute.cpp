// Execution of a script's pack: the block stack, the loop table, the time
// budget and the statements.
#include "logic/formula/script.h"
#include "logic/formula/script_clock.h"
#include "tree/core/node.h"

// Puts the whole pack on the stack as the outermost block. An empty pack gives the range 0 to -1,
// which Execute pops at once. Variable values and selections carry over from the previous run.
void TScript::Restart() {
  event_code_ = 0;
  result_.clear();
  depth_ = 0;
  loop_count_ = 0;
  Push(0, int16_t(pack_.Count() - 1));
}

// A full stack refuses the block; an IF at that depth then runs neither branch and the run goes on
// after it.
bool TScript::Push(int16_t first, int16_t last) {
  if (depth_ >= kScriptStackMax) return false;
  stack_[size_t(depth_++)] = {first, last};
  return true;
}

// Must be called before the body is pushed: the saved depth is that of the block holding the loop
// statement, to which BREAK returns.
void TScript::AddLoop(int16_t after) {
  if (loop_count_ < kScriptStackMax) loops_[size_t(loop_count_++)] = {after, depth_};
}

void TScript::DropLoop() {
  if (loop_count_ > 0) --loop_count_;
}

// The instruction keeps its first failure, while the run state shows the latest one. The run
// itself is not stopped.
void TScript::MarkFailed(TScriptInstr& in, uint8_t state) {
  run_state_ = state;
  if (in.Status == 1) in.Status = state;
}

void TScript::Execute(uint8_t flags, THTMLBuffer* request) {
  const TEvalContext ctx{this, flags, request};
  const int64_t start = ScriptMonotonicMs();
  const int64_t budget = no_task_ ? kScriptRunBudgetMs : kScriptTaskSliceMs;
  run_state_ = kScriptOk;
  for (;;) {
    if (depth_ == 0) return;
    TFrame& top = stack_[size_t(depth_ - 1)];
    // A finished block uncovers the one below. IF and REPEAT have already moved that block past
    // themselves, whereas WHILE is still current there and tests its condition again.
    if (top.Current > top.Last) {
      --depth_;
      continue;
    }
    TScriptInstr* in = pack_.At(top.Current);
    if (in == nullptr) {
      run_state_ = kScriptMemory;
      return;
    }
    if (in->Status == 0) in->Status = 1;
    if (in->Count < kScriptCounterMax) ++in->Count;
    // Cleared for each instruction, so that a failure is charged only to the statement that caused
    // it.
    SetEvalFailed(false);
    const uint8_t op = in->Opcode;
    // Leaves the run state alone, so an earlier failure stays visible.
    if (op == kOpcExit) return;
    Step(*in, ctx);
    if (op == kOpcWait) {
      // Step has already moved past the WAIT, so the next task step resumes with the statement
      // after it.
      run_state_ = kScriptRunning;
      return;
    }
    if (op == kOpcRaz) {
      // Ends the run like EXIT but also overwrites an earlier failure state.
      run_state_ = kScriptOk;
      return;
    }
    // Checked after the statement, so one long statement can exceed the budget. If the last
    // statement uses up a task's slice, the run is suspended and the next step merely pops the
    // stack and ends it.
    if (ScriptMonotonicMs() - start >= budget) {
      run_state_ = no_task_ ? kScriptEndless : kScriptRunning;
      return;
    }
  }
}

// One statement of the block entry on top of the stack (read by index: a
// push moves the top).
void TScript::Step(TScriptInstr& in, const TEvalContext& ctx) {
  const int16_t depth = depth_;
  const auto current = [&]() -> int16_t& { return stack_[size_t(depth - 1)].Current; };
  const auto check = [&]() {
    if (EvalFailed()) MarkFailed(in, kScriptEvalError);
  };
  switch (in.Opcode) {
    case kOpcBreak:
      if (loop_count_ > 0) {
        const TLoop loop = loops_[size_t(--loop_count_)];
        // Drops every block opened inside the loop at once. For a loop statement at depth 1 and a
        // BREAK in an IF of its body, the depth goes from 3 back to 1.
        depth_ = loop.Depth;
        stack_[size_t(depth_ - 1)].Current = loop.After;
      } else {
        // A BREAK outside any loop the script knows leaves nothing: go on
        // with the next statement instead of holding the run here.
        ++current();
      }
      return;
    case kOpcIf: {
      // Moved before the branch is pushed, so that popping the branch continues after the whole
      // IF.
      current() = in.End;
      const bool cond = in.Expr->EvalBool(vars_, ctx);
      check();
      if (cond) {
        Push(in.Start, int16_t(in.Alt - 1));
      } else {
        Push(in.Alt, int16_t(in.End - 1));
      }
      return;
    }
    case kOpcRepeat:
      // Set first, so a REPEAT that finds either table full is skipped as a whole.
      current() = in.End;
      if (depth_ < kScriptStackMax && loop_count_ < kScriptStackMax) {
        AddLoop(in.End);
        Push(in.Start, int16_t(in.End - 1));
      }
      return;
    case kOpcUntil: {
      bool done = true;
      if (in.Expr != nullptr) {
        done = in.Expr->EvalBool(vars_, ctx);
        check();
      }
      if (done) {
        // UNTIL is the last statement of its block, so this step lets Execute pop the block.
        ++current();
        DropLoop();
      } else {
        current() = in.Start;
      }
      return;
    }
    case kOpcWhile: {
      const bool cond = in.Expr->EvalBool(vars_, ctx);
      check();
      // The position stays on the WHILE during the body. Each pass adds a loop entry that
      // kOpcEndWhile drops, which keeps the loop table balanced.
      if (cond && depth_ < kScriptStackMax && loop_count_ < kScriptStackMax) {
        AddLoop(in.End);
        Push(in.Start, int16_t(in.End - 1));
      } else {
        current() = in.End;
      }
      return;
    }
    case kOpcEndWhile:
      DropLoop();
      ++current();
      return;
    case kOpcExpression: {
      TShortText text;
      // The text is discarded; the formula is evaluated for its effects and its failure status.
      in.Expr->EvalText(vars_, ctx, text);
      check();
      ++current();
      return;
    }
    case kOpcAssign:
      Assign(in, ctx);
      ++current();
      return;
    case kOpcResult: {
      TShortText text;
      in.Expr->EvalText(vars_, ctx, text);
      check();
      // Does not end the run, so a later RESULT replaces this one.
      result_.assign(text.View());
      ++current();
      return;
    }
    case kOpcWait: {
      const int32_t secs = in.Expr->EvalLong(vars_, ctx);
      check();
      // With zero or negative seconds the next task step can resume at once.
      wake_time_ = UptimeSecs() + secs;
      ++current();
      return;
    }
    default:  // comments and RAZ
      ++current();
      return;
  }
}

// destination = value: a node path takes the value's text; a variable
// named "My..." takes it by its kind; anything else is an unknown
// destination.
void TScript::Assign(TScriptInstr& in, const TEvalContext& ctx) {
  if ((in.Text.empty() && in.Dest == nullptr) || in.Expr == nullptr) return;
  TShortText dest;
  if (in.Dest != nullptr) {
    in.Dest->EvalText(vars_, ctx, dest);
    if (EvalFailed()) MarkFailed(in, kScriptEvalError);
  } else {
    dest.Assign(in.Text);
  }
  const std::string_view name = dest.View();
  if (name.empty()) {
    MarkFailed(in, kScriptUnknownDest);
    return;
  }
  if (name[0] == '.' || name[0] == ':') {
    // Looked up before the value is evaluated, so an unknown node leaves the value formula
    // unevaluated.
    TNod* node = owner_ != nullptr ? owner_->FindByPath(name) : nullptr;
    if (node == nullptr) {
      MarkFailed(in, kScriptUnknownDest);
      return;
    }
    TShortText value;
    in.Expr->EvalText(vars_, ctx, value);
    // A failed evaluation leaves the node's text unchanged.
    if (EvalFailed()) {
      MarkFailed(in, kScriptEvalError);
      return;
    }
    node->SetText(value.View());
    return;
  }
  // Other names, such as the The... names of arguments, cannot be assigned. A variable declared as
  // X is reached as MyX, the name DeclareVar gave it.
  TMathArg* var = name.size() >= 2 && name[0] == 'M' && name[1] == 'y'
                      ? FindMathArg(vars_, name)
                      : nullptr;
  if (var == nullptr) {
    MarkFailed(in, kScriptUnknownDest);
    return;
  }
  // The variable's kind selects how the formula is evaluated, and after a failure the variable
  // keeps its old value.
  switch (var->ArgKind()) {
    case kMathDigital: {
      const bool b = in.Expr->EvalBool(vars_, ctx);
      if (!EvalFailed()) var->SetBool(b);
      break;
    }
    case kMathAnalog: {
      const double x = in.Expr->EvalFloat(vars_, ctx);
      if (!EvalFailed()) var->SetFloat(x);
      break;
    }
    case kMathString: {
      TShortText text;
      in.Expr->EvalText(vars_, ctx, text);
      if (!EvalFailed()) var->SetText(text.View());
      break;
    }
    default: return;  // a BLOB variable is changed only by the BLOB functions
  }
  if (EvalFailed()) MarkFailed(in, kScriptEvalError);
}
