/*
 * Starts the runs of a script and looks after the nodes its formulas have selected. A task step
 * continues a suspended run, while event and routine runs begin from the top and record their
 * duration; all of them hold the running flag around Execute. Selected nodes are watched through
 * subscriptions, and a notice from a node clears the pointers to it.
 */
#include "logic/formula/script.h"

#include "kernel/lib/dictionary.h"
#include "logic/formula/eval_call.h"
#include "logic/formula/script_clock.h"
#include "logic/formula/script_texts.h"
#include "tree/core/node.h"
#include "tree/values/array_var.h"

std::string_view ScriptStateText(uint8_t state) {
  if (state >= kTextScriptStates.size()) return {};
  return GetLangText(kTextScriptStates[state]);
}

TScript::TScript(TNod* owner, uint8_t context_set, bool no_task, bool routine, TScriptHost* host)
    : owner_(owner), host_(host), context_set_(context_set), no_task_(no_task), routine_(routine) {}

// The selections go first: clearing them ends the subscriptions that carry a pointer to this
// script.
TScript::~TScript() {
  SelectBLOB(nullptr, nullptr);
  SelectTable(nullptr);
  SelectSet(nullptr);
  pack_.Clear();
  FreeMathArgs(vars_);
}

// Answers true once per compilation, because Compile clears the flag again.
bool TScript::TakeOnInit() {
  if (on_init_) return false;
  on_init_ = true;
  return true;
}

// ---- Runs ------------------------------------------------------------------

void TScript::RunTaskStep(uint8_t flags) {
  // After a WAIT the calls do nothing until the uptime reaches wake_time_.
  if (running_ || UptimeSecs() < wake_time_) return;
  running_ = true;
  // Only the suspended state keeps its stack for resuming; any other state starts a new run from
  // the top.
  if (run_state_ != kScriptRunning) {
    ++run_count_;
    Restart();
  }
  Execute(flags, nullptr);
  running_ = false;
}

void TScript::RunEvent(uint8_t event_code, uint8_t flags, THTMLBuffer* request) {
  if (running_) return;
  running_ = true;
  const int64_t start = ScriptMonotonicMs();
  ++run_count_;
  Restart();
  // Must follow Restart, which sets the event code to 0.
  event_code_ = event_code;
  Execute(flags, request);
  RecordDuration(start);
  running_ = false;
}

void TScript::CallRoutine(TEvalCall& call) {
  if (running_) {
    call.Out.SetEmpty();
    return;
  }
  running_ = true;
  const int64_t start = ScriptMonotonicMs();
  ++run_count_;
  Restart();
  // The ARG variables take the arguments in order; those without one are
  // empty.
  for (TMathArg* v = vars_; v != nullptr; v = v->NextVar()) {
    // Skipped before NextArg, so that other variables use up no argument of the call.
    if (v->DeclKind() != kMathDeclArg) continue;
    if (!call.NextArg()) {
      v->SetText({});
      continue;
    }
    const TEvalArg& a = call.Arg();
    if (a.Kind == kArgBoolean) {
      v->SetBool(a.BoolValue());
    } else if (a.Kind == kArgNumber) {
      v->SetFloat(a.Number);
    } else {
      v->SetText(a.Text.View());
    }
  }
  Execute(call.Context.Flags, call.Context.Request);
  call.Out.SetText(result_);
  RecordDuration(start);
  running_ = false;
}

void TScript::RecordDuration(int64_t start_ms) {
  const int64_t ms = ScriptMonotonicMs() - start_ms;
  // Durations of 40000 ms or more are stored as 65535 and negative ones as 0; 39999 is kept as it
  // is.
  last_ms_ = ms >= 40000 || ms > 65535 ? 65535 : uint16_t(ms < 0 ? 0 : ms);
  if (last_ms_ > longest_ms_) longest_ms_ = last_ms_;
  // The first run sets the minimum unconditionally, otherwise the initial 0 would stay the
  // shortest.
  if (run_count_ <= 1 || last_ms_ < shortest_ms_) shortest_ms_ = last_ms_;
}

std::string TScript::ArgNames() const {
  std::string names;
  for (const TMathArg* v = vars_; v != nullptr; v = v->NextVar()) {
    if (v->DeclKind() != kMathDeclArg) continue;
    if (!names.empty()) names += ';';
    names += v->Name();
  }
  return names;
}

// ---- Selections ------------------------------------------------------------

void TScript::SelectionNotice(void* self, TNod* node, int notice) {
  if (notice == kNoticeUnsubscribed) static_cast<TScript*>(static_cast<TObject*>(self))->DropSelectionsOf(node);
}

// Counts the selection fields, so callers clear the field before switching off and set it before
// switching on. A node that is already the table and becomes the set too has two uses and is not
// subscribed again.
void TScript::Watch(TNod* node, bool on) {
  if (node == nullptr) return;
  // The node may hold several selections: watch it once, stop when the last
  // one goes.
  const int uses = (blob_node_ == node) + (table_ == node) + (set_ == node);
  const TMethode method = NodNoticeProc(&TScript::SelectionNotice, this);
  if (on && uses == 1) node->Subscribe(method);
  if (!on && uses == 0) node->Unsubscribe(method);
}

void TScript::DropSelectionsOf(TNod* node) {
  if (blob_node_ == node) blob_node_ = nullptr;
  if (table_ == node) table_ = nullptr;
  if (set_ == node) set_ = nullptr, set_pos_ = 0;
}

TBuffer* TScript::CurrentBLOB() {
  if (blob_var_ != nullptr) {
    return blob_var_->ArgKind() == kMathBLOB ? static_cast<TMathArgBLOB*>(blob_var_)->Buffer()
                                             : nullptr;
  }
  return blob_node_ != nullptr ? blob_node_->AsBLOB() : nullptr;
}

// A BLOB variable of this script wins over the node; any other variable is ignored. The variable
// is not watched, so Compile and the destructor drop the selection before they free the variables.
bool TScript::SelectBLOB(TNod* node, TMathArg* var) {
  TNod* old = blob_node_;
  blob_node_ = nullptr;
  blob_var_ = nullptr;
  Watch(old, false);
  if (var != nullptr && var->ArgKind() == kMathBLOB && var->Script() == this) {
    blob_var_ = var;
  } else if (node != nullptr) {
    blob_node_ = node;
    Watch(node, true);
  }
  return blob_var_ != nullptr || blob_node_ != nullptr;
}

bool TScript::SelectTable(TNodVarTableau* table) {
  TNod* old = table_;
  table_ = nullptr;
  Watch(old, false);
  table_ = table;
  Watch(table, true);
  return table_ != nullptr;
}

bool TScript::SelectSet(TNod* set) {
  TNod* old = set_;
  set_ = nullptr;
  set_pos_ = 0;
  Watch(old, false);
  set_ = set;
  Watch(set, true);
  return set_ != nullptr;
}
