/*
 * Keeps lists of pointers and of methods as fixed-size entries packed end to end in a TBuffer, so
 * position n starts at byte (n - 1) * entry size. Changes made by pointer or method first find the
 * position with IndexOf, a linear search. An entry can be emptied in place, leaving a hole that
 * walks skip, and FPendingPack tells the owner there is something to compact. Each list has one
 * cursor that stands on the entry last given, so a new walk begins with Rewind or RewindBack.
 */
#include "kernel/lib/ptr_list.h"

#include <cstring>

#include "kernel/lib/mem_hooks.h"

// --- TPtrList ---

// Minimum capacity and growth step of four entries keep small lists small.
TPtrList::TPtrList(uint32_t payload_size)
    : TBuffer(4 * (kPointerSize + payload_size), 4 * (kPointerSize + payload_size)),
      FEntrySize(kPointerSize + payload_size) {}

void TPtrList::Clear() {
  // An exact resize to 0 only reaches for a block when the current one is
  // larger than the minimum; failing that, the list is emptied all the same.
  if (!SetLength(0, true)) SetLength(0, false);
  // The cursor is not touched here, so a walk after Clear has to rewind first.
  FPendingPack = false;
}

// Copies the pointer out because an entry may not be aligned for one: with 8-byte pointers and a
// 9-byte payload the second entry starts at byte 17. The offset is not checked; callers keep it
// inside the list.
void* TPtrList::PointerAt(uint32_t byte_offset) const {
  void* p;
  std::memcpy(&p, FData + byte_offset, kPointerSize);
  return p;
}

void TPtrList::SetPointerAt(uint32_t byte_offset, void* p) {
  std::memcpy(FData + byte_offset, &p, kPointerSize);
}

// a and b are byte offsets, not positions.
void TPtrList::SwapEntries(uint32_t a, uint32_t b) {
  // Entries move whole so payloads stay with their pointers.
  uint8_t* x = FData + a;
  uint8_t* y = FData + b;
  for (uint32_t i = 0; i < FEntrySize; ++i) std::swap(x[i], y[i]);
}

bool TPtrList::Add(void* p) {
  if (p == nullptr) return true;
  const uint32_t at = FCount;
  // Subtracting avoids the overflow that at + FEntrySize could have; it relies on FCount not
  // exceeding FCapacity.
  if (FEntrySize <= FCapacity - at) {
    // Room in the block: write the entry in place (the common case).
    if (FEntrySize > kPointerSize) std::memset(FData + at + kPointerSize, 0, FEntrySize - kPointerSize);
    SetPointerAt(at, p);
    FCount = at + FEntrySize;
    FPosition = 0;
    return true;
  }
  // The buffer grows by one zeroed entry, so only the pointer is left to write. at is an offset
  // and stays right even if the block moves.
  if (!AppendFill(0, static_cast<int32_t>(FEntrySize))) return false;
  SetPointerAt(at, p);
  return true;
}

// Nil is never found by Contains, so it goes on to Add, which answers true without storing it.
bool TPtrList::AddUnique(void* p) { return Contains(p) || Add(p); }

int32_t TPtrList::IndexOf(const void* p) const {
  // Without this test nil would match the first hole.
  if (p == nullptr) return 0;
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    if (PointerAt(static_cast<uint32_t>(i) * FEntrySize) == p) return i + 1;
  }
  return 0;
}

void* TPtrList::Item(int32_t n) const {
  if (n < 1 || n > Count()) return nullptr;
  return PointerAt(static_cast<uint32_t>(n - 1) * FEntrySize);
}

// The address points into the buffer's block, so do not keep it across calls that can grow, pack
// or shift the list.
uint8_t* TPtrList::EntryAt(int32_t n) {
  if (n < 1 || n > Count()) return nullptr;
  return FData + static_cast<uint32_t>(n - 1) * FEntrySize;
}

// Empties only the first entry holding p; a duplicate added with Add stays listed.
bool TPtrList::Unset(const void* p) {
  if (p == nullptr) return true;
  const int32_t n = IndexOf(p);
  if (n == 0) return false;
  SetPointerAt(static_cast<uint32_t>(n - 1) * FEntrySize, nullptr);
  FPendingPack = true;
  return true;
}

bool TPtrList::Remove(const void* p, bool exact) {
  if (p == nullptr) return true;
  const int32_t n = IndexOf(p);
  if (n == 0) return false;
  return RemoveAt(n, exact);
}

bool TPtrList::RemoveAt(int32_t n, bool exact) {
  if (n < 1 || n > Count()) return false;
  // The end of the range is exclusive: entry 2 of 8-byte entries is bytes 8 to 16.
  const uint32_t from = static_cast<uint32_t>(n - 1) * FEntrySize;
  DeleteRange(from, from + FEntrySize, exact);
  // No hole is left, but the block may now be larger than needed, and Pack sizes it exactly.
  if (!exact) FPendingPack = true;
  return true;
}

// Slides the kept entries down in order. kept never passes i, so a write lands only on a slot
// already read: with entries 1, nil, 3 the third moves to index 1 and two remain. The cursor is
// not adjusted, so packing in the middle of a walk would make it lose its place.
void TPtrList::Pack() {
  const uint32_t n = static_cast<uint32_t>(Count());
  uint32_t kept = 0;
  if (FEntrySize == kPointerSize) {
    // Lists without payload (nearly all): move pointers, not byte runs.
    for (uint32_t i = 0; i < n; ++i) {
      void* p = PointerAt(i * kPointerSize);
      if (p != nullptr) SetPointerAt(kept++ * kPointerSize, p);
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      if (PointerAt(i * FEntrySize) == nullptr) continue;
      if (kept != i) std::memmove(FData + kept * FEntrySize, FData + i * FEntrySize, FEntrySize);
      ++kept;
    }
  }
  // The holes are gone either way; the smaller block is only a bonus.
  if (!SetLength(kept * FEntrySize, true)) SetLength(kept * FEntrySize, false);
  FPendingPack = false;
}

bool TPtrList::MoveUp(const void* p) {
  const int32_t n = IndexOf(p);
  // Covers both an absent pointer (0) and one that is already first (1).
  if (n <= 1) return false;
  SwapEntries(static_cast<uint32_t>(n - 2) * FEntrySize, static_cast<uint32_t>(n - 1) * FEntrySize);
  return true;
}

bool TPtrList::MoveDown(const void* p) {
  const int32_t n = IndexOf(p);
  // Absence needs its own test: 0 would pass the second one in a filled list and give an offset
  // before the first entry.
  if (n == 0 || n >= Count()) return false;
  SwapEntries(static_cast<uint32_t>(n - 1) * FEntrySize, static_cast<uint32_t>(n) * FEntrySize);
  return true;
}

bool TPtrList::Reserve(int32_t n) {
  if (n <= 0) return false;
  // The product is taken in 64 bits so a large n cannot wrap to a small size and pass the limit.
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(n)} * FEntrySize;
  if (bytes > kHostMemMax) return false;
  return TBuffer::Reserve(static_cast<int32_t>(bytes));
}

bool TPtrList::GetData(const void* p, void* payload) const {
  // Nil and absent pointers become position 0, which GetDataAt refuses.
  return GetDataAt(p == nullptr ? 0 : IndexOf(p), payload);
}

bool TPtrList::SetData(const void* p, const void* payload) {
  const uint32_t size = FEntrySize - kPointerSize;
  const int32_t n = p == nullptr ? 0 : IndexOf(p);
  if (size == 0 || n == 0) return false;
  // payload must supply PayloadSize() bytes, as the whole payload is replaced.
  std::memcpy(FData + static_cast<uint32_t>(n - 1) * FEntrySize + kPointerSize, payload, size);
  return true;
}

bool TPtrList::GetDataAt(int32_t n, void* payload) const {
  const uint32_t size = FEntrySize - kPointerSize;
  if (size == 0 || n < 1 || n > Count()) return false;
  std::memcpy(payload, FData + static_cast<uint32_t>(n - 1) * FEntrySize + kPointerSize, size);
  return true;
}

// The cursor moves before the entry is read, and the count is taken anew on each call, so entries
// appended during a walk are still reached.
bool TPtrList::Next(void*& p) {
  const int32_t n = Count();
  while (FCursor < n) {
    ++FCursor;
    p = PointerAt(static_cast<uint32_t>(FCursor - 1) * FEntrySize);
    if (p != nullptr) return true;
  }
  p = nullptr;
  return false;
}

bool TPtrList::Prev(void*& p) {
  // A list that shrank since RewindBack: start from its end.
  if (FCursor > Count() + 1) FCursor = Count() + 1;
  // After Rewind the cursor is 0, so a backward walk ends at once.
  while (FCursor > 1) {
    --FCursor;
    p = PointerAt(static_cast<uint32_t>(FCursor - 1) * FEntrySize);
    if (p != nullptr) return true;
  }
  p = nullptr;
  return false;
}

namespace {

// The heap sort's steps: the compare counter starts at 99 so the first step
// already calls the loop hook, and a sort that would not end stops after two
// thousand million steps (then partly ordered).
struct SortRun {
  uint8_t* base;
  uint32_t entry_size;
  intptr_t extra;
  const TPtrCompare& compare;
  int greater;  // the answer that puts an entry later: 1 ascending, 2 descending
  uint32_t steps = 99;
  bool stopped = false;

  void* At(uint32_t i) const {
    void* p;
    std::memcpy(&p, base + i * entry_size, sizeof(p));
    return p;
  }
  void Swap(uint32_t a, uint32_t b) {
    for (uint32_t k = 0; k < entry_size; ++k) std::swap(base[a * entry_size + k], base[b * entry_size + k]);
  }
  // Moves entry i down the heap formed by the first n entries until neither child belongs later
  // than it. Indexes count from base, and the children of i are 2i + 1 and 2i + 2.
  void SiftDown(uint32_t i, uint32_t n) {
    uint32_t child = 2 * i + 1;
    while (child < n && !stopped) {
      ++steps;
      if (steps % 100 == 0) LoopHook();
      if (steps > 2000000000u) {
        stopped = true;
        return;
      }
      // Follow the child that belongs later; swapping the other one up would break the heap
      // between the two.
      if (child + 1 < n && compare(At(child + 1), At(child), extra) == greater) ++child;
      const int answer = compare(At(i), At(child), extra);
      if (answer == 0 || answer == greater) return;
      Swap(i, child);
      i = child;
      child = 2 * i + 1;
    }
  }
};

}  // namespace

void TPtrList::Sort(int32_t start, int32_t count, bool reverse, intptr_t extra,
                    const TPtrCompare& compare) {
  if (!compare) return;
  // Keep the range inside the list: a range past the end would sort bytes
  // that are not entries.
  const int32_t entries = Count();
  if (start < 0 || start >= entries || count < 2) return;
  if (count > entries - start) count = entries - start;
  SortRun run{FData + static_cast<uint32_t>(start) * FEntrySize, FEntrySize, extra,
              compare, reverse ? 2 : 1};
  const uint32_t n = static_cast<uint32_t>(count);
  // Entries from n / 2 on have no children, so for n = 5 only 1 and 0 are sifted. The signed index
  // lets the loop end below 0.
  for (int64_t i = n / 2 - 1; i >= 0; --i) run.SiftDown(static_cast<uint32_t>(i), n);
  // The root belongs last, so it is swapped to the end and the heap shrinks by one. Ascending, 3 1
  // 4 5 2 becomes the heap 5 3 4 1 2, and the first swap gives 2 3 4 1 with 5 in place.
  for (uint32_t last = n - 1; last >= 1; --last) {
    run.Swap(0, last);
    run.SiftDown(0, last);
  }
  LoopHook();
}

// --- TMethodeList ---

TMethodeList::TMethodeList() : TBuffer(2 * kEntrySize, 2 * kEntrySize) {}

void TMethodeList::Clear() {
  if (!SetLength(0, true)) SetLength(0, false);
  FPendingPack = false;
}

TMethode TMethodeList::MethodAt(uint32_t byte_offset) const {
  TMethode m;
  std::memcpy(&m.code, FData + byte_offset, sizeof(m.code));
  std::memcpy(&m.data, FData + byte_offset + sizeof(m.code), sizeof(m.data));
  return m;
}

void TMethodeList::PutMethodAt(uint32_t byte_offset, const TMethode& m) {
  std::memcpy(FData + byte_offset, &m.code, sizeof(m.code));
  std::memcpy(FData + byte_offset + sizeof(m.code), &m.data, sizeof(m.data));
}

bool TMethodeList::Add(const TMethode& m) {
  if (m.IsNil()) return true;
  // The buffer's own count is in bytes; this class's Count() gives entries.
  const uint32_t at = TBuffer::Count();
  if (!AppendFill(0, kEntrySize)) return false;
  PutMethodAt(at, m);
  return true;
}

bool TMethodeList::AddUnique(const TMethode& m) {
  // Tested here because Add would answer true for nil.
  if (m.IsNil()) return false;
  return Contains(m) || Add(m);
}

int32_t TMethodeList::IndexOf(const TMethode& m) const {
  // A hole holds the nil method, so searching for nil would find one.
  if (m.IsNil()) return 0;
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    if (SameMethod(MethodAt(static_cast<uint32_t>(i) * kEntrySize), m)) return i + 1;
  }
  return 0;
}

bool TMethodeList::GetAt(int32_t n, TMethode& m) const {
  if (n < 1 || n > Count()) {
    // Clears m so that a failed call cannot leave an earlier method in it.
    m = TMethode{};
    return false;
  }
  m = MethodAt(static_cast<uint32_t>(n - 1) * kEntrySize);
  return true;
}

bool TMethodeList::Unset(const TMethode& m) {
  if (m.IsNil()) return true;
  const int32_t n = IndexOf(m);
  if (n == 0) return false;
  PutMethodAt(static_cast<uint32_t>(n - 1) * kEntrySize, TMethode{});
  FPendingPack = true;
  return true;
}

bool TMethodeList::Remove(const TMethode& m, bool exact) {
  // Nil gives position 0 and so answers false, unlike TPtrList::Remove.
  const int32_t n = IndexOf(m);
  if (n == 0) return false;
  const uint32_t from = static_cast<uint32_t>(n - 1) * kEntrySize;
  DeleteRange(from, from + kEntrySize, exact);
  if (!exact) FPendingPack = true;
  return true;
}

bool TMethodeList::Next(TMethode& m) {
  const int32_t n = Count();
  while (FCursor < n) {
    ++FCursor;
    m = MethodAt(static_cast<uint32_t>(FCursor - 1) * kEntrySize);
    if (!m.IsNil()) return true;
  }
  m = TMethode{};
  return false;
}

bool TMethodeList::Prev(TMethode& m) {
  // Pulls the cursor back when the list has shrunk since RewindBack, so no entry past the end is
  // read.
  if (FCursor > Count() + 1) FCursor = Count() + 1;
  while (FCursor > 1) {
    --FCursor;
    m = MethodAt(static_cast<uint32_t>(FCursor - 1) * kEntrySize);
    if (!m.IsNil()) return true;
  }
  m = TMethode{};
  return false;
}
