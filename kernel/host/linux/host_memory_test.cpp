/*
 * Checks the meminfo parser on fixed texts, then asks the running host and tests only relations
 * that hold on different machines.
 */
#include "kernel/host/host_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(HostMemory, MemInfoTextGivesTheFigures) {
  const char* text =
      "MemTotal:        1000 kB\n"
      "MemFree:          100 kB\n"
      "MemAvailable:     250 kB\n"
      "Buffers: nonsense\n"
      "SwapTotal:        400 kB\n"
      "SwapFree:         300 kB\n"
      "CommitLimit:      900 kB\n"
      "Committed_AS:     950 kB\n";
  THostMemoryStatus s;
  ASSERT_TRUE(ParseMemInfo(text, s));
  EXPECT_EQ(s.TotalPhys, 1000u * 1024);
  EXPECT_EQ(s.AvailPhys, 250u * 1024);
  // MemAvailable counts here, not MemFree: (1000 - 250) * 100 / 1000 = 75, where MemFree would
  // give 90.
  EXPECT_EQ(s.MemoryLoad, 75u);
  EXPECT_EQ(s.TotalSwap, 400u * 1024);
  EXPECT_EQ(s.AvailSwap, 300u * 1024);
  EXPECT_EQ(s.CommitLimit, 900u * 1024);
  EXPECT_EQ(s.CommitAvail, 0u) << "over-committed: nothing left, not a wrapped number";
}

TEST(HostMemory, OldKernelsWithoutMemAvailableAndBadTexts) {
  THostMemoryStatus s;
  // The total comes after the free figure and has no newline behind it; both must still be read.
  ASSERT_TRUE(ParseMemInfo("MemFree: 10 kB\nMemTotal: 40 kB", s));
  EXPECT_EQ(s.AvailPhys, 10u * 1024);
  EXPECT_FALSE(ParseMemInfo("", s));
  // No colon, no name or number, and no digits: none of the three lines yields a total.
  EXPECT_FALSE(ParseMemInfo("MemTotal 12 kB\n:::\nMemTotal:\n", s));
}

TEST(HostMemory, TheHostAnswers) {
  THostMemoryStatus s;
  THostError error;
  ASSERT_TRUE(HostMemoryStatus(s, &error)) << error.Text();
  EXPECT_GT(s.TotalPhys, 0u);
  EXPECT_LE(s.AvailPhys, s.TotalPhys);
  EXPECT_LE(s.MemoryLoad, 100u);
  const THostHeapStatus h = HostHeapStatus();
  EXPECT_GE(h.Allocated, h.Mapped);
}

}  // namespace
