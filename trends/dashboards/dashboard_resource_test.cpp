// The dashboard resources' base: the scales a table's period allows, the
// period a session looks at (date clamped to the records, scale, zoom,
// pickers), the column values and statistics over that period, the
// retention text, and the default scale whose change resets the session's
// choices.
#include "trends/dashboards/dashboard_resource.h"

#include <gtest/gtest.h>

#include "kernel/lib/date_text.h"
#include "resources/pages/ress_pages.h"
#include "tree/core/stored_names_test_support.h"
#include "trends/dashboards/dashboard_test_fixture.h"

namespace tdb_test {
namespace {

int32_t Utc(int y, int mo, int d, int h) { return EncodeSecs(y, mo, d, h, 0, 0); }

// Hourly records of a meter from `from` for `hours`; the increment of the
// hour ending at UTC hour h is 1 + h % 4.
void FillHourly(TSeriesTable& t, int32_t from, int hours) {
  double v = 1000;
  t.records.clear();
  for (int k = 0; k < hours; ++k) {
    const int32_t time = from + k * 3600;
    v += 1 + SecsToDateRec(time).hour % 4;
    t.records.emplace_back(time, v);
  }
}

class DashboardResource : public DashboardFixture {
 protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    d = NewDashboard("Building A");
    ASSERT_NE(d, nullptr);
    table = TableOf(d);
    ASSERT_NE(table, nullptr);
    // 2023-09-12 00:00 .. 2023-09-14 11:00 UTC (local = UTC + 1 h).
    FillHourly(*table, Utc(2023, 9, 12, 0), 60);
    bob = NewUser("Bob", kUserLevelUser, "1;");
    s = Open(bob);
  }
  std::string Key(std::string_view name) const { return std::string(name) + IntToText(d->NodId()); }

  TTestDashboard* d = nullptr;
  TSeriesTable* table = nullptr;
  TNodUser* bob = nullptr;
  uint32_t s = 0;
};

TEST(DashboardScales, ATablesPeriodAllowsTheScalesItCanFill) {
  struct Case {
    int index;
    bool day, month, year;
  } cases[] = {{0, false, false, false},  {9, false, false, false}, {10, true, true, true},
               {13, true, true, true},    {14, false, true, true},  {19, false, true, true},
               {20, false, false, true},  {21, false, false, true}, {22, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(TDBScaleAllowed(kTDBScaleDay, c.index), c.day) << c.index;
    EXPECT_EQ(TDBScaleAllowed(kTDBScaleMonth, c.index), c.month) << c.index;
    EXPECT_EQ(TDBScaleAllowed(kTDBScaleYear, c.index), c.year) << c.index;
  }
}

TEST_F(DashboardResource, TheRetentionIsWrittenInWeeksDaysHoursAndMinutes) {
  struct Case {
    int32_t records, period;
    const char* text;
  } cases[] = {{20000, 600, "19 Weeks, 5 Days, 21 Hours, 20 Minutes"},
               {10, 86400, "1 Week, 3 Days"},
               {1, 3600, "1 Hour"},
               {90, 60, "1 Hour, 30 Minutes"},
               {2, 1209600, "4 Weeks"},
               {168, 3600, "1 Week"},
               {0, 600, ""},
               {5, 0, ""}};
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.records, c.period), c.text) << c.records;
}

TEST_F(DashboardResource, TheSessionsDateIsKeptWithinTheRecords) {
  const int32_t oldest = UTCToLocal(Utc(2023, 9, 12, 0));
  const int32_t newest = UTCToLocal(Utc(2023, 9, 14, 11));
  struct Case {
    const char* name;
    int32_t session_date;  // 0: none
    int32_t expected;
  } cases[] = {{"none: the newest record", 0, newest},
               {"before the oldest record", EncodeSecs(2023, 1, 1, 0, 0, 0), oldest},
               {"after the newest record", EncodeSecs(2024, 5, 1, 0, 0, 0), newest},
               {"within, minutes dropped", EncodeSecs(2023, 9, 13, 7, 42, 10),
                EncodeSecs(2023, 9, 13, 7, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sessions->DeleteSessionVar(s, Key("TDB_Date"));
    if (c.session_date != 0) SetSess(s, Key("TDB_Date"), c.session_date);
    Prepare(d, s, bob);
    EXPECT_EQ(DateRecToSecs(d->SelectedDate()), c.expected);
    EXPECT_EQ(SessInt(s, Key("TDB_Date")), c.expected) << "the session keeps the date shown";
  }
  // The date picker spans the records, in local time.
  EXPECT_EQ(d->DatePicker().StartDate, "new Date(2023,8,12,1,0,0)");
  EXPECT_EQ(d->DatePicker().EndDate, "new Date(2023,8,14,12,0,0)");
  EXPECT_EQ(d->DatePicker().Format, "\"yyyy-mm-ddThh:ii:ssZ\"");
}

TEST_F(DashboardResource, WithoutRecordsTheDateStaysToday) {
  table->records.clear();
  SetSess(s, Key("TDB_Date"), EncodeSecs(2021, 1, 1, 0, 0, 0));
  Prepare(d, s, bob);
  TDateRec today = SecsToDateRec(LocalNow());
  today.minute = today.second = 0;
  EXPECT_EQ(DateRecToSecs(d->SelectedDate()), DateRecToSecs(today))
      << "not the kernel's time 0 (2000-01-01)";
}

TEST_F(DashboardResource, EachScaleSetsItsPickersAndClampsTheZoom) {
  SetSess(s, Key("TDB_Date"), EncodeSecs(2023, 9, 14, 12, 0, 0));
  struct Case {
    int32_t scale, zoom;
    uint8_t shown_scale;
    const char* date_caption;
    const char* date_view;
    bool today;
    const char* zoom_caption;
    const char* zoom_format;
    const char* zoom_view;
    const char* zoom_end;
  } cases[] = {
      {0, -1, 0, "14 Sep. 2023", "2", true, "12:00", "\"h\"", "1", "new Date(2023,8,14,23,0,0)"},
      {0, 30, 0, "14 Sep. 2023", "2", true, "23:00", "\"h\"", "1", "new Date(2023,8,14,23,0,0)"},
      {1, -1, 1, "September 2023", "3", false, "14 Sep. ", "\"d\"", "2",
       "new Date(2023,8,30,0,0,0)"},
      {1, 40, 1, "September 2023", "3", false, "30 Sep. ", "\"d\"", "2",
       "new Date(2023,8,30,0,0,0)"},
      {2, 0, 2, "2023", "4", false, "January", "\"m\"", "3", "new Date(2023,11,1,0,0,0)"},
      {5, -1, 2, "2023", "4", false, "September", "\"m\"", "3", "new Date(2023,11,1,0,0,0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " zoom " << c.zoom);
    SetSess(s, Key("TDB_TScale"), c.scale);
    if (c.zoom >= 0)
      SetSess(s, Key("TDB_Zoom"), c.zoom);
    else
      sessions->DeleteSessionVar(s, Key("TDB_Zoom"));
    Prepare(d, s, bob);
    EXPECT_EQ(d->CurrentScale(), c.shown_scale);
    EXPECT_EQ(d->DatePicker().Caption, c.date_caption);
    EXPECT_EQ(d->DatePicker().MinView, c.date_view);
    EXPECT_EQ(d->DatePicker().StartView, c.date_view);
    EXPECT_EQ(d->DatePicker().TodayButton, c.today);
    EXPECT_EQ(d->ZoomPicker().Caption, c.zoom_caption);
    EXPECT_EQ(d->ZoomPicker().Format, c.zoom_format);
    EXPECT_EQ(d->ZoomPicker().MaxView, c.zoom_view);
    EXPECT_EQ(d->ZoomPicker().EndDate, c.zoom_end);
    EXPECT_FALSE(d->ZoomPicker().TodayButton);
  }
}

TEST_F(DashboardResource, ColumnsGiveEachPeriodsDifferenceOrNull) {
  SetSess(s, Key("TDB_Date"), EncodeSecs(2023, 9, 14, 0, 0, 0));
  SetSess(s, Key("TDB_TScale"), 0);
  Prepare(d, s, bob);
  std::vector<TTDBColumn> columns;
  d->ColumnValues(4, columns);
  ASSERT_EQ(columns.size(), 24u);
  // Local hour 0 of the 14th is UTC 23:00 of the 13th: its column ends on
  // the record of 00:00 UTC (hour 0: increment 1).
  EXPECT_EQ(columns[0].Value, "1, ");
  EXPECT_EQ(columns[0].Label, "\"2023-09-13T23:00:59Z\", ");
  EXPECT_EQ(columns[3].Value, "4, ");
  EXPECT_EQ(columns[11].Value, "4, ") << "the record of 11:00 UTC closes local hour 11";
  EXPECT_EQ(columns[12].Value, "null, ") << "no record after the newest";
  EXPECT_EQ(columns[23].Value, "null") << "the last entry has no separator";
  EXPECT_EQ(columns[23].Label, "\"2023-09-14T22:00:59Z\"");

  // A month: as many columns as days, February of a leap year 29.
  FillHourly(*table, Utc(2024, 2, 1, 0), 24 * 40);
  SetSess(s, Key("TDB_Date"), EncodeSecs(2024, 2, 15, 0, 0, 0));
  SetSess(s, Key("TDB_TScale"), 1);
  Prepare(d, s, bob);
  d->ColumnValues(4, columns);
  ASSERT_EQ(columns.size(), 29u);
  // Day 1 starts at the first record: no record before it within the day
  // gives the difference from the oldest.
  EXPECT_EQ(columns[1].Value, "60, ") << "a whole day: 24 hours of 1..4";
  SetSess(s, Key("TDB_TScale"), 2);
  Prepare(d, s, bob);
  d->ColumnValues(4, columns);
  ASSERT_EQ(columns.size(), 12u);
  EXPECT_EQ(columns[0].Value, "null, ") << "January: no record";
  EXPECT_EQ(columns[11].Value, "null");
}

TEST_F(DashboardResource, StatisticsTakeEachStepOfTheZoomPeriod) {
  SetSess(s, Key("TDB_Date"), EncodeSecs(2023, 9, 13, 0, 0, 0));
  SetSess(s, Key("TDB_TScale"), 1);
  SetSess(s, Key("TDB_Zoom"), 13);
  Prepare(d, s, bob);
  TTDBStatistics stats;
  d->SeriesStatistics(4, stats);
  EXPECT_EQ(stats.Count, 24) << "a day of an hourly table: 24 steps";
  EXPECT_DOUBLE_EQ(stats.Minimum, 1);
  EXPECT_DOUBLE_EQ(stats.Maximum, 4);
  EXPECT_DOUBLE_EQ(stats.Average, 2.5);
  // The first step that reached each, in local time (format dd/mm/yy hh:mm).
  EXPECT_EQ(stats.MinimumPeriod, "13/09/23 00:00 - 13/09/23 01:00");
  EXPECT_EQ(stats.MaximumPeriod, "13/09/23 03:00 - 13/09/23 04:00");

  // A ten-minute table: raised to a day for a month's zoom.
  table->period_index = 10;
  table->period_secs = 600;
  SetSess(s, Key("TDB_TScale"), 2);
  SetSess(s, Key("TDB_Zoom"), 9);
  Prepare(d, s, bob);
  d->SeriesStatistics(4, stats);
  EXPECT_EQ(stats.Count, 3) << "the 12th, 13th and 14th hold records";
  // ... and kept at ten minutes for an hour's zoom: one step of six holds a record.
  SetSess(s, Key("TDB_TScale"), 0);
  SetSess(s, Key("TDB_Zoom"), 5);
  Prepare(d, s, bob);
  d->SeriesStatistics(4, stats);
  EXPECT_EQ(stats.Count, 1);

  // No record in the period: nothing counted.
  table->records.clear();
  d->SeriesStatistics(4, stats);
  EXPECT_EQ(stats.Count, 0);
}

// The default scale is stored as "Period", a small number; a write that
// changes it announces the property once.
TEST_F(DashboardResource, TheDefaultScaleIsStoredAsPeriod) {
  EXPECT_EQ(stored_names_test::DeclaredNames(*d),
            "2:FNCT 3:Title 4:Group 5:Equipment 6:Zone 7:Class 8:Jrnl 9:JrnlZone 21:StatusID "
            "22:Fault 23:Synchro 24:Info 25:SpriteEnabled 27:VCAEnabled 29:PTClass 34:VNVarLabel "
            "36:Period 28:VCA");
  TNod* period = d->PropertyNode(kTDBPropPeriod);
  ASSERT_NE(period, nullptr);
  EXPECT_EQ(period->GetName().View(), "Period");
  EXPECT_TRUE(period->IsA(TNodPropVirtualSmall::StaticClass()));
  EXPECT_EQ(period->RawFlags(), kPropFlagsStored);
  struct TCount : TObject {
    void OnNotice(TNod*, int notice) { changes += notice == kNoticeChanged; }
    int changes = 0;
  } counter;
  ASSERT_TRUE(period->Subscribe(NodNoticeMethod<&TCount::OnNotice>(&counter)));
  Set(d, kTDBPropPeriod, 1);
  Set(d, kTDBPropPeriod, 1);
  period->Unsubscribe(NodNoticeMethod<&TCount::OnNotice>(&counter));
  EXPECT_EQ(counter.changes, 1);
  EXPECT_EQ(d->DefaultScale(), 1);
}

TEST_F(DashboardResource, ChangingTheDefaultScaleResetsTheSessionsChoice) {
  EXPECT_EQ(Text(d, kTDBPropPeriod), "2") << "a new dashboard shows a year";
  SetSess(s, Key("TDB_TScale"), 0);
  SetSess(s, Key("TDB_Zoom"), 4);
  SetSess(s, Key("TDB_Date"), EncodeSecs(2023, 9, 13, 0, 0, 0));
  // A change that no page posted reaches no session, whatever request is
  // being served meanwhile.
  auto other = Request(s, bob);
  SetCurrentPageBuffer(other.get());
  Set(d, kTDBPropPeriod, 1);
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(d->DefaultScale(), 1);
  EXPECT_EQ(SessInt(s, Key("TDB_TScale")), 0);
  EXPECT_EQ(SessInt(s, Key("TDB_Zoom")), 4);
  // Posted from the resource's page: the posting session sees the new
  // default at once, the other keeps its choice.
  TNodUser* ann = NewUser("Ann", kUserLevelAdministrator, "1;");
  const uint32_t a = Open(ann);
  SetSess(a, Key("TDB_TScale"), 0);
  SetSess(a, Key("TDB_Zoom"), 4);
  SetSess(a, Key("TDB_Date"), EncodeSecs(2023, 9, 13, 0, 0, 0));
  const std::string field = d->PropertyNode(kTDBPropPeriod)->FullPath() + "=2";
  auto post = Request(a, ann, {}, field, kTDBSecParameters);
  post->AppendStr("&VTOK=" + post->SessionToken());
  post->ScanRequest();
  post->PostValid = true;
  post->PageNode = d;
  post->CanEdit = true;
  WriteRessPage(*d, *post);
  post->FreeControls();
  EXPECT_EQ(d->DefaultScale(), 2);
  EXPECT_EQ(SessInt(a, Key("TDB_TScale")), -99);
  EXPECT_EQ(SessInt(a, Key("TDB_Zoom")), -99);
  EXPECT_NE(SessInt(a, Key("TDB_Date")), -99) << "the date stays";
  EXPECT_EQ(SessInt(s, Key("TDB_TScale")), 0);
  Prepare(d, a, ann);
  EXPECT_EQ(d->CurrentScale(), 2);
}

TEST_F(DashboardResource, TheTableRecordsOnEveryCycle) {
  const int before = table->steps;
  Seconds(2);
  EXPECT_GT(table->steps, before);
}

}  // namespace
}  // namespace tdb_test
