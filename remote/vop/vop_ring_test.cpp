// The publication's ring: overflow of values and markers, the waiting entry
// of an item, voided entries, hand-out and acknowledgement.
#include "remote/vop/vop_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TNod* const kItem = reinterpret_cast<TNod*>(0x1000);
TNod* const kOther = reinterpret_cast<TNod*>(0x2000);

TVOPRingEntry Value(TNod* node, int32_t v) {
  TVOPRingEntry e;
  e.Used = 1;
  e.Type = 4;
  e.Node = node;
  e.Number.Long = v;
  return e;
}

TEST(VOPRing, AFullRingDropsTheOldestAndAMarkerLeavesOVERBehindIt) {
  TVOPRing ring;
  ring.AppendMarker("START", 1);
  for (int32_t i = 1; i < 99999; ++i) ring.Append(Value(kItem, i));
  ASSERT_EQ(ring.Waiting(), 99999u);
  ring.HandOut(10);

  // A value drops the oldest entry: still 99,999 waiting.
  ring.Append(Value(kItem, 100000));
  EXPECT_EQ(ring.Waiting(), 99999u);
  EXPECT_EQ(ring.ReadIndex(), 1u);
  EXPECT_EQ(ring.At(ring.ReadIndex()).Number.Long, 1);

  // A marker drops two, brings last-sent to the new read index and is
  // followed by "OVER".
  const uint32_t at = ring.AppendMarker("WATCHDOG", 2);
  EXPECT_EQ(ring.Waiting(), 99999u);
  EXPECT_EQ(ring.ReadIndex(), 3u);
  EXPECT_EQ(ring.LastSent(), 3u);
  EXPECT_EQ(ring.At(ring.ReadIndex()).Number.Long, 3);
  EXPECT_EQ(ring.At(at).TextView(), "WATCHDOG");
  EXPECT_EQ(ring.At(ring.Next(at)).TextView(), "OVER");
  EXPECT_TRUE(ring.At(ring.Next(at)).IsMarker());
}

TEST(VOPRing, OnlyAnEntryNotYetHandedOutIsAnItemsWaitingEntry) {
  TVOPRing ring(16);
  ring.AppendMarker("START", 1);
  EXPECT_EQ(ring.WaitingEntryOf(kItem), nullptr);
  const uint32_t first = ring.Append(Value(kItem, 1));
  ring.Append(Value(kOther, 2));
  EXPECT_EQ(ring.WaitingEntryOf(kItem), &ring.At(first));
  EXPECT_EQ(ring.WaitingEntryOf(kItem)->Number.Long, 1);

  // Handed out and not yet acknowledged: a new value must be appended.
  ring.HandOut(ring.WriteIndex() - 1);
  EXPECT_EQ(ring.WaitingEntryOf(kItem), nullptr);
  const uint32_t second = ring.Append(Value(kItem, 3));
  EXPECT_EQ(ring.WaitingEntryOf(kItem), &ring.At(second));

  // Acknowledged: read moves past the last line sent.
  ring.Acknowledge();
  EXPECT_EQ(ring.ReadIndex(), second);
  EXPECT_EQ(ring.Waiting(), 1u);

  // A voided item leaves no entry.
  ring.Void(kItem);
  EXPECT_EQ(ring.WaitingEntryOf(kItem), nullptr);
  EXPECT_FALSE(ring.At(second).Used);
  EXPECT_EQ(ring.At(second).Node, nullptr);
}

TEST(VOPRing, WrapsAndResets) {
  TVOPRing ring(8);
  for (int32_t i = 0; i < 20; ++i) {
    ring.Append(Value(kItem, i));
    ring.HandOut(ring.ReadIndex() == ring.WriteIndex() ? ring.ReadIndex()
                                                       : (ring.WriteIndex() + 7) % 8);
    ring.Acknowledge();
    EXPECT_EQ(ring.Waiting(), 0u) << i;
  }
  ring.Append(Value(kItem, 1));
  ring.Reset();
  EXPECT_EQ(ring.Waiting(), 0u);
  EXPECT_EQ(ring.WriteIndex(), 0u);
  EXPECT_EQ(ring.WaitingEntryOf(kItem), nullptr);
}

}  // namespace
