/*
 * Moves records on and off a stack whose count never exceeds its storage, so a push needs at most
 * one new slot. A reference from PushSlot holds only until the storage grows; a reused slot still
 * has its old record.
 */
#include "logic/formula/eval_stack.h"

TEvalArg& TPileEvalArg::PushSlot() {
  ++count_;
  if (count_ > Length()) slots_.emplace_back();
  return slots_[size_t(count_ - 1)];
}

void TPileEvalArg::Push(const TEvalArg& rec) {
  if (count_ < Length()) {
    slots_[size_t(count_++)] = rec;
    return;
  }
  // The record may lie in this stack's storage, which the append can move.
  const TEvalArg copy(rec);
  slots_.push_back(copy);
  count_ = Length();
}

void TPileEvalArg::Pop(TEvalArg& out) {
  if (count_ <= 0) {
    out.SetError(kEvalErrFault);
    return;
  }
  out = slots_[size_t(--count_)];
}

void TPileEvalArg::Peek(int32_t n, TEvalArg& out) const {
  const TEvalArg* rec = Item(n);
  if (rec == nullptr) {
    out.SetError(kEvalErrFault);
    return;
  }
  out = *rec;
}

// Records above the count are lost here.
void TPileEvalArg::Shrink() {
  slots_.resize(size_t(count_));
  slots_.shrink_to_fit();
}
