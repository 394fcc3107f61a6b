// The instruction timeline: intervals laid over each other, the final pass,
// the setpoint starts of the rules, and recurrences bounded by the 7-day
// horizon whatever their count or interval.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "schedules/setpoints/setpoint_test_times.h"
#include "schedules/setpoints/setpoint_timeline.h"

namespace {

using setpoint_test::kH;

std::string Show(const TInstructionTimeline& t) {
  std::string out;
  for (const TInstruction& i : t.Items())
    out += std::to_string(i.Time / kH) + ":" + std::to_string(i.Index) + " ";
  return out;
}

TEST(SetPointTimeline, IntervalsAreLaidOverEachOther) {
  TInstructionTimeline t;
  // Into an empty timeline: holds until the next instruction.
  t.Insert(10 * kH, 12 * kH, 1, 1.0, 0);
  EXPECT_EQ(Show(t), "10:1 ");
  // Inside it: the old setpoint resumes at the new one's end (the tail).
  t.Insert(14 * kH, 16 * kH, 2, 2.0, 0);
  EXPECT_EQ(Show(t), "10:1 14:2 16:1 ");
  // Over an instruction: it resumes later, or goes when it lies inside.
  t.Insert(13 * kH, 15 * kH, 3, 3.0, 0);
  EXPECT_EQ(Show(t), "10:1 13:3 15:2 16:1 ");
  t.Insert(12 * kH, 17 * kH, 4, 4.0, 0);
  EXPECT_EQ(Show(t), "10:1 12:4 17:1 ");
  // The same setpoint as the one before: nothing new.
  t.Insert(11 * kH, 11 * kH + 60, 1, 1.0, 0);
  EXPECT_EQ(Show(t), "10:1 12:4 17:1 ");
  // A start in the past starts now.
  TInstructionTimeline late;
  late.Insert(1 * kH, 5 * kH, 2, 2.0, 3 * kH);
  EXPECT_EQ(late.Items()[0].Time, 3 * kH);
  EXPECT_EQ(t.InForce(9 * kH), -1);
  EXPECT_EQ(t.InForce(12 * kH), 1);
  EXPECT_EQ(t.NextAfter(12 * kH), 2);
  EXPECT_EQ(t.NextAfter(20 * kH), -1);
  EXPECT_EQ(t.NextAfter(0), 0);
}

TEST(SetPointTimeline, TheFinalPassMergesNeighbours) {
  TInstructionTimeline t;
  t.Insert(10 * kH, kNoEnd, 1, 1.0, 0);
  t.Insert(20 * kH, kNoEnd, 2, 2.0, 0);
  t.Insert(30 * kH, kNoEnd, 3, 3.0, 0);
  t.MergeNeighbours();
  EXPECT_EQ(Show(t), "10:1 20:2 30:3 ");
}

TEST(SetPointTimeline, CalendarSteps) {
  const int32_t jan31 = EncodeSecs(2024, 1, 31, 8, 30, 0);
  EXPECT_EQ(AddMonthsKeepTime(jan31, 1), EncodeSecs(2024, 2, 29, 8, 30, 0));
  EXPECT_EQ(AddMonthsKeepTime(jan31, 12), EncodeSecs(2025, 1, 31, 8, 30, 0));
  EXPECT_EQ(AddDays(jan31, 1), EncodeSecs(2024, 2, 1, 8, 30, 0));
}

class RuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetZoneHours(1);
    KernelClock().SetSummerTime(false);
  }
  void TearDown() override { KernelClock().SetZoneHours(0); }
};

TEST_F(RuleTest, StartsFollowTheRulesAnchor) {
  // Wednesday 16 December 2026 10:00 local (09:00 UTC).
  const int32_t start = EncodeSecs(2026, 12, 16, 9, 0, 0);
  EXPECT_EQ(SetPointStart(start, 60, nullptr), EncodeSecs(2026, 12, 16, 10, 1, 0));
  TRecurrenceRule weekly{kRecWeekly, 1, 3, 0, 0, 0};
  // Anchored on the Monday of the week.
  EXPECT_EQ(SetPointStart(start, 8 * kH, &weekly), EncodeSecs(2026, 12, 14, 8, 0, 0));
  TRecurrenceRule monthly{kRecMonthly, 1, 0, 0, 0, 5};
  EXPECT_EQ(SetPointStart(start, 0, &monthly), EncodeSecs(2027, 1, 5, 0, 0, 0));
  TRecurrenceRule yearly{kRecYearly, 1, 0, 0, 3, 1};
  EXPECT_EQ(SetPointStart(start, 0, &yearly), EncodeSecs(2027, 3, 1, 0, 0, 0));
  TRecurrenceRule daily{kRecDaily, 1, 0, 0, 0, 0};
  EXPECT_EQ(SetPointStart(start, 6 * kH, &daily), EncodeSecs(2026, 12, 16, 6, 0, 0));
}

// How many occurrences a rule yields from a base at now.
int Count(const TRecurrenceRule& rule, int32_t now, int32_t period_end = 0) {
  TOccurrences o(rule, now, kH, period_end, now);
  int32_t s = 0;
  int32_t e = 0;
  int n = 0;
  while (o.Next(s, e)) ++n;
  return n;
}

TEST_F(RuleTest, EveryExpansionStopsAtTheHorizon) {
  const int32_t now = EncodeSecs(2026, 12, 16, 8, 0, 0);
  struct TCase {
    const char* what;
    TRecurrenceRule rule;
    int expected;
  };
  const TCase kCases[] = {
      {"weekly, 3 occurrences", {kRecWeekly, 1, 3, 0, 0, 0}, 2},
      {"daily, unlimited", {kRecDaily, 1, 0, 0, 0, 0}, 8},
      {"daily, every 2 days", {kRecDaily, 2, 0, 0, 0, 0}, 4},
      {"daily, 3 occurrences", {kRecDaily, 1, 3, 0, 0, 0}, 3},
      // An interval of 0 would never move on: one occurrence.
      {"daily, interval 0, unlimited", {kRecDaily, 0, 0, 0, 0, 0}, 1},
      {"monthly", {kRecMonthly, 1, 0, 0, 0, 0}, 1},
      {"no rule", {kRecNone, 1, 0, 0, 0, 0}, 0},
      {"unknown rule", {9, 1, 0, 0, 0, 0}, 0},
  };
  for (const TCase& c : kCases) EXPECT_EQ(Count(c.rule, now), c.expected) << c.what;
  // The period's end stops it too.
  EXPECT_EQ(Count({kRecDaily, 1, 0, 0, 0, 0}, now, now + 2 * kSecsPerDay), 2);
}

TEST_F(RuleTest, ExpandedOccurrencesAreClippedToThePeriod) {
  const int32_t now = EncodeSecs(2026, 12, 16, 0, 0, 0);
  TInstructionTimeline t;
  // The default setpoint 1 underneath, without end.
  t.Insert(now, kNoEnd, 1, 17.0, now);
  TRecurrenceRule daily{kRecDaily, 1, 0, 0, 0, 0};
  // 08:00 to 10:00 every day, in a period from the 17th to the 19th 09:00.
  TOccurrences o(daily, now + 8 * kH, 2 * kH, 0, now);
  t.Expand(o, now + kSecsPerDay, now + 3 * kSecsPerDay + 9 * kH, 2, 21.0, now);
  t.MergeNeighbours();
  const int32_t d = kSecsPerDay / kH;
  // 17th, 18th 08:00-10:00; the 19th ends with the period at 09:00.
  EXPECT_EQ(Show(t), std::to_string(now / kH) + ":1 " + std::to_string(now / kH + d + 8) + ":2 " +
                         std::to_string(now / kH + d + 10) + ":1 " +
                         std::to_string(now / kH + 2 * d + 8) + ":2 " +
                         std::to_string(now / kH + 2 * d + 10) + ":1 " +
                         std::to_string(now / kH + 3 * d + 8) + ":2 " +
                         std::to_string(now / kH + 3 * d + 9) + ":1 ");
}

}  // namespace
