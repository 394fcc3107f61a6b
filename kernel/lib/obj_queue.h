// Intrusive doubly linked chain without a header object.
//
// An object becomes linkable by deriving from TObjQueue. Whoever owns a chain
// keeps its first element (the head); every operation that can change the
// first element takes the current head and returns the new one, which the
// owner stores. An element is in at most one chain at a time: linking does not
// unlink first, so unlink an element (or use a fresh one) before linking it
// again. Positions count from 0 at the first element.
//
// Locks. Single link steps run under the chain lock; steps built from several
// of them (move, count by class, item at a position, contains) run under the
// compound lock, always taken before the chain lock. The station does all its
// work on one thread, so the locks never wait: they are re-entrant depth
// counters kept as named scopes, so the lock order stays visible in the code
// and debug builds catch a step taken in the wrong order. A walk a caller makes
// itself by following Next() takes no lock.
#pragma once

#include <cstdint>

// Root of the classes whose objects are kept in lists and asked for their
// class (TObjQueue descendants, objects of TObjList).
class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
};

// A process-wide re-entrant lock for a single-threaded station. Locks carry a
// rank: a lock may be taken while already held (re-entry) or while no lock of
// a higher rank is held.
class TKernelLock {
 public:
  constexpr TKernelLock(const char* name, int rank) : name_(name), rank_(rank) {}
  TKernelLock(const TKernelLock&) = delete;
  TKernelLock& operator=(const TKernelLock&) = delete;

  void Acquire();
  void Release();
  int Depth() const { return depth_; }
  const char* Name() const { return name_; }

  static constexpr int kMaxRank = 4;

 private:
  const char* name_;
  int rank_;
  int depth_ = 0;
};

// Holds a lock for the life of a scope.
class TLockScope {
 public:
  explicit TLockScope(TKernelLock& lock) : lock_(lock) { lock_.Acquire(); }
  ~TLockScope() { lock_.Release(); }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;

 private:
  TKernelLock& lock_;
};

// Lock ranks: the compound lock and the buffer registry lock are both taken
// before the chain lock.
inline constexpr int kRankCompoundLock = 1;
inline constexpr int kRankRegistryLock = 1;
inline constexpr int kRankChainLock = 2;

TKernelLock& ChainLock();
TKernelLock& CompoundLock();

class TObjQueue : public TObject {
 public:
  TObjQueue() = default;
  // Links are identities: an element is never copied along with its links.
  TObjQueue(const TObjQueue&) = delete;
  TObjQueue& operator=(const TObjQueue&) = delete;

  TObjQueue* Prev() const { return prev_; }
  TObjQueue* Next() const { return next_; }

  // Inserts this element into the chain of head (nil: a chain of one), at the
  // front or behind the last element; returns the new head.
  TObjQueue* Link(TObjQueue* head, bool at_end);
  // Takes this element out of its chain; returns the new head.
  TObjQueue* Unlink(TObjQueue* head);

  TObjQueue* First() const;
  TObjQueue* Last() const;
  // Number of elements ahead of this one (its 0-based position).
  int32_t CountBefore() const;
  int32_t Index() const { return CountBefore(); }
  // Elements in the whole chain; an unlinked element counts 1.
  int32_t Count() const;
  // Element at 0-based position n of this element's chain; nil past the end.
  TObjQueue* ItemAt(int32_t n) const;
  // Element n places behind (n > 0) or ahead (n < 0) of this one.
  TObjQueue* Step(int32_t n) const;
  // Moves this element to position n (clamped) of its chain; returns the head.
  TObjQueue* MoveTo(TObjQueue* head, int32_t n);
  // True when other is in this element's chain.
  bool Contains(const TObjQueue* other) const;

  // Elements ahead of this one that are of class C or derive from it.
  template <class C>
  int32_t IndexInClass() const;
  // Elements of the whole chain that are of class C or derive from it.
  template <class C>
  int32_t CountOfClass() const;

 private:
  TObjQueue* prev_ = nullptr;
  TObjQueue* next_ = nullptr;
};

template <class C>
int32_t TObjQueue::IndexInClass() const {
  TLockScope chain(ChainLock());
  int32_t n = 0;
  for (const TObjQueue* e = prev_; e != nullptr; e = e->prev_) {
    if (dynamic_cast<const C*>(e) != nullptr) ++n;
  }
  return n;
}

template <class C>
int32_t TObjQueue::CountOfClass() const {
  TLockScope compound(CompoundLock());
  int32_t n = 0;
  for (const TObjQueue* e = First(); e != nullptr; e = e->Next()) {
    if (dynamic_cast<const C*>(e) != nullptr) ++n;
  }
  return n;
}
