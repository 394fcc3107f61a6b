#include "energy/balances/balance_period.h"

#include <gtest/gtest.h>

#include "energy/balances/balance_test_time.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"

namespace {

TEST(BilanPeriod, TableNamesAndRowsFollowTheShiftedTime) {
  TBilanStart start;  // 08:00, Monday, 1st, January
  struct Case {
    int kind;
    int32_t now;
    const char* name;
    int row;
  } cases[] = {
      // The day that begins at 08:00 is named by its date; 07:00 the next
      // morning is its row 23.
      {kBilanDay, T(2023, 9, 14, 8), "D20230914~txt", 0},
      {kBilanDay, T(2023, 9, 15, 7), "D20230914~txt", 23},
      {kBilanDay, T(2023, 9, 15, 8), "D20230915~txt", 0},
      // Weeks carry the ISO year across New Year.
      {kBilanWeek, T(2024, 12, 30, 8), "W202501~txt", 1},
      {kBilanWeek, T(2025, 1, 5, 9), "W202501~txt", 7},
      {kBilanWeek, T(2021, 1, 1, 9), "W202053~txt", 5},
      {kBilanWeek, T(2027, 1, 2, 9), "W202653~txt", 6},
      {kBilanMonth, T(2024, 2, 29, 9), "M202402~txt", 29},
      {kBilanYearDay, T(2024, 12, 31, 9), "YD2024~txt", 366},
      {kBilanYearMonth, T(2025, 2, 3, 9), "YM2025~txt", 2},
  };
  for (const auto& c : cases) {
    TBilanSlot slot = BilanSlotOf(c.kind, c.now, start);
    EXPECT_EQ(slot.name, c.name) << FormatSecs(c.now, 2);
    EXPECT_EQ(slot.row, c.row) << FormatSecs(c.now, 2);
  }
}

TEST(BilanPeriod, ShiftedStartsMapTheBalanceYearAndMonthOntoTheCalendar) {
  TBilanStart start;
  start.hour = 6;
  start.day = 15;
  start.month = 9;
  // 14/09/2024 lies before the year start (15/09): the last day of the
  // balance year 2023, which runs over 29 February 2024.
  TBilanSlot slot = BilanSlotOf(kBilanYearDay, T(2024, 9, 14, 7), start);
  EXPECT_EQ(slot.name, "YD2023~txt");
  EXPECT_EQ(slot.row, 366);
  slot = BilanSlotOf(kBilanYearDay, T(2024, 9, 15, 7), start);
  EXPECT_EQ(slot.name, "YD2024~txt");
  EXPECT_EQ(slot.row, 1);
  EXPECT_EQ(FormatSecs(BilanTableStartOf(kBilanYearDay, T(2024, 9, 15, 7), slot.shifted, start).start, 2),
            "15/09/2024 06:00:00");
  // Year by month: September is month 1 of the balance year, August 12.
  slot = BilanSlotOf(kBilanYearMonth, T(2025, 8, 31, 7), start);
  EXPECT_EQ(slot.name, "YM2024~txt");
  EXPECT_EQ(slot.row, 12);
  int32_t s = 0;
  // A month day past the end of the shifted month keeps to that month.
  s = BilanShiftedTime(kBilanYearMonth, T(2025, 10, 31, 7), start);
  EXPECT_EQ(BilanRowIndex(kBilanYearMonth, s), 2);
  TBilanTableStart ts = BilanTableStartOf(kBilanYearMonth, T(2024, 9, 15, 7), s, start);
  EXPECT_EQ(FormatSecs(ts.start, 2), "15/09/2025 06:00:00");
}

TEST(BilanPeriod, ConditionsHoldOncePerHourDayOrMonthFromTheStartHour) {
  TBilanStart start;  // 08:00
  struct Case {
    int kind;
    int32_t last, now;
    bool due;
  } cases[] = {
      {kBilanDay, T(2023, 9, 14, 8, 0), T(2023, 9, 14, 8, 59), false},
      {kBilanDay, T(2023, 9, 14, 8, 59), T(2023, 9, 14, 9, 0), true},
      {kBilanDay, T(2023, 9, 14, 23, 59), T(2023, 9, 15, 0, 0), true},
      // The hour repeated when summer time ends writes no second row.
      {kBilanDay, T(2023, 10, 29, 2, 59), T(2023, 10, 29, 2, 0), false},
      // The same day number, week or month in another month or year.
      {kBilanDay, T(2023, 9, 14, 10), T(2023, 10, 14, 10), true},
      {kBilanDay, T(2000, 1, 1, 0), T(2024, 1, 1, 0), true},
      {kBilanMonth, T(2023, 9, 20, 8), T(2024, 9, 5, 8), true},
      {kBilanWeek, T(2023, 9, 14, 8), T(2024, 9, 12, 8), true},
      {kBilanWeek, T(2023, 9, 14, 8), T(2023, 9, 15, 7, 59), false},
      {kBilanWeek, T(2023, 9, 14, 8), T(2023, 9, 15, 8, 0), true},
      {kBilanWeek, T(2023, 9, 17, 8), T(2023, 9, 18, 8, 0), true},  // Sunday to Monday
      {kBilanMonth, T(2023, 9, 30, 8), T(2023, 10, 1, 8), true},
      {kBilanYearDay, T(2023, 12, 31, 8), T(2024, 1, 1, 8), true},
      {kBilanYearMonth, T(2023, 9, 1, 8), T(2023, 9, 30, 8), false},
      {kBilanYearMonth, T(2023, 9, 1, 8), T(2023, 10, 1, 7), false},
      {kBilanYearMonth, T(2023, 9, 1, 8), T(2023, 10, 1, 8), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BilanPeriodDue(c.kind, c.last, c.now, start), c.due)
        << c.kind << " " << FormatSecs(c.last, 2) << " -> " << FormatSecs(c.now, 2);
}

// A change of the start settings moves the last time back so that the
// period falls due again: computed in seconds, the first of a month and
// January give the day and month before, never a day or month 0.
TEST(BilanPeriod, SettingsChangeGivesAValidLastTimeOnFirstDaysAndInJanuary) {
  struct Case {
    int kind;
    int hour, day, month;
    int32_t last, now;
    const char* expected;
  } cases[] = {
      {kBilanDay, 8, 1, 1, T(2024, 3, 1, 10, 30), T(2024, 3, 1, 10, 30), "01/03/2024 07:30:00"},
      {kBilanDay, 0, 1, 1, T(2024, 3, 1, 10, 30), T(2024, 3, 1, 10, 30), "29/02/2024 10:30:00"},
      {kBilanDay, 0, 1, 1, T(2024, 1, 1, 10, 30), T(2024, 1, 1, 10, 30), "31/12/2023 10:30:00"},
      {kBilanMonth, 8, 1, 1, T(2024, 3, 1, 9), T(2024, 3, 1, 9), "29/02/2024 09:00:00"},
      {kBilanMonth, 8, 1, 1, T(2024, 1, 1, 9), T(2024, 1, 1, 9), "31/12/2023 09:00:00"},
      {kBilanMonth, 8, 10, 1, T(2024, 1, 12, 9), T(2024, 1, 12, 9), "09/01/2024 09:00:00"},
      {kBilanYearMonth, 8, 1, 1, T(2024, 1, 20, 9), T(2024, 1, 20, 9), "20/12/2023 09:00:00"},
      {kBilanYearMonth, 8, 1, 3, T(2024, 5, 31, 9), T(2024, 5, 31, 9), "29/02/2024 09:00:00"},
      {kBilanYearDay, 8, 1, 1, T(2024, 5, 1, 9), T(2024, 5, 1, 9), "31/12/2023 00:00:00"},
      {kBilanWeek, 8, 1, 1, T(2024, 5, 1, 9), T(2024, 5, 1, 9), "28/04/2024 09:00:00"},
  };
  for (const auto& c : cases) {
    TBilanStart start;
    start.hour = c.hour;
    start.day = c.day;
    start.month = c.month;
    int32_t lt = BilanLastTimeAfterSettings(c.kind, c.last, c.now, start);
    EXPECT_EQ(FormatSecs(lt, 2), c.expected) << c.kind << " " << FormatSecs(c.last, 2);
    TDateRec d = SecsToDateRec(lt);
    EXPECT_GE(d.day, 1);
    EXPECT_GE(d.month, 1);
  }
}

TEST(BilanPeriod, ASettingsChangeNamesTodaysTablesForDeletion) {
  struct Case {
    int kind;
    int32_t now;
    const char* name;
  } cases[] = {
      {kBilanDay, T(2024, 3, 1, 10), "D20240301~txt"},
      // Monday 30/12/2024 lies in ISO week 1 of 2025: its table, never the
      // closed W202401 of the year before.
      {kBilanWeek, T(2024, 12, 30, 10), "W202501~txt"},
      {kBilanWeek, T(2021, 1, 2, 10), "W202053~txt"},
      {kBilanMonth, T(2024, 3, 1, 10), "M202403~txt"},
      {kBilanYearDay, T(2024, 3, 1, 10), "YD2024~txt"},
      {kBilanYearMonth, T(2024, 3, 1, 10), "YM2024~txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(BilanTableNameForNow(c.kind, c.now), c.name);
}

TEST(BilanPeriod, PeriodTextsAndCaptions) {
  SetLanguage(1);
  EXPECT_EQ(BilanPeriodCaption(kBilanDay, T(2023, 9, 14, 8)), "Daily Summary : 14/09/2023");
  EXPECT_EQ(BilanPeriodText(kBilanWeek, T(2024, 12, 30, 8)), "Week 1");
  EXPECT_EQ(BilanPeriodText(kBilanMonth, T(2024, 2, 1, 8)), std::string(MonthName(2)) + " 2024");
  EXPECT_EQ(BilanPeriodCaption(kBilanYearMonth, T(2024, 9, 1)), "Monthly annual summary : 2024");
  EXPECT_EQ(BilanPeriodCaption(7, T(2024, 9, 1)), "");
  SetLanguage(0);
  EXPECT_EQ(BilanPeriodCaption(kBilanDay, T(2023, 9, 14, 8)), "Bilan journalier : 14/09/2023");
}

}  // namespace
