/*
 * Tests the pointer, object and method lists: lookup, holes, walks, removal, payloads, failed
 * growth and heap sort. Pointer entries mostly refer to a static array whose elements hold their
 * own index, so a list can be compared with a plain vector of numbers. Tests that replace the
 * memory gate or the loop hook put the previous one back, because those settings outlive the test.
 * The method tests subscribe small listeners and read from their totals which ones were called.
 */
#include "kernel/lib/ptr_list.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kernel/lib/buffer_registry_check.h"
#include "kernel/lib/mem_hooks.h"

namespace {

// Each value equals its index, so V(P(i)) is i and a list's content reads as the ids it was made
// from.
int values[8] = {0, 1, 2, 3, 4, 5, 6, 7};
void* P(int i) { return &values[i]; }
int V(void* p) { return *static_cast<int*>(p); }

// Walks the list forward and gives the values met.
std::vector<int> Walk(TPtrList& list) {
  std::vector<int> out;
  void* p;
  // This moves the list's only cursor, so Walk must not be used inside another walk over the same
  // list.
  list.Rewind();
  while (list.Next(p)) out.push_back(V(p));
  return out;
}

// Reads by position instead of walking: holes show up as -1 and the cursor stays where it was.
std::vector<int> Entries(const TPtrList& list) {
  std::vector<int> out;
  for (int32_t i = 1; i <= list.Count(); ++i) {
    void* p = list.Item(i);
    out.push_back(p == nullptr ? -1 : V(p));
  }
  return out;
}

TPtrList* Make(TPtrList& list, std::initializer_list<int> ids) {
  for (int i : ids) EXPECT_TRUE(list.Add(P(i)));
  return &list;
}

TEST(PtrList, AddLookupAndNil) {
  TPtrList list;
  EXPECT_EQ(list.EntrySize(), sizeof(void*));
  // The minimum is room for four entries, rounded the way the buffer rounds its blocks.
  EXPECT_EQ(list.Capacity(), HostMemRound(4 * sizeof(void*)));
  EXPECT_TRUE(list.Add(nullptr));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.IndexOf(P(1)), 0) << "empty list";
  Make(list, {1, 2, 3});
  // 2 is already listed, so this answers true without adding; only the 4 below is new.
  EXPECT_TRUE(list.AddUnique(P(2)));
  EXPECT_TRUE(list.AddUnique(P(4)));
  EXPECT_EQ(Entries(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(list.IndexOf(P(3)), 3);
  EXPECT_EQ(list.IndexOf(nullptr), 0);
  EXPECT_TRUE(list.Contains(P(4)));
  EXPECT_FALSE(list.Contains(P(5)));
  EXPECT_EQ(list.Item(0), nullptr);
  EXPECT_EQ(list.Item(5), nullptr);
  EXPECT_EQ(list.EntryAt(0), nullptr);
  EXPECT_EQ(list.EntryAt(2), list.Data() + sizeof(void*));
}

TEST(PtrList, HolesKeepPositionsAndAreSkippedAndPacked) {
  TPtrList list;
  Make(list, {1, 2, 3});
  EXPECT_TRUE(list.Unset(P(2)));
  EXPECT_TRUE(list.PendingPack());
  // The hole still counts, which keeps 3 at position 3 until Pack.
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(2), nullptr);
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 3}));
  EXPECT_TRUE(list.Unset(nullptr));
  EXPECT_FALSE(list.Unset(P(7)));
  list.Pack();
  EXPECT_FALSE(list.PendingPack());
  EXPECT_EQ(Entries(list), (std::vector<int>{1, 3}));
  // Two entries need less than the four-entry minimum, so an exact resize ends at that minimum.
  EXPECT_EQ(list.Capacity(), list.MinCapacity()) << "packed exactly";
}

TEST(PtrList, UnsetDuringAWalkSeesEveryOtherEntryOnce) {
  TPtrList list;
  Make(list, {1, 2, 3, 4, 5});
  std::vector<int> seen;
  void* p;
  list.Rewind();
  while (list.Next(p)) {
    seen.push_back(V(p));
    // Empties both the entry just given and one still ahead. Nothing shifts, so the walk goes on
    // to 3, skips the hole at 4 and ends with 5.
    if (V(p) == 2) {
      list.Unset(P(2));
      list.Unset(P(4));
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 5}));
}

TEST(PtrList, RemoveAndRemoveAt) {
  struct Case {
    const char* name;
    std::function<bool(TPtrList&)> op;
    bool ok;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"Remove middle", [](TPtrList& l) { return l.Remove(P(2), false); }, true, {1, 3}},
      {"Remove nil", [](TPtrList& l) { return l.Remove(nullptr, false); }, true, {1, 2, 3}},
      {"Remove absent", [](TPtrList& l) { return l.Remove(P(6), false); }, false, {1, 2, 3}},
      {"RemoveAt 1", [](TPtrList& l) { return l.RemoveAt(1, true); }, true, {2, 3}},
      {"RemoveAt 0", [](TPtrList& l) { return l.RemoveAt(0, false); }, false, {1, 2, 3}},
      {"RemoveAt count+1", [](TPtrList& l) { return l.RemoveAt(4, false); }, false, {1, 2, 3}},
  };
  // Each case gets a fresh list, since the operations change it.
  for (const Case& c : cases) {
    TPtrList list;
    Make(list, {1, 2, 3});
    EXPECT_EQ(c.op(list), c.ok) << c.name;
    EXPECT_EQ(Entries(list), c.want) << c.name;
  }
  TPtrList empty;
  EXPECT_FALSE(empty.RemoveAt(1, false));
}

TEST(PtrList, RemoveSetsPendingPackOnlyWithoutExact) {
  TPtrList list;
  Make(list, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(list.Remove(P(1), true));
  EXPECT_FALSE(list.PendingPack());
  const uint32_t capacity = list.Capacity();
  ASSERT_TRUE(list.Remove(P(2), false));
  EXPECT_TRUE(list.PendingPack());
  // Without exact the block keeps its size, which is why a later Pack is asked for.
  EXPECT_EQ(list.Capacity(), capacity);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.PendingPack());
  EXPECT_EQ(list.Capacity(), list.MinCapacity());
}

TEST(PtrList, MoveUpAndDown) {
  TPtrList list;
  Make(list, {1, 2, 3});
  // The first entry cannot go up nor the last down, and an absent pointer cannot move at all; all
  // four calls must leave the order alone.
  EXPECT_FALSE(list.MoveUp(P(1)));
  EXPECT_FALSE(list.MoveDown(P(3)));
  EXPECT_FALSE(list.MoveUp(P(6)));
  EXPECT_FALSE(list.MoveDown(P(6)));
  EXPECT_TRUE(list.MoveUp(P(3)));
  EXPECT_EQ(Entries(list), (std::vector<int>{1, 3, 2}));
  // 1 changes places with its new neighbour 3, so 1 3 2 becomes 3 1 2.
  EXPECT_TRUE(list.MoveDown(P(1)));
  EXPECT_EQ(Entries(list), (std::vector<int>{3, 1, 2}));
}

TEST(PtrList, WalkBackward) {
  TPtrList list;
  Make(list, {1, 2, 3, 4});
  // A hole at the very end checks that the backward walk skips it before giving its first entry.
  list.Unset(P(4));
  list.RewindBack();
  void* p;
  ASSERT_TRUE(list.Prev(p));
  EXPECT_EQ(V(p), 3) << "the last entry that is not a hole";
  ASSERT_TRUE(list.Prev(p));
  ASSERT_TRUE(list.Prev(p));
  EXPECT_EQ(V(p), 1);
  EXPECT_FALSE(list.Prev(p));
  EXPECT_EQ(p, nullptr);
  list.Rewind();
  // Rewind puts the cursor before the first entry, where a backward walk has nothing to give.
  EXPECT_FALSE(list.Prev(p));
}

// A descendant with a payload, as the alarm agents' lists carry one.
class PayloadList : public TObjList {
 public:
  // An odd size leaves later entries unaligned and sends Pack through its branch that moves whole
  // entries.
  PayloadList() : TObjList(9) {}
};

TEST(PtrList, PayloadsStayWithTheirPointers) {
  PayloadList list;
  EXPECT_EQ(list.PayloadSize(), 9u);
  EXPECT_EQ(list.EntrySize(), sizeof(void*) + 9);
  Make(list, {1, 2, 3});
  std::array<uint8_t, 9> data{};
  EXPECT_TRUE(list.GetDataAt(2, data.data()));
  EXPECT_EQ(data, (std::array<uint8_t, 9>{})) << "zero when added";
  for (int i : {1, 2, 3}) {
    // All nine bytes get the same mark (10, 20 or 30), so checking the first or last byte shows
    // whether the payload moved whole.
    data.fill(static_cast<uint8_t>(i * 10));
    ASSERT_TRUE(list.SetData(P(i), data.data()));
  }
  ASSERT_TRUE(list.MoveUp(P(3)));
  // The order is now 1 3 2; emptying 1 and packing moves both others down, and each must bring its
  // payload along.
  list.Unset(P(1));
  list.Pack();
  ASSERT_TRUE(list.GetData(P(3), data.data()));
  EXPECT_EQ(data[8], 30);
  ASSERT_TRUE(list.GetData(P(2), data.data()));
  EXPECT_EQ(data[0], 20);
  EXPECT_FALSE(list.GetData(P(1), data.data()));
  // Only two entries are left after Pack, so position 3 is past the end.
  EXPECT_FALSE(list.GetDataAt(3, data.data()));
  TPtrList plain;
  Make(plain, {1});
  EXPECT_FALSE(plain.GetData(P(1), data.data())) << "no payload";
  EXPECT_FALSE(plain.SetData(P(1), data.data()));
}

TEST(PtrList, ReserveNeverShrinks) {
  TPtrList list;
  ASSERT_TRUE(list.Reserve(100));
  EXPECT_GE(list.Capacity(), 100 * sizeof(void*));
  const uint32_t capacity = list.Capacity();
  // Room for two is already there, so the call succeeds and leaves the block as it is.
  EXPECT_TRUE(list.Reserve(2));
  EXPECT_EQ(list.Capacity(), capacity);
}

TEST(PtrList, AddThatCannotGrowAddsNothing) {
  TPtrList list;
  // Relies on four entries filling the first block, so that the fifth has to ask for memory.
  Make(list, {1, 2, 3, 4});
  // Refuses every request while in place; it is put back before the list is compared.
  HostMemGate previous = SetHostMemGate([](size_t) { return false; });
  EXPECT_FALSE(list.Add(P(5)));
  SetHostMemGate(previous);
  EXPECT_EQ(Entries(list), (std::vector<int>{1, 2, 3, 4}));
}

// The class walks cast each entry from TObject, so the test classes must derive from it.
struct Shape : TObject {};
struct Circle : Shape {};

TEST(ObjList, ClassWalksAndObjectsOutliveTheList) {
  Shape s1, s2;
  Circle c1, c2;
  {
    auto list = std::make_unique<TObjList>();
    // The loop variable makes each address a TObject pointer before it is stored as void*, the
    // form NextOfClass casts back from.
    for (TObject* o : std::vector<TObject*>{&s1, &c1, &s2, &c2}) list->Add(o);
    Circle* found = nullptr;
    list->Rewind();
    ASSERT_TRUE(list->NextOfClass(found));
    EXPECT_EQ(found, &c1);
    ASSERT_TRUE(list->NextOfClass(found));
    EXPECT_EQ(found, &c2);
    EXPECT_FALSE(list->NextOfClass(found));
    EXPECT_EQ(found, nullptr);
    list->RewindBack();
    ASSERT_TRUE(list->PrevOfClass(found));
    EXPECT_EQ(found, &c2);
    Shape* shape = nullptr;
    // Goes on from the same cursor, which stands on c2, so the next Shape backward is s2. A Circle
    // would have matched as well.
    ASSERT_TRUE(list->PrevOfClass(shape));
    EXPECT_EQ(shape, &s2);
  }
  // Destroying the list freed none of them (ASan would report a bad free).
  EXPECT_NE(dynamic_cast<Circle*>(static_cast<Shape*>(&c1)), nullptr);
}

int Compare(void* a, void* b, intptr_t) {
  if (V(a) == V(b)) return 0;
  return V(a) > V(b) ? 1 : 2;
}

TEST(PtrList, HeapSort) {
  struct Case {
    std::vector<int> in;
    int32_t start, count;
    bool reverse;
    std::vector<int> want;
  };
  // start is 0-based and entries outside the range stay put: from 1 for 3, the list 3 5 4 1 2 has
  // only 5 4 1 sorted. A count of 99 from 3 is cut to the two entries left, and a start past the
  // end changes nothing.
  const Case cases[] = {
      {{3, 1, 4, 5, 2}, 0, 5, false, {1, 2, 3, 4, 5}},
      {{3, 1, 4, 5, 2}, 0, 5, true, {5, 4, 3, 2, 1}},
      {{3, 1, 4, 5, 2}, 1, 3, false, {3, 1, 4, 5, 2}},
      {{3, 5, 4, 1, 2}, 1, 3, false, {3, 1, 4, 5, 2}},
      {{2, 2, 1, 2, 1}, 0, 5, false, {1, 1, 2, 2, 2}},
      {{3, 1, 4, 5, 2}, 3, 99, false, {3, 1, 4, 2, 5}},
      {{3, 1}, 5, 2, false, {3, 1}},
      {{7}, 0, 1, false, {7}},
  };
  for (const Case& c : cases) {
    TPtrList list;
    for (int i : c.in) list.Add(P(i));
    list.Sort(c.start, c.count, c.reverse, 0, Compare);
    EXPECT_EQ(Entries(list), c.want);
  }
  TPtrList list;
  Make(list, {3, 1, 2});
  // nullptr makes an empty std::function, which Sort must notice before calling it.
  list.Sort(0, 3, false, 0, nullptr);
  EXPECT_EQ(Entries(list), (std::vector<int>{3, 1, 2})) << "nil compare";
}

int sort_hook_calls = 0;

TEST(PtrList, SortCallsTheLoopHookEveryHundredCompareSteps) {
  std::vector<int> many(300);
  TPtrList list;
  for (size_t i = 0; i < many.size(); ++i) {
    // 7919 leaves 119 modulo 300, which shares no factor with 300, so the values are 0 to 299,
    // each once, in scattered order.
    many[i] = static_cast<int>((i * 7919) % 300);
    // The list keeps addresses into many, so the vector must not be resized from here on.
    list.Add(&many[i]);
  }
  int steps = 0;
  auto counting = [&steps](void* a, void* b, intptr_t extra) {
    EXPECT_EQ(extra, 42);
    ++steps;
    return Compare(a, b, extra);
  };
  sort_hook_calls = 0;
  LoopHookProc previous = SetLoopHook([] { ++sort_hook_calls; });
  list.Sort(0, list.Count(), false, 42, counting);
  SetLoopHook(previous);
  for (int32_t i = 1; i < list.Count(); ++i) {
    ASSERT_LE(V(list.Item(i)), V(list.Item(i + 1)));
  }
  // At least one step per two compares; the first step already calls it,
  // and the end of the sort once more.
  EXPECT_GE(sort_hook_calls, 1 + steps / 200);
  // A step makes at least one compare, so there are no more steps than compares: one call for each
  // hundred begun, plus the one at the end.
  EXPECT_LE(sort_hook_calls, 2 + steps / 100);
}

// --- TMethodeList ---

struct Listener {
  int heard = 0;
  // Hear adds and Other subtracts, so calling the wrong one would show in the total.
  void Hear(int code) { heard += code; }
  void Other(int code) { heard -= code; }
};

int free_calls = 0;
void FreeHandler(void*, int code) { free_calls += code; }

TEST(MethodeList, AddFindAndNil) {
  Listener a, b;
  TMethodeList list;
  const TMethode nil{};
  EXPECT_TRUE(list.Add(nil));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.AddUnique(nil));
  EXPECT_EQ(list.IndexOf(TMethode::Bind<&Listener::Hear>(&a)), 0) << "empty list";
  ASSERT_TRUE(list.Add(TMethode::Bind<&Listener::Hear>(&a)));
  // The same code with another object is a different method, so b is added; a's repeat below is
  // not.
  ASSERT_TRUE(list.AddUnique(TMethode::Bind<&Listener::Hear>(&b)));
  ASSERT_TRUE(list.AddUnique(TMethode::Bind<&Listener::Hear>(&a)));
  // Only nil code makes a method nil, so one without an object is stored like any other.
  ASSERT_TRUE(list.Add(TMethode::Of(&FreeHandler, nullptr)));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(TMethode::Bind<&Listener::Hear>(&b)), 2);
  EXPECT_EQ(list.IndexOf(TMethode::Bind<&Listener::Other>(&b)), 0) << "same object, other code";
  EXPECT_EQ(list.IndexOf(nil), 0);
  TMethode m;
  ASSERT_TRUE(list.GetAt(1, m));
  EXPECT_TRUE(SameMethod(m, TMethode::Bind<&Listener::Hear>(&a)));
  EXPECT_EQ(MethodData(m), &a);
  EXPECT_FALSE(list.GetAt(0, m));
  // A failed GetAt overwrites the method read before.
  EXPECT_TRUE(m.IsNil());
  EXPECT_FALSE(list.GetAt(4, m));
}

TEST(MethodeList, WalkCallsEverySubscriberSkippingHoles) {
  Listener a, b, c;
  TMethodeList list;
  for (Listener* l : {&a, &b, &c}) list.Add(TMethode::Bind<&Listener::Hear>(l));
  list.Add(TMethode::Of(&FreeHandler, nullptr));
  EXPECT_TRUE(list.Unset(TMethode::Bind<&Listener::Hear>(&b)));
  EXPECT_TRUE(list.PendingPack());
  EXPECT_TRUE(list.Unset(TMethode{}));
  // The object matches but the code does not, so nothing is emptied.
  EXPECT_FALSE(list.Unset(TMethode::Bind<&Listener::Other>(&a)));
  free_calls = 0;
  TMethode m;
  list.Rewind();
  while (list.Next(m)) m.Invoke(5);
  EXPECT_EQ(a.heard, 5);
  EXPECT_EQ(b.heard, 0);
  EXPECT_EQ(c.heard, 5);
  EXPECT_EQ(free_calls, 5);
  EXPECT_TRUE(m.IsNil());
  list.RewindBack();
  // Backward the order is the free handler, c, then a; the hole left by b is passed over.
  ASSERT_TRUE(list.Prev(m));
  EXPECT_EQ(MethodData(m), nullptr) << "the free handler is last";
  ASSERT_TRUE(list.Prev(m));
  ASSERT_TRUE(list.Prev(m));
  EXPECT_EQ(MethodData(m), &a);
  EXPECT_FALSE(list.Prev(m));
}

TEST(MethodeList, Remove) {
  Listener a, b;
  TMethodeList list;
  list.Add(TMethode::Bind<&Listener::Hear>(&a));
  list.Add(TMethode::Bind<&Listener::Hear>(&b));
  EXPECT_FALSE(list.Remove(TMethode{}, false));
  EXPECT_FALSE(list.Remove(TMethode::Bind<&Listener::Other>(&a), false));
  EXPECT_TRUE(list.Remove(TMethode::Bind<&Listener::Hear>(&a), true));
  EXPECT_FALSE(list.PendingPack());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.Remove(TMethode::Bind<&Listener::Hear>(&b), false));
  // The list is empty now, yet the flag stays set until Clear resets it and returns the block to
  // its minimum.
  EXPECT_TRUE(list.PendingPack());
  EXPECT_EQ(list.Count(), 0);
  list.Clear();
  EXPECT_FALSE(list.PendingPack());
  EXPECT_EQ(list.Capacity(), list.MinCapacity());
}

}  // namespace
