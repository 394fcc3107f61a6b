/*
 * Keeps a formula's text, its compiled program and an error flag together in one tree node. The
 * create action makes the evaluator, SetValue recompiles it and runs a trial, the Eval methods run
 * the same program on request, and release drops it. Each of these runs overwrites the one error
 * flag, so it tells of the latest run, trial or full.
 */
#include "logic/formula/formula_prop.h"

#include "kernel/lib/vod_record.h"
#include "logic/formula/function_table.h"
#include "tree/core/class_registry.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropFormula, TNodPropVirtual)

void TNodPropFormula::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, 16);
}

void TNodPropFormula::Action(int action) {
  TNodPropVirtual::Action(action);
  if (action == kActCreate) {
    eval_ = std::make_unique<TEval>(std::string_view{}, this, kCtxSetFormula);
    TrialEvaluate();
  } else if (action == kActRelease) {
    eval_.reset();
    error_ = true;
  }
}

bool TNodPropFormula::GetValue(TVODRecord& rec) {
  MakeValueString(rec, eval_ ? eval_->Formula() : std::string_view{});
  return true;
}

bool TNodPropFormula::SetValue(const TVODRecord& rec) {
  if (!eval_) return true;
  const std::string text = ValueAsText(rec);
  // Compared before SetFormula replaces the old text. Because of the cut, a text that differs only
  // beyond 255 characters counts as unchanged.
  const bool changed = text.substr(0, kShortTextMax) != eval_->Formula();
  // Compiled once per write: the holder's evaluations reuse the program.
  eval_->SetFormula(text);
  TrialEvaluate();
  // Comes last, so whoever reads the property during the notice finds the new program and its
  // error flag.
  if (changed) NotifyChange();
  return true;
}

void TNodPropFormula::TrialEvaluate() {
  TEvalArg out;
  eval_->Evaluate(nullptr, TEvalContext{nullptr, kEvalTrial}, out);
  // EvalFailed is given no evaluator, so it is asked directly after the run it is about.
  error_ = EvalFailed();
}

bool TNodPropFormula::NamedByHolder() const {
  return NameTextId() != 0 ||
         (Parent() != nullptr && !Parent()->PropertyName(PropertyIndex()).Empty());
}

TNodName TNodPropFormula::GetName() const {
  return NamedByHolder() ? TNodPropVirtual::GetName() : own_name_;
}

void TNodPropFormula::SetName(std::string_view name) {
  const TNodName next(name);
  // NameChanged runs while own_name_ still holds the old name. The new spelling is stored even
  // when both count as the same name.
  if (!SameNodName(own_name_.View(), next.View())) NameChanged();
  own_name_ = next;
}

std::string TNodPropFormula::GetCaption() const {
  return NamedByHolder() ? TNodPropVirtual::GetCaption() : TNod::GetCaption();
}

bool TNodPropFormula::EvalBoolean(uint8_t flags) {
  if (!eval_) {
    error_ = true;
    return false;
  }
  const bool value = eval_->EvalBool(nullptr, TEvalContext{nullptr, flags});
  error_ = EvalFailed();
  return value;
}

double TNodPropFormula::EvalDouble(uint8_t flags) {
  if (!eval_) {
    error_ = true;
    return 0.0;
  }
  const double value = eval_->EvalFloat(nullptr, TEvalContext{nullptr, flags});
  error_ = EvalFailed();
  return value;
}

std::string TNodPropFormula::EvalText(uint8_t flags) {
  if (!eval_) {
    error_ = true;
    return {};
  }
  std::string value = eval_->EvalTextString(nullptr, TEvalContext{nullptr, flags});
  error_ = EvalFailed();
  return value;
}

std::string TNodPropFormula::Formula() const {
  return eval_ ? std::string(eval_->Formula()) : std::string();
}

void RegisterFormulaPropClass() {
  RegisterNodClass(TNodPropFormula::StaticClass());
}
