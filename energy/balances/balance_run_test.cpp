#include "energy/balances/balance.h"

#include <gtest/gtest.h>

#include <map>

#include "energy/balances/balance_test_time.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"

namespace {

struct TEvent {
  std::string text;
  bool diffusion;
  std::string file;
  std::string body;
};

class TFakeJournal : public TBilanJournal {
 public:
  bool WriteEvent(std::string_view text, bool diffusion) override {
    if (!running) return false;
    events.push_back({std::string(text), diffusion, {}, {}});
    return true;
  }
  void AttachFile(std::string_view name, std::string_view bytes) override {
    events.back().file = name;
    events.back().body = bytes;
  }
  bool running = true;
  std::vector<TEvent> events;
};

// A balance stepped once a minute on a clock one hour east of UTC with
// summer time, its four inputs reading a meter that counts one a minute.
struct TRun {
  TBilan bilan;
  TFakeJournal journal;
  TKernelClock clock;
  int32_t utc;
  double meter = 0;

  explicit TRun(int32_t startUtc) : utc(startUtc) {
    SetLanguage(1);
    clock.SetZoneHours(1);
    clock.SetSummerTime(true);
    bilan.SetCaption("Boiler");
    bilan.SetJournal(&journal);
    bilan.SetLocalNow(Local());
    for (int c = 1; c <= 4; ++c) bilan.SetColumnKind(c, 85 + c);
  }
  ~TRun() { SetLanguage(0); }
  int32_t Local() const { return clock.UTCToLocal(utc); }
  void Minute() {
    for (int c = 1; c <= 4; ++c) bilan.Column(c)->SetValue(meter);
    bilan.Cycle(3600, Local());
    utc += 60;
    meter += 1;
  }
  void Minutes(int n) {
    for (int i = 0; i < n; ++i) Minute();
  }
  const TBilanTable* Table(int kind, std::string_view name) {
    return bilan.Archive(kind).Find(name);
  }
};

TEST(BilanRun, FourHundredDaysCloseEveryPeriodWithTheRightNamesAndRows) {
  // 01/01/2024 00:00 local (23:00 UTC the day before).
  TRun run(T(2023, 12, 31, 23));
  run.bilan.SetStartHour(0);
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    run.bilan.SetPeriodEnabled(k, true);
    run.bilan.SetMaxTables(k, 1000);
  }
  run.bilan.SetEvent(kBilanDay, 1);
  run.bilan.SetJoin(kBilanDay, kBilanJoinText);
  run.meter = 1;  // every written row reads more than 0
  run.Minutes(400 * 1440);

  auto& days = run.bilan.Archive(kBilanDay).tables;
  ASSERT_EQ(days.size(), 400u);
  EXPECT_EQ(days.front()->Name(), "D20240101~txt");
  EXPECT_EQ(days.back()->Name(), "D20250203~txt");
  // No lost and no doubled consumption: the changes since the previous row
  // add up to the last reading, through both clock changes.
  double relative = 0, lastReading = 0;
  int rows = 0;
  for (auto& t : days) {
    for (int r = 0; r <= t->LastRow(); ++r) {
      relative += t->At(r, 2);
      if (t->At(r, 1) != 0) {
        ++rows;
        lastReading = t->At(r, 1);
        // Since the table start: the reading less the reading at row 0.
        EXPECT_EQ(t->At(r, 3), t->At(r, 1) - t->At(0, 1)) << t->Name() << " " << r;
      }
    }
  }
  EXPECT_EQ(relative, lastReading);
  EXPECT_EQ(rows, 400 * 24 - 1);  // the hour skipped in March
  // Summer time begins: no row 2, row 3 holds the hour since row 1.
  const TBilanTable* spring = run.Table(kBilanDay, "D20240331~txt");
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->At(2, 1), 0);
  EXPECT_EQ(spring->At(3, 2), 60);
  // Summer time ends: the repeated hour writes no second row, row 3 holds
  // both hours since row 2.
  const TBilanTable* autumn = run.Table(kBilanDay, "D20241027~txt");
  ASSERT_NE(autumn, nullptr);
  EXPECT_EQ(autumn->At(2, 2), 60);
  EXPECT_EQ(autumn->At(3, 2), 120);
  EXPECT_EQ(autumn->LastRow(), 23);
  // The minute average of a row: the 60 samples since the previous row.
  const TBilanTable* mid = run.Table(kBilanDay, "D20240615~txt");
  EXPECT_EQ(mid->At(10, 4), mid->At(10, 1) - 29.5);

  // Weeks: ISO names across both New Years, Monday 30/12/2024 starts W202501.
  std::map<std::string, const TBilanTable*> weeks;
  for (auto& t : run.bilan.Archive(kBilanWeek).tables) weeks[t->Name()] = t.get();
  ASSERT_TRUE(weeks.count("W202501~txt"));
  EXPECT_EQ(FormatSecs(weeks["W202501~txt"]->Start(), 2), "30/12/2024 00:00:00");
  EXPECT_TRUE(weeks.count("W202452~txt"));
  EXPECT_FALSE(weeks.count("W202401~txt") && weeks.count("W202453~txt"));
  EXPECT_EQ(weeks.size(), 58u);
  for (auto& [name, t] : weeks) EXPECT_EQ(DayOfWeek(t->Start()), 1) << name;

  // Months, years by day and by month.
  auto& months = run.bilan.Archive(kBilanMonth).tables;
  ASSERT_EQ(months.size(), 14u);
  EXPECT_EQ(run.Table(kBilanMonth, "M202402~txt")->LastRow(), 29);
  EXPECT_EQ(run.Table(kBilanYearDay, "YD2024~txt")->LastRow(), 366);
  EXPECT_EQ(run.Table(kBilanYearDay, "YD2025~txt")->LastRow(), 34);
  EXPECT_EQ(run.Table(kBilanYearMonth, "YM2024~txt")->LastRow(), 12);
  EXPECT_EQ(run.Table(kBilanYearMonth, "YM2025~txt")->LastRow(), 2);
  EXPECT_EQ(run.bilan.Archive(kBilanYearDay).tables.size(), 2u);

  // Every day but the last closed with its table as text.
  ASSERT_EQ(run.journal.events.size(), 399u);
  const TEvent& first = run.journal.events.front();
  EXPECT_EQ(first.text, "Daily summary closing : 01/01/24 00:00");
  EXPECT_FALSE(first.diffusion);
  EXPECT_EQ(first.file, "Boiler_D20240101.txt");
  EXPECT_EQ(first.body, run.bilan.WriteText(*days.front(), false));
  EXPECT_EQ(first.body.substr(0, 56),
            "\tColumn 01\tColumn 02\tColumn 03\tColumn 04\r01/01/24 00:00\t");
}

TEST(BilanRun, DayStartingAtEightAndClosingWithCsv) {
  // 14/09/2023 07:00 local, summer time (05:00 UTC).
  TRun run(T(2023, 9, 14, 5));
  run.bilan.SetEvent(kBilanDay, 2);
  run.bilan.SetJoin(kBilanDay, kBilanJoinCsv);
  run.Minutes(60);  // 07:00 .. 07:59: the table of 13/09
  ASSERT_NE(run.Table(kBilanDay, "D20230913~txt"), nullptr);
  EXPECT_EQ(run.Table(kBilanDay, "D20230913~txt")->LastRow(), 23);
  run.Minutes(24 * 60);  // 08:00 to 07:59 the next day
  const TBilanTable* day = run.Table(kBilanDay, "D20230914~txt");
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(FormatSecs(day->Start(), 2), "14/09/2023 08:00:00");
  EXPECT_EQ(day->LastRow(), 23);
  EXPECT_EQ(day->At(0, 1), 60);      // written at 08:00
  EXPECT_EQ(day->At(23, 1), 60 + 23 * 60);  // written at 07:00 the next day
  ASSERT_EQ(run.journal.events.size(), 1u);
  run.Minute();  // 08:00 on the 15th closes the 14th
  ASSERT_EQ(run.journal.events.size(), 2u);
  const TEvent& e = run.journal.events.back();
  EXPECT_EQ(e.text, "Daily summary closing : 14/09/23 08:00");
  EXPECT_TRUE(e.diffusion);
  EXPECT_EQ(e.file, "Boiler_D20230914.csv");
  EXPECT_EQ(e.body.substr(0, 56),
            ";Column 01;Column 02;Column 03;Column 04\r14/09/23 08:00;");
  EXPECT_EQ(std::count(e.body.begin(), e.body.end(), '\r'), 25);
  // The value text names the current table of the period shown.
  EXPECT_EQ(run.bilan.LastCaption(kBilanDay), "Daily Summary : 15/09/2023");
  EXPECT_EQ(run.bilan.LastCaption(kBilanMonth), "");  // the month period is off
}

TEST(BilanRun, ClosingWithAnHtmlAttachmentAndWithoutAJournalEvent) {
  TRun run(T(2023, 9, 14, 6));  // 08:00 local
  run.bilan.SetEvent(kBilanDay, 1);
  run.bilan.SetJoin(kBilanDay, kBilanJoinHtml);
  run.Minutes(24 * 60 + 1);
  ASSERT_EQ(run.journal.events.size(), 1u);
  EXPECT_EQ(run.journal.events[0].file, "Boiler_D20230914.htm");
  EXPECT_EQ(run.journal.events[0].body.substr(0, 15), "<!DOCTYPE html>");
  EXPECT_NE(run.journal.events[0].body.find("<title>Boiler_D20230914.htm</title>"),
            std::string::npos);
  // An event not written (the resource is not running): no attachment.
  run.journal.running = false;
  run.Minutes(24 * 60);
  EXPECT_EQ(run.journal.events.size(), 1u);
  // Events above 2 act as none.
  run.journal.running = true;
  run.bilan.SetEvent(kBilanDay, 4);
  run.Minutes(24 * 60);
  EXPECT_EQ(run.journal.events.size(), 1u);
}

TEST(BilanRun, NothingDuringTheFirstFiveSecondsOfUptime) {
  TRun run(T(2023, 9, 14, 6));
  run.bilan.Column(4)->SetValue(5);
  run.bilan.Cycle(5, run.Local());
  EXPECT_TRUE(run.bilan.Archive(kBilanDay).tables.empty());
  run.bilan.Cycle(6, run.Local());
  ASSERT_EQ(run.bilan.Archive(kBilanDay).tables.size(), 1u);
  // The minute tick of that pass gave the average its one sample.
  EXPECT_EQ(run.bilan.Archive(kBilanDay).tables[0]->At(0, 4), 5);
}

TEST(BilanRun, SettingsChangesRestartTodaysTablesWithoutClosing) {
  TRun run(T(2023, 9, 14, 6));  // 08:00 local
  run.bilan.SetEvent(kBilanDay, 1);
  run.Minutes(3 * 60);  // to 10:59
  ASSERT_NE(run.Table(kBilanDay, "D20230914~txt"), nullptr);
  run.bilan.SetStartHour(6);
  EXPECT_EQ(run.Table(kBilanDay, "D20230914~txt"), nullptr);
  EXPECT_EQ(run.bilan.Period(kBilanDay).currentName, "");
  run.Minute();  // 11:00: due at once, after the new start hour
  const TBilanTable* t = run.Table(kBilanDay, "D20230914~txt");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatSecs(t->Start(), 2), "14/09/2023 06:00:00");
  EXPECT_EQ(t->LastRow(), 5);
  EXPECT_TRUE(run.journal.events.empty());
  // Switching a period off deletes its archive; on again gives an empty one.
  run.bilan.SetPeriodEnabled(kBilanWeek, false);
  EXPECT_FALSE(run.bilan.Archive(kBilanWeek).exists);
  run.bilan.SetPeriodEnabled(kBilanWeek, true);
  EXPECT_TRUE(run.bilan.Archive(kBilanWeek).exists);
  EXPECT_TRUE(run.bilan.Archive(kBilanWeek).tables.empty());
}

TEST(BilanRun, LoweringMaxTablesTrimsOneTablePerNewTable) {
  TRun run(T(2023, 9, 14, 6));
  run.Minutes(5 * 1440);  // the tables of the 14th to the 18th
  ASSERT_EQ(run.bilan.Archive(kBilanDay).tables.size(), 5u);
  run.bilan.SetMaxTables(kBilanDay, 2);
  run.Minutes(1440);
  EXPECT_EQ(run.bilan.Archive(kBilanDay).tables.size(), 5u);
  run.Minutes(1440);
  EXPECT_EQ(run.bilan.Archive(kBilanDay).tables.size(), 5u);
  EXPECT_EQ(run.bilan.Archive(kBilanDay).tables.front()->Name(), "D20230916~txt");
}

TEST(BilanRun, AStationStoppedForHoursWritesOnlyTheRowOfTheHourItComesBackIn) {
  TRun run(T(2023, 9, 14, 6));  // 08:00 local
  run.Minutes(150);             // to 10:29
  run.utc += 220 * 60;          // off until 14:10
  run.meter = 1000;
  run.Minute();
  const TBilanTable* t = run.Table(kBilanDay, "D20230914~txt");
  EXPECT_EQ(t->At(2, 1), 120);
  EXPECT_EQ(t->At(3, 1), 0);
  EXPECT_EQ(t->At(5, 1), 0);
  EXPECT_EQ(t->At(6, 1), 1000);
  EXPECT_EQ(t->LastRow(), 6);
}

}  // namespace
