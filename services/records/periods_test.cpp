#include "services/records/periods.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"

namespace {

TEST(Periods, IndexTable) {
  EXPECT_EQ(PeriodIndexToSeconds(0), 0);
  EXPECT_EQ(PeriodIndexToSeconds(7), 60);
  EXPECT_EQ(PeriodIndexToSeconds(11), 900);
  EXPECT_EQ(PeriodIndexToSeconds(21), 604800);
  EXPECT_EQ(PeriodIndexToSeconds(22), 0);
  EXPECT_EQ(PeriodText(0), "---");
  EXPECT_EQ(PeriodText(1), "1 Seconde");
  EXPECT_EQ(PeriodText(6), "30 Secondes");
  EXPECT_EQ(PeriodText(11), "15 Minutes");
  EXPECT_EQ(PeriodText(13), "1 Heure");
  EXPECT_EQ(PeriodText(20), "2 Jours");
  EXPECT_EQ(PeriodText(21), "1 Semaine");
  EXPECT_EQ(PeriodText(22), "---");
  EXPECT_EQ(PeriodIndexClamp(-4), 0);
  EXPECT_EQ(PeriodIndexClamp(40), 21);
}

TEST(Periods, TextInTheCurrentLanguage) {
  SetLanguage(kLangEnglish);
  EXPECT_EQ(PeriodText(1), "1 Second");
  EXPECT_EQ(PeriodText(11), "15 Minutes");
  EXPECT_EQ(PeriodText(20), "2 Days");
  SetLanguage(kLangGerman);
  EXPECT_EQ(PeriodText(6), "30 Sekunden");
  EXPECT_EQ(PeriodText(13), "1 Stunde");
  EXPECT_EQ(PeriodText(21), "1 Woche");
  SetLanguage(kLangFrench);
}

class PeriodClock : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetSource(&clock);
    KernelClock().SetZoneHours(1);
    KernelClock().SetSummerTime(true);
    ClockInit();
  }
  void TearDown() override {
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
    KernelClock().SetSource(nullptr);
  }
  // The local times (format 2) of the period starts PeriodTick reports
  // while the clock walks from..to UTC in steps of a minute.
  std::vector<std::string> Starts(int index, int32_t from, int32_t to, int32_t offset = 0,
                                  bool utc = false) {
    TPeriodState state;
    state.Offset = offset;
    state.AlignUTC = utc;
    std::vector<std::string> out;
    clock.SetUTC(from);
    ClockTick();
    PeriodTick(index, state);  // the first evaluation starts a period
    for (int32_t t = from + 60; t <= to; t += 60) {
      clock.SetUTC(t);
      ClockTick();
      if (PeriodTick(index, state)) {
        EXPECT_EQ(state.Start, t) << FormatSecs(t, 2);  // reported when it begins
        out.push_back(FormatSecs(UTCToLocal(state.Start), 2));
      }
    }
    return out;
  }
  TManualClockSource clock;
};

TEST_F(PeriodClock, QuarterHoursOfLocalTimeAndTheOffset) {
  const int32_t from = EncodeSecs(2026, 1, 10, 9, 50, 0);  // UTC
  EXPECT_EQ(Starts(11, from, from + 45 * 60),
            (std::vector<std::string>{"10/01/2026 11:00:00", "10/01/2026 11:15:00",
                                      "10/01/2026 11:30:00"}));
  EXPECT_EQ(Starts(11, from, from + 45 * 60, 300),
            (std::vector<std::string>{"10/01/2026 11:05:00", "10/01/2026 11:20:00",
                                      "10/01/2026 11:35:00"}));
}

TEST_F(PeriodClock, DaysFollowLocalMidnightAcrossSummerTime) {
  // The last Sunday of March 2026 is the 29th: local midnights are 23:00
  // UTC before it and 22:00 UTC after.
  const int32_t from = EncodeSecs(2026, 3, 27, 12, 0, 0);
  EXPECT_EQ(Starts(19, from, from + 4 * 86400),
            (std::vector<std::string>{"28/03/2026 00:00:00", "29/03/2026 00:00:00",
                                      "30/03/2026 00:00:00", "31/03/2026 00:00:00"}));
  // In October the hour comes back: still one record per local day.
  const int32_t autumn = EncodeSecs(2026, 10, 23, 12, 0, 0);
  EXPECT_EQ(Starts(19, autumn, autumn + 4 * 86400),
            (std::vector<std::string>{"24/10/2026 00:00:00", "25/10/2026 00:00:00",
                                      "26/10/2026 00:00:00", "27/10/2026 00:00:00"}));
  // Aligned on UTC, the grid ignores the zone.
  EXPECT_EQ(Starts(19, from, from + 2 * 86400, 0, true),
            (std::vector<std::string>{"28/03/2026 01:00:00", "29/03/2026 01:00:00"}));
}

TEST_F(PeriodClock, HourlyPeriodsAcrossTheSpringChange) {
  // Local 01:00 then 03:00: the hour that does not exist has no record.
  const int32_t from = EncodeSecs(2026, 3, 28, 23, 30, 0);  // 00:30 local
  EXPECT_EQ(Starts(13, from, from + 3 * 3600),
            (std::vector<std::string>{"29/03/2026 01:00:00", "29/03/2026 03:00:00",
                                      "29/03/2026 04:00:00"}));
}

}  // namespace
