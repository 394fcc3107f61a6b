/*
 * Drives the ring mostly with one-character records, so that a walk reads as a string and its
 * order can be compared at once. Small capacities make it wrap after a few pushes. Besides the
 * order, the tests fix the slot numbers, the edge at the filled count, and the refusals of an
 * empty ring or one without a record area.
 */
#include "kernel/lib/fifo.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer_registry_check.h"
#include "kernel/lib/mem_hooks.h"

namespace {

// Pushes one-character records.
void PushAll(TFIFO& fifo, const std::string& records) {
  // A failed assertion leaves only this helper; the calling test goes on.
  for (char c : records) ASSERT_TRUE(fifo.Push(&c));
}

std::string WalkFrom(TFIFO& fifo, bool newest_first) {
  std::string out;
  if (!fifo.IterStart(newest_first)) return out;
  // IterStart already puts the cursor on a record, so it is read before the first step.
  do {
    const uint8_t* record = fifo.IterCurrent();
    if (record == nullptr) break;
    out += static_cast<char>(*record);
  } while (newest_first ? fifo.IterBack() : fifo.IterForward());
  return out;
}

TEST(FIFO, WalksFromEitherEnd) {
  struct Case {
    uint32_t capacity;
    std::string pushed, newest_first, oldest_first;
    uint32_t newest_slot;
  };
  // With capacity 3, "ABCD" puts D over A in slot 0, so the newest slot is 0 and the oldest record
  // is B.
  const Case cases[] = {
      {3, "A", "A", "A", 0},       {3, "AB", "BA", "AB", 1},     {3, "ABC", "CBA", "ABC", 2},
      {3, "ABCD", "DCB", "BCD", 0}, {3, "ABCDE", "EDC", "CDE", 1}, {3, "ABCDEF", "FED", "DEF", 2},
      {1, "AB", "B", "B", 0},
  };
  for (const Case& c : cases) {
    TFIFO fifo(1, c.capacity);
    PushAll(fifo, c.pushed);
    EXPECT_EQ(WalkFrom(fifo, true), c.newest_first) << c.pushed;
    EXPECT_EQ(WalkFrom(fifo, false), c.oldest_first) << c.pushed;
    uint32_t slot = 99;
    EXPECT_TRUE(fifo.NewestIndex(slot));
    EXPECT_EQ(slot, c.newest_slot) << c.pushed;
  }
}

TEST(FIFO, OneRecordWalkEndsAfterIt) {
  TFIFO fifo(1, 3);
  PushAll(fifo, "A");
  ASSERT_TRUE(fifo.IterStart(false));
  ASSERT_NE(fifo.IterCurrent(), nullptr);
  EXPECT_EQ(*fifo.IterCurrent(), 'A');
  EXPECT_FALSE(fifo.IterForward());
  EXPECT_EQ(fifo.IterCurrent(), nullptr);
}

TEST(FIFO, EmptyRingHasNoWalkAndNoNewest) {
  TFIFO fifo(4, 3);
  EXPECT_FALSE(fifo.IterStart(true));
  EXPECT_EQ(fifo.IterCurrent(), nullptr);
  EXPECT_FALSE(fifo.IterBack());
  // A value other than 0 shows that the call sets the slot even when it answers false.
  uint32_t slot = 5;
  EXPECT_FALSE(fifo.NewestIndex(slot));
  EXPECT_EQ(slot, 0u);
}

TEST(FIFO, GetUpToTheFilledSlot) {
  TFIFO fifo(4, 3);
  const uint32_t record = 0xAABBCCDD;
  ASSERT_TRUE(fifo.Push(&record));
  uint32_t out = 1;
  EXPECT_TRUE(fifo.Get(&out, 0));
  EXPECT_EQ(out, record);
  EXPECT_TRUE(fifo.Get(&out, 1)) << "the slot the next push writes";
  EXPECT_EQ(out, 0u);
  // Slot 2 is above the filled count of 1, so Get and RecordAt refuse it, while SlotAt looks only
  // at the capacity.
  EXPECT_FALSE(fifo.Get(&out, 2));
  EXPECT_EQ(fifo.RecordAt(2), nullptr);
  EXPECT_NE(fifo.SlotAt(2), nullptr);
  EXPECT_EQ(fifo.SlotAt(3), nullptr);
}

TEST(FIFO, NextIndexStopsAtTheNewest) {
  TFIFO partial(1, 4);
  PushAll(partial, "AB");
  uint32_t slot = 0;
  EXPECT_TRUE(partial.NextIndex(slot));
  EXPECT_EQ(slot, 1u);
  EXPECT_FALSE(partial.NextIndex(slot));
  // A refused step leaves the slot where it was.
  EXPECT_EQ(slot, 1u);

  TFIFO full(1, 3);
  PushAll(full, "ABCD");  // slots: D B C, oldest at 1
  slot = 1;
  std::string order(1, static_cast<char>(*full.RecordAt(slot)));
  while (full.NextIndex(slot)) order += static_cast<char>(*full.RecordAt(slot));
  EXPECT_EQ(order, "BCD");
  EXPECT_EQ(slot, 0u);
}

TEST(FIFO, IterRangeFollowsTheRing) {
  TFIFO fifo(1, 4);
  PushAll(fifo, "ABCDEF");  // slots: E F C D
  // First may be above last: the walk takes slots 3, 0 and 1.
  ASSERT_TRUE(fifo.IterRange(3, 1, false));
  std::string out;
  do {
    out += static_cast<char>(*fifo.IterCurrent());
  } while (fifo.IterForward());
  EXPECT_EQ(out, "DEF");
  EXPECT_FALSE(fifo.IterRange(0, 4, false));
}

TEST(FIFO, ClearZeroesEverySlot) {
  TFIFO fifo(2, 3);
  // Two bytes a record are copied, without the terminating zero. The fourth push wraps, so Clear
  // starts from a full ring with write index 1.
  for (const char* record : {"AB", "CD", "EF", "GH"}) ASSERT_TRUE(fifo.Push(record));
  fifo.Clear();
  EXPECT_EQ(fifo.Filled(), 0);
  EXPECT_EQ(fifo.WriteIndex(), 0u);
  for (uint32_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(fifo.SlotAt(slot)[0], 0);
    EXPECT_EQ(fifo.SlotAt(slot)[1], 0);
  }
  EXPECT_FALSE(fifo.IterStart(false));
}

TEST(FIFO, WithoutARecordAreaEverythingAnswersNo) {
  struct Case {
    const char* name;
    int32_t record_size;
    uint32_t capacity;
    bool refuse_memory;
  };
  for (const Case& c : {Case{"capacity 0", 4, 0, false}, Case{"record size 0", 0, 5, false},
                        Case{"negative record size", -4, 5, false},
                        Case{"memory refused", 4, 5, true}}) {
    HostMemGate previous = nullptr;
    if (c.refuse_memory) previous = SetHostMemGate([](size_t) { return false; });
    TFIFO fifo(c.record_size, c.capacity);
    // The gate is needed only while the constructor allocates, and is put back before any check
    // runs.
    if (c.refuse_memory) SetHostMemGate(previous);
    const uint32_t record = 7;
    uint32_t out = 1;
    EXPECT_FALSE(fifo.Allocated()) << c.name;
    EXPECT_FALSE(fifo.Push(&record)) << c.name;
    EXPECT_FALSE(fifo.Get(&out, 0)) << c.name;
    EXPECT_EQ(fifo.SlotAt(0), nullptr) << c.name;
    EXPECT_FALSE(fifo.IterStart(true)) << c.name;
    EXPECT_EQ(fifo.IterCurrent(), nullptr) << c.name;
    EXPECT_FALSE(fifo.IterRange(0, 0, false)) << c.name;
  }
}

TEST(FIFO, AreaIsTheRoundedProductAndNewFIFOMakesAFreshOne) {
  TFIFO fifo(10, 3);
  EXPECT_TRUE(fifo.Allocated());
  // The 30 bytes of records are rounded up, and AllocSize reports the rounded size.
  EXPECT_EQ(fifo.AllocSize(), 46u);
  std::unique_ptr<TFIFO> other = fifo.NewFIFO(8, 2);
  ASSERT_NE(other, nullptr);
  // The new ring takes its sizes from the arguments, not from the object it is called on.
  EXPECT_EQ(other->RecordSize(), 8);
  EXPECT_EQ(other->Capacity(), 2u);
  EXPECT_EQ(other->Filled(), 0);
}

}  // namespace
