// TPileEvalArg: a stack of evaluation records, used for a compiled program
// and for the operand stack of an evaluation.
//
// The storage may hold more records than the count: popping only lowers the
// count, and a later push reuses the slot. Records above the count stay
// readable through Item and Peek until a push overwrites them; the built-in
// functions read their arguments there after the evaluation has popped them.
// Indexes are 1-based.
#pragma once

#include <cstdint>
#include <vector>

#include "logic/formula/eval_value.h"

class TPileEvalArg {
 public:
  int32_t Count() const { return count_; }
  // Slots that hold a record, the count and above.
  int32_t Length() const { return int32_t(slots_.size()); }
  // Record n, nil when n is 0 or past the storage.
  const TEvalArg* Item(int32_t n) const {
    return n >= 1 && n <= Length() ? &slots_[size_t(n - 1)] : nullptr;
  }
  TEvalArg* Item(int32_t n) { return n >= 1 && n <= Length() ? &slots_[size_t(n - 1)] : nullptr; }
  // Count + 1; the record goes into that slot, reused when it exists.
  void Push(const TEvalArg& rec);
  // The slot of a push whose record the caller writes in place.
  TEvalArg& PushSlot();
  // The top record, count - 1; on an empty stack the error record code 1.
  void Pop(TEvalArg& out);
  // Lowers the count without reading.
  void Drop() {
    if (count_ > 0) --count_;
  }
  // Record n; out of range the error record code 1.
  void Peek(int32_t n, TEvalArg& out) const;
  // The top record; nil on an empty stack.
  const TEvalArg* Top() const { return count_ > 0 ? &slots_[size_t(count_ - 1)] : nullptr; }
  // Empties the storage (count 0).
  void Clear() {
    slots_.clear();
    count_ = 0;
  }
  // Count := the number of records stored.
  void Recount() { count_ = Length(); }
  // Fits the storage to the count.
  void Shrink();
  // Empties without freeing the storage (count 0, slots kept for reuse).
  void Reset() { count_ = 0; }

 private:
  std::vector<TEvalArg> slots_;
  int32_t count_ = 0;
};
