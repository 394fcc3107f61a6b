/*
 * Checks that the ring gives out growing ids, maps them to slots and keeps its duplicate index in
 * step when events are overwritten, deleted, rewritten or placed. The fixture makes a fresh ring
 * of 10 slots for each of its tests, so ids start at 1 and slots can be worked out by hand. The
 * last test uses a ring that was never allocated.
 */
#include "tree/journal/jrnl_ring.h"

#include <gtest/gtest.h>

namespace {

// Site and URL are fixed, so events built here differ only in time, status and node, and the
// duplicate checks can repeat the same two texts.
JrnlEvent Ev(uint32_t origin, std::string_view status, int32_t node = 1) {
  JrnlEvent ev;
  ev.OriginDate = origin;
  ev.OriginSite = "Station";
  ev.SourceURL = "http://st/R1";
  ev.StatusText = status;
  ev.SourceNod = node;
  return ev;
}

class RingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ring.Allocate(10)); }
  int32_t Store(uint32_t origin, std::string_view status = "ON", int32_t node = 1) {
    int32_t overwritten = 0;
    return ring.Store(Ev(origin, status, node), overwritten);
  }
  TJrnlRing ring;
};

TEST_F(RingTest, NewerEventsTakeTheSlotsOfOlderOnes) {
  for (uint32_t i = 1; i <= 15; ++i) EXPECT_EQ(Store(i), int32_t(i));
  EXPECT_EQ(ring.LastId(), 15);
  // Id 15 lies in slot (15 - 1) mod 10 + 1 = 5, so the next write goes to slot 6.
  EXPECT_EQ(ring.WriteIndex(), 6);
  EXPECT_EQ(ring.SlotOfId(11), 1);
  EXPECT_EQ(ring.HeldCount(), 10);
  for (int32_t id = 1; id <= 5; ++id) EXPECT_FALSE(ring.Exists(id)) << id;
  for (int32_t id = 6; id <= 15; ++id) EXPECT_TRUE(ring.Exists(id)) << id;
  EXPECT_FALSE(ring.Exists(0));
  EXPECT_FALSE(ring.Exists(-3));
  EXPECT_FALSE(ring.Exists(16));
  int32_t overwritten = 0;
  // Id 16 goes to slot 6, which still holds id 6; that is the id reported as overwritten.
  EXPECT_EQ(ring.Store(Ev(99, "x"), overwritten), 16);
  EXPECT_EQ(overwritten, 6);
}

TEST_F(RingTest, DuplicateTestComparesTimeNodeAndTexts) {
  Store(100, "ON", 7);
  EXPECT_TRUE(ring.IsDuplicate(100, 7, "Station", "http://st/R1", "ON"));
  EXPECT_TRUE(ring.IsDuplicate(100, 0, "Station", "http://st/R1", "ON"));  // any node
  EXPECT_FALSE(ring.IsDuplicate(100, 8, "Station", "http://st/R1", "ON"));
  EXPECT_FALSE(ring.IsDuplicate(101, 7, "Station", "http://st/R1", "ON"));
  EXPECT_FALSE(ring.IsDuplicate(100, 7, "station", "http://st/R1", "ON"));  // case counts
  EXPECT_FALSE(ring.IsDuplicate(100, 7, "Station", "http://st/R1", "OFF"));
}

TEST_F(RingTest, DeletedAndOverwrittenEventsAreNoDuplicates) {
  const int32_t a = Store(100, "A");
  Store(100, "B");
  ASSERT_TRUE(ring.Kill(a));
  EXPECT_FALSE(ring.IsDuplicate(100, 1, "Station", "http://st/R1", "A"));
  EXPECT_TRUE(ring.IsDuplicate(100, 1, "Station", "http://st/R1", "B"));
  ring.KillAll();
  EXPECT_FALSE(ring.IsDuplicate(100, 1, "Station", "http://st/R1", "B"));
  EXPECT_EQ(ring.LastId(), 2);
  EXPECT_EQ(ring.WriteIndex(), 3);
  // Ids go on from 3, so these get 3..13 with origins 200..210. Id 13 falls into slot 3 and
  // replaces id 3, which had origin 200; origin 209 is id 12 and stays.
  for (uint32_t i = 0; i < 11; ++i) Store(200 + i);
  EXPECT_FALSE(ring.IsDuplicate(200, 1, "Station", "http://st/R1", "ON"));  // overwritten
  EXPECT_TRUE(ring.IsDuplicate(209, 1, "Station", "http://st/R1", "ON"));
}

TEST_F(RingTest, PutKeepsTheIdAndTheDuplicateIndex) {
  const int32_t id = Store(100, "ON");
  JrnlEvent ev = Ev(100, "OFF");
  // A foreign id in the record must not replace the id of the slot.
  ev.EventID = 555;
  ASSERT_TRUE(ring.Put(id, ev));
  EXPECT_EQ(ring.Find(id)->EventID, id);
  EXPECT_FALSE(ring.IsDuplicate(100, 1, "Station", "http://st/R1", "ON"));
  EXPECT_TRUE(ring.IsDuplicate(100, 1, "Station", "http://st/R1", "OFF"));
  EXPECT_FALSE(ring.Put(id + 1, ev));
}

TEST_F(RingTest, CapacityIsClampedAndTheNextIdKeepsItsSlot) {
  for (uint32_t i = 1; i <= 57; ++i) Store(i);
  // 57 events leave the last id at 57; the emptied ring keeps it, so 58 goes to slot (58 - 1) mod
  // 10 + 1 = 8.
  ASSERT_TRUE(ring.Allocate(5));
  EXPECT_EQ(ring.Capacity(), 10);
  EXPECT_EQ(ring.HeldCount(), 0);
  EXPECT_EQ(Store(1000), 58);
  EXPECT_EQ(ring.SlotOfId(58), 8);
  EXPECT_EQ(ring.Find(58), &ring.At(8));
  ASSERT_TRUE(ring.Allocate(20000));
  EXPECT_EQ(ring.Capacity(), 10000);
  EXPECT_EQ(ring.WriteIndex(), 59);
}

TEST_F(RingTest, PlacingKeepsOnlyTheLastCapacityIds) {
  // A file of ids 1..15 with 12 missing: slot 2 would keep id 2, older than
  // the ring can hold.
  for (int32_t id = 1; id <= 15; ++id) {
    if (id == 12) continue;
    JrnlEvent ev = Ev(uint32_t(id), "ON");
    ev.EventID = id;
    ring.Place(ev);
  }
  // Ids from 15 - 10 + 1 = 6 up can be held, and without 12 that leaves 9 events.
  ring.FinishPlacing(15);
  EXPECT_EQ(ring.LastId(), 15);
  EXPECT_EQ(ring.WriteIndex(), 6);
  EXPECT_FALSE(ring.Exists(2));
  EXPECT_FALSE(ring.Exists(12));
  EXPECT_TRUE(ring.Exists(6));
  EXPECT_EQ(ring.HeldCount(), 9);
  EXPECT_FALSE(ring.IsDuplicate(2, 1, "Station", "http://st/R1", "ON"));
}

TEST(Ring, WithoutMemoryNothingIsStored) {
  TJrnlRing ring;
  int32_t overwritten = 0;
  EXPECT_EQ(ring.Store(JrnlEvent{}, overwritten), 0);
  EXPECT_FALSE(ring.Exists(1));
  EXPECT_EQ(ring.SlotOfId(5), 5);  // the default capacity still places ids
  EXPECT_FALSE(ring.IsDuplicate(0, 0, "", "", ""));
}

}  // namespace
