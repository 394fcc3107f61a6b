// Pointer, object and method lists kept in the bytes of a TBuffer, so they
// grow with the buffer's rules and are counted in the buffer registry.
//
// Positions are 1-based (0 = none). No list owns what it points to: clearing
// or destroying a list, or removing an entry, never frees an object.
//
// Holes. An entry can be emptied in place (Unset) instead of deleted, so a
// walk in progress keeps every position and sees every other entry exactly
// once; walks skip holes, and the owner compacts the list later (it tests
// PendingPack() at a moment of its own and calls Pack). A deletion (Remove,
// RemoveAt) shifts the later entries down, so a forward walk standing at or
// after the deleted entry passes over the one that moved into its place.
//
// The cursor is a field of the list: one walk at a time. A walk started
// inside another walk over the same list moves the outer walk's cursor.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "kernel/lib/buffer.h"

// Compares two entries for TPtrList::Sort: 0 equal, 1 when the first is
// greater, 2 when the second is greater. extra is passed through.
using TPtrCompare = std::function<int(void* first, void* second, intptr_t extra)>;

// A list of pointers, each entry optionally followed by a fixed-size payload
// (zero when the entry is added). A nil pointer marks a hole; nil is never
// added.
class TPtrList : public TBuffer {
 public:
  TPtrList() : TPtrList(0) {}

  // Empties the list and gives memory back to the minimum.
  void Clear() override;
  // Payload bytes per entry of this class.
  virtual uint32_t PayloadSize() const { return FEntrySize - kPointerSize; }

  uint32_t EntrySize() const { return FEntrySize; }
  bool PendingPack() const { return FPendingPack; }
  int32_t Cursor() const { return FCursor; }

  // Entries, holes included.
  int32_t Count() const { return static_cast<int32_t>(TBuffer::Count() / FEntrySize); }
  // Appends the pointer with a zero payload; nil is not stored and answers true.
  bool Add(void* p);
  bool AddUnique(void* p);
  // 1-based position of the first entry holding p; 0 when absent or nil.
  int32_t IndexOf(const void* p) const;
  bool Contains(const void* p) const { return IndexOf(p) != 0; }
  // Pointer of entry n; nil for 0 or past the end.
  void* Item(int32_t n) const;
  // Address of entry n in the buffer; nil for 0 or past the end.
  uint8_t* EntryAt(int32_t n);
  // Makes p's entry a hole; true for nil, false when absent.
  bool Unset(const void* p);
  // Deletes p's entry; true when found or nil, false when absent.
  bool Remove(const void* p, bool exact);
  bool RemoveAt(int32_t n, bool exact);
  // Removes the holes, keeping the order, and sizes the block exactly.
  void Pack();
  // Exchange p's entry (payload included) with its neighbour.
  bool MoveUp(const void* p);
  bool MoveDown(const void* p);
  // Room for n entries; never shrinks.
  bool Reserve(int32_t n);
  bool GetData(const void* p, void* payload) const;
  bool SetData(const void* p, const void* payload);
  bool GetDataAt(int32_t n, void* payload) const;

  void Rewind() { FCursor = 0; }
  // Next entry that is not a hole; false and nil at the end.
  bool Next(void*& p);
  void RewindBack() { FCursor = Count() + 1; }
  bool Prev(void*& p);
  // Next (previous) object of class C or a class derived from it. Only for
  // lists whose entries were added as TObject pointers.
  template <class C>
  bool NextOfClass(C*& object);
  template <class C>
  bool PrevOfClass(C*& object);

  // Heap sort of count entries from the 0-based entry start, ascending, or
  // descending with reverse. Entries move whole, payload included. Not stable.
  void Sort(int32_t start, int32_t count, bool reverse, intptr_t extra,
            const TPtrCompare& compare);

 protected:
  static constexpr uint32_t kPointerSize = sizeof(void*);
  // For descendants with a payload: the bytes that follow each pointer.
  explicit TPtrList(uint32_t payload_size);

  void* PointerAt(uint32_t byte_offset) const;
  void SetPointerAt(uint32_t byte_offset, void* p);
  void SwapEntries(uint32_t a, uint32_t b);

  int32_t FCursor = 0;
  bool FPendingPack = false;
  uint32_t FEntrySize;
};

// The class the system makes for lists of objects; the same as TPtrList.
class TObjList : public TPtrList {
 public:
  using TPtrList::TPtrList;
  TObjList() = default;
};

// A method: code and the object it acts on. The code is a plain function
// taking the object first; nil code is the nil method. Bind<&C::M>(object)
// makes one from a member function (one code per member function, so the
// same binding compares equal).
struct TMethode {
  using Code = void (*)();
  Code code = nullptr;
  void* data = nullptr;

  bool IsNil() const { return code == nullptr; }

  template <class R, class... A>
  static TMethode Of(R (*fn)(void*, A...), void* object) {
    return {reinterpret_cast<Code>(fn), object};
  }
  template <auto M, class C>
  static TMethode Bind(C* object);

  // Calls the method with the arguments; the signature must be the one it
  // was made with.
  template <class R = void, class... A>
  R Invoke(A... args) const {
    return reinterpret_cast<R (*)(void*, A...)>(code)(data, args...);
  }
};

namespace method_detail {
template <auto M>
struct Trampoline;
template <class C, class R, class... A, R (C::*M)(A...)>
struct Trampoline<M> {
  static R Call(void* self, A... args) { return (static_cast<C*>(self)->*M)(args...); }
};
}  // namespace method_detail

template <auto M, class C>
TMethode TMethode::Bind(C* object) {
  return Of(&method_detail::Trampoline<M>::Call, static_cast<void*>(object));
}

// True when code and object are both equal.
inline bool SameMethod(const TMethode& a, const TMethode& b) {
  return a.code == b.code && a.data == b.data;
}
// The object half of a method.
inline void* MethodData(const TMethode& m) { return m.data; }

// A list of methods (subscribers). A nil method is never stored; an entry
// holding the nil method is a hole.
class TMethodeList : public TBuffer {
 public:
  TMethodeList();

  void Clear() override;

  bool PendingPack() const { return FPendingPack; }
  int32_t Cursor() const { return FCursor; }

  int32_t Count() const { return static_cast<int32_t>(TBuffer::Count() / kEntrySize); }
  // Appends the method; nil is not stored and answers true.
  bool Add(const TMethode& m);
  // False for nil; true at once when already listed.
  bool AddUnique(const TMethode& m);
  int32_t IndexOf(const TMethode& m) const;
  bool Contains(const TMethode& m) const { return IndexOf(m) != 0; }
  // Method of entry n; the nil method for 0 or past the end.
  bool GetAt(int32_t n, TMethode& m) const;
  // Makes m's entry a hole; true for nil and when found.
  bool Unset(const TMethode& m);
  // Deletes m's entry; false for nil or when absent.
  bool Remove(const TMethode& m, bool exact);

  void Rewind() { FCursor = 0; }
  bool Next(TMethode& m);
  void RewindBack() { FCursor = Count() + 1; }
  bool Prev(TMethode& m);

 private:
  static constexpr uint32_t kEntrySize = sizeof(TMethode::Code) + sizeof(void*);
  TMethode MethodAt(uint32_t byte_offset) const;
  void PutMethodAt(uint32_t byte_offset, const TMethode& m);

  int32_t FCursor = 0;
  bool FPendingPack = false;
};

template <class C>
bool TPtrList::NextOfClass(C*& object) {
  void* p;
  while (Next(p)) {
    if (auto* found = dynamic_cast<C*>(static_cast<TObject*>(p))) {
      object = found;
      return true;
    }
  }
  object = nullptr;
  return false;
}

template <class C>
bool TPtrList::PrevOfClass(C*& object) {
  void* p;
  while (Prev(p)) {
    if (auto* found = dynamic_cast<C*>(static_cast<TObject*>(p))) {
      object = found;
      return true;
    }
  }
  object = nullptr;
  return false;
}
