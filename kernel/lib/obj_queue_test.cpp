/*
 * Tests a doubly linked chain whose links live in the elements themselves, so the items derive
 * from TObjQueue and there is no separate list object. The first element stands for the whole
 * chain: Link, Unlink and MoveTo take the current head and return the one to use from then on.
 * Where order matters, the chain is read back as a string of one-letter names, a pass that also
 * checks the back links.
 */
#include "kernel/lib/obj_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct Item : TObjQueue {
  explicit Item(char n) : name(n) {}
  char name;
};
struct Special : Item {
  using Item::Item;
};

// Chain of the elements from head, as their names; also checks that every
// Prev mirrors its Next.
std::string Names(const TObjQueue* head) {
  std::string out;
  const TObjQueue* prev = nullptr;
  for (const TObjQueue* e = head; e != nullptr; e = e->Next()) {
    // The cast holds because the elements chained in these tests are Items or derive from Item.
    EXPECT_EQ(e->Prev(), prev) << "broken back link at " << static_cast<const Item*>(e)->name;
    out += static_cast<const Item*>(e)->name;
    prev = e;
  }
  return out;
}

class Chain : public ::testing::Test {
 protected:
  // a b c d e linked at the end, in order.
  void SetUp() override {
    for (auto& item : items) head = item.Link(head, true);
  }
  void TearDown() override {
    // Both locks must be back at depth 0 after each fixture test, so an operation that leaves one
    // held fails the test that ran it.
    EXPECT_EQ(ChainLock().Depth(), 0);
    EXPECT_EQ(CompoundLock().Depth(), 0);
  }
  // Valid for 'a' to 'e' only: the letter's distance from 'a' is the array index, so 'c' gives
  // items[2].
  Item& at(char n) { return items[n - 'a']; }

  std::array<Item, 5> items{Item('a'), Item('b'), Item('c'), Item('d'), Item('e')};
  TObjQueue* head = nullptr;
};

TEST(ObjQueue, LinkIntoEmptyChainGivesAChainOfOne) {
  for (bool at_end : {false, true}) {
    Item a('a');
    EXPECT_EQ(a.Link(nullptr, at_end), &a);
    EXPECT_EQ(a.Prev(), nullptr);
    EXPECT_EQ(a.Next(), nullptr);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.CountBefore(), 0);
  }
}

TEST(ObjQueue, LinkAtEndKeepsHeadAtFrontReturnsElement) {
  Item a('a'), b('b'), c('c');
  TObjQueue* head = a.Link(nullptr, false);
  EXPECT_EQ(b.Link(head, true), &a);
  head = c.Link(head, false);
  EXPECT_EQ(head, &c);
  EXPECT_EQ(Names(head), "cab");
}

TEST_F(Chain, UnlinkReturnsTheNewHead) {
  EXPECT_EQ(at('c').Unlink(head), head) << "middle element";
  EXPECT_EQ(Names(head), "abde");
  EXPECT_EQ(at('c').Prev(), nullptr);
  EXPECT_EQ(at('c').Next(), nullptr);
  head = at('a').Unlink(head);
  EXPECT_EQ(head, &at('b')) << "head gives the old second";
  head = at('e').Unlink(head);
  EXPECT_EQ(Names(head), "bd");
  head = at('b').Unlink(head);
  head = at('d').Unlink(head);
  EXPECT_EQ(head, nullptr) << "the only element";
}

TEST_F(Chain, PositionsAndCounts) {
  EXPECT_EQ(at('c').First(), &at('a'));
  EXPECT_EQ(at('c').Last(), &at('e'));
  EXPECT_EQ(at('d').CountBefore(), 3);
  EXPECT_EQ(at('d').Index(), 3);
  EXPECT_EQ(at('c').Count(), 5);
  EXPECT_EQ(at('e').Count(), 5);
}

TEST_F(Chain, ItemAtAndStep) {
  struct Case {
    int32_t n;
    const TObjQueue* want;
  };
  for (const Item& from : items) {
    // ItemAt counts from the chain's first element, not from the one asked, so every starting
    // element must give the same answers.
    for (const Case& c : {Case{-1, nullptr}, Case{0, &items[0]}, Case{4, &items[4]},
                          Case{5, nullptr}}) {
      EXPECT_EQ(from.ItemAt(c.n), c.want) << "from " << from.name << " n " << c.n;
    }
  }
  EXPECT_EQ(at('c').Step(0), &at('c'));
  // Step is relative: from c, at position 2, two forward is e and two back is a, while three
  // either way leaves the chain.
  EXPECT_EQ(at('c').Step(2), &at('e'));
  EXPECT_EQ(at('c').Step(-2), &at('a'));
  EXPECT_EQ(at('c').Step(3), nullptr);
  EXPECT_EQ(at('c').Step(-3), nullptr);
}

TEST_F(Chain, MoveTo) {
  struct Case {
    char who;
    int32_t n;
    const char* want;
  };
  // n is the 0-based position after the move: b to 3 takes b out, leaving acde, and puts it back
  // at index 3, giving acdbe. Values outside the chain are clamped, so -7 acts as 0 and 99 as 4.
  const Case cases[] = {
      {'c', 2, "abcde"},  {'c', 0, "cabde"},  {'c', -7, "cabde"}, {'a', 4, "bcdea"},
      {'a', 99, "bcdea"}, {'e', 0, "eabcd"},  {'b', 3, "acdbe"},  {'d', 1, "adbce"},
      {'e', 3, "abced"},  {'a', 1, "bacde"},
  };
  for (const Case& c : cases) {
    // Fresh chain for each case.
    for (auto& item : items) item.Unlink(&item);
    head = nullptr;
    for (auto& item : items) head = item.Link(head, true);
    head = at(c.who).MoveTo(head, c.n);
    EXPECT_EQ(Names(head), c.want) << c.who << " to " << c.n;
  }
}

TEST_F(Chain, MoveToSamePositionReturnsTheHeadGiven) {
  // Even a head that is not the chain's first is handed back untouched.
  EXPECT_EQ(at('c').MoveTo(&at('b'), 2), &at('b'));
}

TEST_F(Chain, Contains) {
  Item stranger('x');
  EXPECT_TRUE(at('a').Contains(&at('e')));
  EXPECT_TRUE(at('e').Contains(&at('a')));
  EXPECT_FALSE(at('a').Contains(&stranger));
  EXPECT_FALSE(at('a').Contains(nullptr));
}

TEST(ObjQueue, ClassCounts) {
  Item a('a'), c('c');
  Special b('b'), d('d');
  TObjQueue* head = nullptr;
  for (TObjQueue* e : std::vector<TObjQueue*>{&a, &b, &c, &d}) head = e->Link(head, true);
  EXPECT_EQ(c.CountOfClass<Special>(), 2);
  EXPECT_EQ(c.CountOfClass<Item>(), 4);
  // Only elements of the class are counted: d has one Special before it, b, but three Items.
  EXPECT_EQ(d.IndexInClass<Special>(), 1);
  EXPECT_EQ(d.IndexInClass<Item>(), 3);
  EXPECT_EQ(a.IndexInClass<Special>(), 0);
}

}  // namespace
