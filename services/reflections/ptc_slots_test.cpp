// The command slots: immediate and planned commands, the order in which
// they fall due, and the stored block.
#include <gtest/gtest.h>

#include "services/reflections/ptc_slots.h"

namespace {

// Far enough from 0, the mark of a free slot, that the offsets used below remain valid positive
// dates.
constexpr int32_t kNow = 800000000;

// The span does not copy, so the string must outlive it. A temporary passed inside a Load call
// lasts until that call has returned.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The limit applies both ways, so a clock set back by 30 seconds drops the command just as 30
// seconds of waiting does.
TEST(PtcSlots, ImmediateCommandIsDroppedAfterThirtySeconds) {
  struct Case {
    int32_t age;
    int expected;
  } cases[] = {{0, 1}, {29, 1}, {30, 0}, {-29, 1}, {-30, 0}, {500, 0}};
  for (const Case& c : cases) {
    TPtcSlots slots(100, 1);
    int slot = 0;
    ASSERT_EQ(slots.AddPlanned(0, 7, kNow, slot), kPtcAccepted);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(slots.TakeDue(kNow + c.age), c.expected) << c.age;
    // Whatever the answer, slot 1 is free afterwards.
    EXPECT_EQ(slots.Date(1), 0);
  }
}

// At kNow + 40 the immediate command is 40 seconds old. The first call only drops it and answers
// 0, although the planned command is already due; the second call takes that one.
TEST(PtcSlots, DroppedImmediateLetsPlannedCommandsRunNextTime) {
  TPtcSlots slots(100, 1);
  int slot = 0;
  slots.AddPlanned(0, 1, kNow, slot);
  slots.AddPlanned(kNow + 10, 2, kNow, slot);
  EXPECT_EQ(slots.TakeDue(kNow + 40), 0);
  EXPECT_EQ(slots.TakeDue(kNow + 40), slot);
}

// The three commands land in slots 2, 3 and 4. At kNow + 30 the first two are due, so the one
// dated kNow + 20 runs and only the future one is still counted.
TEST(PtcSlots, OfTwoDueCommandsOnlyTheLaterRuns) {
  TPtcSlots slots(100, 1);
  int early = 0, late = 0, future = 0;
  ASSERT_EQ(slots.AddPlanned(kNow + 10, 11, kNow, early), kPtcAccepted);
  ASSERT_EQ(slots.AddPlanned(kNow + 20, 12, kNow, late), kPtcAccepted);
  ASSERT_EQ(slots.AddPlanned(kNow + 99, 13, kNow, future), kPtcAccepted);
  EXPECT_EQ(slots.TakeDue(kNow + 5), 0);
  EXPECT_EQ(slots.TakeDue(kNow + 30), late);
  EXPECT_EQ(slots.Date(early), 0);  // freed, never applied
  EXPECT_EQ(slots.LastRunTime(), kNow + 30);
  EXPECT_EQ(slots.CountPlanned(), 1);
  EXPECT_EQ(slots.TakeDue(kNow + 99), future);
}

// The limit for new dates is the last run, not the now passed in: kNow + 9 is later than kNow but
// earlier than kNow + 10, so it is refused.
TEST(PtcSlots, PlannedCommandRules) {
  TPtcSlots slots(100, 1);
  int slot = 0;
  slots.AddPlanned(kNow + 10, 1, kNow, slot);
  ASSERT_EQ(slots.TakeDue(kNow + 10), slot);  // LastRunTime = kNow + 10
  struct Case {
    const char* what;
    int32_t date, id;
    uint8_t result;
  } cases[] = {
      {"before the last command taken", kNow + 9, 2, kPtcRefused},
      {"a new date", kNow + 50, 3, kPtcAccepted},
      {"the same date and id again", kNow + 50, 3, kPtcAccepted},
      {"the same date with another id", kNow + 50, 4, kPtcRefused},
  };
  // Holds the slot of the first accepted command, so that sending it again can be shown to reuse
  // that slot.
  int first = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(slots.AddPlanned(c.date, c.id, kNow, slot), c.result) << c.what;
    if (c.result == kPtcAccepted && first == 0) first = slot;
    if (c.result == kPtcAccepted) EXPECT_EQ(slot, first) << c.what;
  }
  EXPECT_EQ(slots.CountPlanned(), 1);
}

TEST(PtcSlots, FewerThanTwoSlotsRefuseDatedCommandsAndFullIsNotARefusal) {
  TPtcSlots one(1, 1);
  int slot = 0;
  EXPECT_EQ(one.AddPlanned(kNow + 10, 1, kNow, slot), kPtcRefused);
  EXPECT_EQ(one.AddPlanned(0, 1, kNow, slot), kPtcAccepted);

  // Slots 2 and 3 are the only ones for dated commands, so the third finds no place.
  TPtcSlots three(3, 1);
  EXPECT_EQ(three.AddPlanned(kNow + 1, 1, kNow, slot), kPtcAccepted);
  EXPECT_EQ(three.AddPlanned(kNow + 2, 2, kNow, slot), kPtcAccepted);
  EXPECT_EQ(three.AddPlanned(kNow + 3, 3, kNow, slot), kPtcFull);
  EXPECT_EQ(three.CountFree(), 1);  // slot 1, kept for immediate commands
}

TEST(PtcSlots, CancelFreesTheSlotOfThatDate) {
  TPtcSlots slots(100, 1);
  int slot = 0;
  slots.AddPlanned(kNow + 60, 5, kNow, slot);
  EXPECT_EQ(slots.Cancel(0), kPtcRefused);
  EXPECT_EQ(slots.Cancel(kNow + 61), kPtcRefused);
  EXPECT_EQ(slots.Cancel(kNow + 60), kPtcAccepted);
  EXPECT_EQ(slots.CmdId(slot), 0);
  EXPECT_EQ(slots.CountPlanned(), 0);
}

// With 100 slots and one payload byte each, the block has 8 bytes of header, 400 of dates, 400 of
// ids and 100 of payload, 908 in all.
TEST(PtcSlots, StoredBlockRoundTripsAndIsCheckedBeforeUse) {
  TPtcSlots slots(100, 1);
  int slot = 0;
  slots.AddPlanned(kNow + 60, 0x01020304, kNow, slot);
  slots.Payload(slot)[0] = 1;
  const std::string block = slots.Save();
  ASSERT_EQ(block.size(), 8u + 800u + 100u);
  // SlotCount 100, LastRunTime 0, then slot 2's date at 8 + 4.
  EXPECT_EQ(block.substr(0, 4), std::string("\x64\0\0\0", 4));
  // The ids start after the header and the 400 bytes of dates; 4 more bytes lead to slot 2. The
  // low byte comes first.
  EXPECT_EQ(block.substr(8 + 400 + 4, 4), std::string("\x04\x03\x02\x01", 4));

  TPtcSlots back(100, 1);
  ASSERT_TRUE(back.Load(Bytes(block)));
  EXPECT_EQ(back.Date(slot), kNow + 60);
  EXPECT_EQ(back.Payload(slot)[0], 1);

  // Fifty slots call for 8 + 400 + 100 = 508 bytes, so the length alone rules this block out.
  TPtcSlots other(50, 1);
  EXPECT_FALSE(other.Load(Bytes(block)));  // another slot count
  std::string bad = block;
  // The length is still right here, so it is the slot count in the first word that gets the block
  // refused.
  bad[0] = 99;
  EXPECT_FALSE(back.Load(Bytes(bad)));
  EXPECT_FALSE(back.Load(Bytes(block.substr(1))));
  EXPECT_EQ(back.Date(slot), kNow + 60);  // kept its state

  TPtcSlots without(100, 0);  // a kind without payload stores nothing
  without.AddPlanned(kNow + 60, 1, kNow, slot);
  EXPECT_TRUE(without.Save().empty());
}

}  // namespace
