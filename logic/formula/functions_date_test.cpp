// Date and time functions on the manual clock (2023-01-01 00:00:00 UTC,
// zone 0, no summer time).
#include <gtest/gtest.h>

#include "kernel/lib/clock.h"
#include "logic/formula/formula_test_fixture.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::TCase;

class DateFunctionsTest : public FormulaFixture {};

TEST_F(DateFunctionsTest, FieldsAndTexts) {
  const TCase cases[] = {
      {"Year(0)", "n:0"},
      {"Month(0)", "n:1"},
      {"DayOfWeek(0)", "n:6"},
      {"Year", "n:0"},
      {"Day(0 - 100)", "n:1"},
      {"Year(Clock)", "n:23"},
      {"DateTime(VumoTimeOfDateTime('31/12/2059 23:59:59'))", "t:31/12/2059 23:59:59"},
      {"VumoTimeOfDateTime('31/12/2059 23:59:59') = #Futur", "True"},
      {"Date(#Paste)", "t:01/01/2000"},
      {"Date(#Paste; #False)", "t:01/01/00"},
      {"MonthDayCount(VumoTimeOfDate('10/02/2024'))", "n:29"},
      {"MonthDayCount(VumoTimeOfDate('10/02/2023'))", "n:28"},
      {"VumoTimeToYMDHMS(VumoTimeOfYMDHMS('20240229173005'))", "t:20240229173005"},
      {"Hour(VumoTimeOfTime('17:30:05'))", "n:17"},
      {"Minute(VumoTimeOfTime('17:30:05'))", "n:30"},
      {"Second(VumoTimeOfTime('17:30:05'))", "n:5"},
      {"Time(VumoTimeOfTime('17:30:05'))", "t:17:30:05"},
      {"DayOfYear(VumoTimeOfDate('31/12/2024'))", "n:366"},
      {"WeekOfYear(VumoTimeOfDate('01/01/2021'))", "n:53"},  // ISO: a Friday
      {"WeekOfYear(VumoTimeOfDate('04/01/2021'))", "n:1"},
      {"DayOfWeek(VumoTimeOfDate('04/01/2021'))", "n:1"},
      {"VumoTimeOfDate('not a date')", "n:0"},
      {"Clock", "n:725846400"},
      {"ClockGMT", "n:725846400"},
      {"GMTToLocal(100)", "n:100"},
      {"LocalToGMT(100)", "n:100"},
      {"GMTToLocal", "error 1"},
      {"LocalToGMT", "error 1"},
  };
  ExpectCases(cases);
}

TEST_F(DateFunctionsTest, ZoneAndClockSet) {
  KernelClock().SetZoneHours(1);
  const TCase cases[] = {
      {"GMTToLocal(86400)", "n:90000"},
      {"LocalToGMT(90000)", "n:86400"},
      {"GMTToLocal(600)", "n:600"},  // under a day: a duration, not a date
      {"Clock - ClockGMT", "n:3600"},
      // The clock is the host's: the station does not move it, and says so.
      {"ClockSet(0)", "False"},
      {"ClockSet", "False"},
      {"ClockGMTSet(Clock)", "False"},
  };
  ExpectCases(cases);
  KernelClock().SetZoneHours(0);
  // Outside the formula contexts that may act, the setters are unknown.
  EXPECT_EQ(EvalFindFunction("ClockSet", kCtxSetCell), 0);
  EXPECT_EQ(EvalFindFunction("ClockSet", kCtxSetFormula), 127);
}

}  // namespace
