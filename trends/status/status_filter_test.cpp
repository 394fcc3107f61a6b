// The two-choice pairs of the status filter word: the bits each value sets,
// and the unmanaged-alarm filter that excludes the active and
// acknowledgement filters.
#include "trends/status/status_filter.h"

#include <gtest/gtest.h>

namespace {

uint16_t Bit(int n) { return uint16_t(1u << n); }

TEST(StatusFilter, PairsSetTheirBits) {
  struct Case {
    int pair;
    int32_t value;
    uint16_t expected;
  } cases[] = {
      {0, 1, Bit(2)},  {0, 2, Bit(1)},  {1, 1, Bit(4)},   {1, 2, Bit(3)},  {2, 1, Bit(6)},
      {2, 2, Bit(5)},  {3, 1, Bit(8)},  {3, 2, Bit(7)},   {4, 1, Bit(10)}, {4, 2, Bit(9)},
      {5, 1, Bit(12)}, {5, 2, Bit(11)}, {6, 1, Bit(14)},  {6, 2, Bit(13)}, {0, 0, 0},
      {0, 3, 0},       {6, -1, 0},      {7, 1, 0},  // no such pair
  };
  for (const Case& c : cases)
    EXPECT_EQ(GRSApplyPair(0, c.pair, c.value), c.expected) << c.pair << "=" << c.value;
}

TEST(StatusFilter, ANewValueReplacesThePairsOldOne) {
  uint16_t word = GRSApplyPair(0, 0, 1);
  word = GRSApplyPair(word, 0, 2);
  EXPECT_EQ(word, Bit(1));
  EXPECT_EQ(GRSApplyPair(word, 0, 0), 0);
}

TEST(StatusFilter, UnmanagedAlarmExcludesActiveAndAcknowledgement) {
  uint16_t word = GRSApplyPair(0, kGRSPairActive, 1);
  word = GRSApplyPair(word, kGRSPairAck, 2);
  ASSERT_EQ(word, Bit(12) | Bit(13));
  word = GRSApplyPair(word, kGRSPairAlarm, 2);
  EXPECT_EQ(word, Bit(9)) << "unmanaged drops the active and acknowledgement filters";
  // A later active (or acknowledgement) filter drops the unmanaged one.
  EXPECT_EQ(GRSApplyPair(word, kGRSPairActive, 2), Bit(11));
  EXPECT_EQ(GRSApplyPair(word, kGRSPairAck, 0), 0);
  // A managed alarm keeps them.
  word = GRSApplyPair(Bit(12), kGRSPairAlarm, 1);
  EXPECT_EQ(word, Bit(10) | Bit(12));
}

}  // namespace
