/*
 * Keeps chains of objects through the prev and next pointers inside each element, and counts lock
 * depth to check lock order. Each operation opens a lock scope, and nested calls such as Last
 * inside Link simply re-enter the chain lock. Operations built from several steps take the
 * compound lock first. Callers must store the head that Link, Unlink and MoveTo return, since the
 * chain itself records it nowhere.
 */
#include "kernel/lib/obj_queue.h"

#include <cassert>

namespace {

// Held count per rank, across all locks, to check the order in debug builds.
int held_by_rank[TKernelLock::kMaxRank + 1] = {};

// Only strictly higher ranks count, so two locks of equal rank may nest in either order. With
// NDEBUG the assert disappears and leaves this function without a caller, hence the attribute.
[[maybe_unused]] bool HeldAbove(int rank) {
  for (int r = rank + 1; r <= TKernelLock::kMaxRank; ++r) {
    if (held_by_rank[r] > 0) return true;
  }
  return false;
}

}  // namespace

void TKernelLock::Acquire() {
  // Taking a lock anew while a later one in the order is held would deadlock
  // the day a second thread links.
  assert(depth_ > 0 || !HeldAbove(rank_));
  ++depth_;
  ++held_by_rank[rank_];
}

void TKernelLock::Release() {
  assert(depth_ > 0);
  --depth_;
  --held_by_rank[rank_];
}

TKernelLock& ChainLock() {
  static TKernelLock lock("chain", kRankChainLock);
  return lock;
}

TKernelLock& CompoundLock() {
  static TKernelLock lock("compound", kRankCompoundLock);
  return lock;
}

// For insertion at the front, head must be the first element, because its prev_ is overwritten
// without a look at the old value.
TObjQueue* TObjQueue::Link(TObjQueue* head, bool at_end) {
  TLockScope chain(ChainLock());
  if (head == nullptr) {
    prev_ = nullptr;
    next_ = nullptr;
    return this;
  }
  if (at_end) {
    TObjQueue* last = head->Last();
    prev_ = last;
    last->next_ = this;
    next_ = nullptr;
    return head;
  }
  prev_ = nullptr;
  next_ = head;
  head->prev_ = this;
  return this;
}

// In A-B-C, removing A returns B and removing B returns the head passed in; removing a lone
// element returns null. Both own links end up null, so the element can be linked again.
TObjQueue* TObjQueue::Unlink(TObjQueue* head) {
  TLockScope chain(ChainLock());
  TObjQueue* result;
  if (next_ != nullptr) next_->prev_ = prev_;
  if (prev_ != nullptr) {
    prev_->next_ = next_;
    prev_ = nullptr;
    result = head;
  } else {
    result = next_;
  }
  next_ = nullptr;
  return result;
}

TObjQueue* TObjQueue::First() const {
  TLockScope chain(ChainLock());
  const TObjQueue* e = this;
  while (e->prev_ != nullptr) e = e->prev_;
  return const_cast<TObjQueue*>(e);
}

TObjQueue* TObjQueue::Last() const {
  TLockScope chain(ChainLock());
  const TObjQueue* e = this;
  while (e->next_ != nullptr) e = e->next_;
  return const_cast<TObjQueue*>(e);
}

int32_t TObjQueue::CountBefore() const {
  TLockScope chain(ChainLock());
  int32_t n = 0;
  for (const TObjQueue* e = prev_; e != nullptr; e = e->prev_) ++n;
  return n;
}

int32_t TObjQueue::Count() const {
  TLockScope chain(ChainLock());
  int32_t n = 1;
  for (const TObjQueue* e = next_; e != nullptr; e = e->next_) ++n;
  for (const TObjQueue* e = prev_; e != nullptr; e = e->prev_) ++n;
  return n;
}

TObjQueue* TObjQueue::ItemAt(int32_t n) const {
  if (n < 0) return nullptr;
  TLockScope compound(CompoundLock());
  TObjQueue* e = First();
  while (e != nullptr && n > 0) {
    e = e->next_;
    --n;
  }
  return e;
}

// At most one loop does any work: the first ends with n at 0 or with e null, and either stops the
// second. Running off an end gives null.
TObjQueue* TObjQueue::Step(int32_t n) const {
  TLockScope chain(ChainLock());
  const TObjQueue* e = this;
  for (; n > 0 && e != nullptr; --n) e = e->next_;
  for (; n < 0 && e != nullptr; ++n) e = e->prev_;
  return const_cast<TObjQueue*>(e);
}

TObjQueue* TObjQueue::MoveTo(TObjQueue* head, int32_t n) {
  TLockScope compound(CompoundLock());
  if (n == Index()) return head;
  // The count must be taken while this element is still linked. In A-B-C-D, moving A to 2 leaves
  // B-C-D; position 1 there is C, and the result is B-C-A-D.
  const int32_t count = Count();
  if (n < 0) n = 0;
  if (n >= count) n = count - 1;
  TObjQueue* rest = Unlink(head);
  if (n == 0) return Link(rest, false);
  TObjQueue* before = rest != nullptr ? rest->ItemAt(n - 1) : nullptr;
  if (before == nullptr) return Link(rest, true);
  TLockScope chain(ChainLock());
  prev_ = before;
  next_ = before->next_;
  before->next_ = this;
  if (next_ != nullptr) next_->prev_ = this;
  return rest;
}

bool TObjQueue::Contains(const TObjQueue* other) const {
  if (other == nullptr) return false;
  TLockScope compound(CompoundLock());
  for (const TObjQueue* e = First(); e != nullptr; e = e->next_) {
    if (e == other) return true;
  }
  return false;
}
