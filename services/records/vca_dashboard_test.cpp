// The dashboards' record table under a dashboard resource: its defaults
// (records kept, the series its editor adds), the series it gives the
// dashboard, and the dashboard's columns computed from its records; and
// the grapher's record-table items (schemas, points, the viewer's level).
#include "services/records/vca_dashboard.h"

#include <gtest/gtest.h>

#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "services/records/field_editor.h"
#include "services/records/grapher_record_items.h"
#include "services/records/records_test_fixture.h"
#include "services/codes/id_code.h"
#include "trends/dashboards/dashboard_resource.h"
#include "trends/graphs/grapher_items.h"
#include "web/toolkit/html_buffer.h"

namespace {

class TTestBoard : public TNodRessTDB_ {
  BRIXY_NOD_CLASS(TTestBoard)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 992, kIconRess, 0); }

 protected:
  TTestBoard() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestBoard, TNodRessTDB_)

class DashboardTable : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    InstallGrapherRecordItems();
    folder->SetViewLevel(kUserLevelGuest);
    board = NodCast<TTestBoard>(folder->CreateRessource(TTestBoard::StaticClass(), nullptr));
    ASSERT_NE(board, nullptr);
    SetText(board, kRessPropTitle, "Usine");
    Seconds(1);
    table = NodCast<TNodVCADashboard_>(board->Table());
    ASSERT_NE(table, nullptr) << "a dashboard's table is of the dashboards' class";
  }
  void TearDown() override {
    SetGrapherRecordItems(nullptr);
    RecordsFixture::TearDown();
  }
  // Records of field "Gaz" (4) at the times given (UTC), valued in order.
  void Record(const std::vector<std::pair<int32_t, double>>& records) {
    for (const auto& [time, value] : records) {
      TVODRecord rec;
      MakeValueDouble(rec, value);
      TNod* pin = board->ChildByName("_Gaz");
      ASSERT_NE(pin, nullptr);
      pin->SetValue(rec);
      ASSERT_TRUE(table->StoreRecord(kVCARecPeriodic, time));
    }
  }
  std::unique_ptr<THTMLBuffer> Page(uint8_t level) {
    auto page = std::make_unique<THTMLBuffer>();
    page->ServedRoot = root.get();
    page->UserLevel = level;
    return page;
  }

  TTestBoard* board = nullptr;
  TNodVCADashboard_* table = nullptr;
};

TEST_F(DashboardTable, KeepsSeriesOfMeasurements) {
  EXPECT_EQ(table->RecMax(), kVCADashboardRecMax);
  struct Case {
    int32_t written, kept;
  } cases[] = {{100000, 50000}, {1, 5}, {300, 300}};
  for (const Case& c : cases) {
    Set(table, kVCAPropRecMax, c.written);
    EXPECT_EQ(table->RecMax(), c.kept) << c.written;
  }
  // The editor adds series of doubles.
  ASSERT_TRUE(table->OpenWorkingCopy());
  int index = 0;
  ASSERT_TRUE(table->WorkingCopy()->Add(index));
  const TVCAField& added = table->WorkingCopy()->Table.Field(index);
  EXPECT_EQ(added.Name.rfind("Serie", 0), 0u) << added.Name;
  EXPECT_EQ(added.Kind, kVCAKindDouble);
  table->DropWorkingCopy();
}

TEST_F(DashboardTable, GivesTheDashboardItsSeries) {
  SetFields(*table, {{"Gaz", kVCAKindDouble, "Gaz naturel"}});
  Set(table, kVCAPropTopPeriod, 13);
  TRessRecordTable* series = board->Table();
  EXPECT_EQ(series->SeriesFieldCount(), 4);
  EXPECT_EQ(series->SeriesFieldLabel(4), "Gaz naturel");
  EXPECT_EQ(series->SeriesPeriodIndex(), 13);
  EXPECT_EQ(series->SeriesPeriodSeconds(), 3600);

  // A year of a dashboard from the table's records (UTC; local = UTC here).
  Record({{EncodeSecs(2023, 3, 1, 12, 0, 0), 10},
          {EncodeSecs(2023, 3, 20, 12, 0, 0), 40},
          {EncodeSecs(2023, 4, 10, 12, 0, 0), 45}});
  auto page = Page(kUserLevelUser);
  board->PrepareDashboard(*page);
  std::vector<TTDBColumn> columns;
  board->ColumnValues(4, columns);
  ASSERT_EQ(columns.size(), 12u);
  EXPECT_EQ(columns[1].Value, "null, ");
  EXPECT_EQ(columns[2].Value, "30, ");
  EXPECT_EQ(columns[3].Value, "5, ");
  EXPECT_EQ(columns[4].Value, "null, ");
}

TEST_F(DashboardTable, TheGrapherListsAndPlotsTheFields) {
  SetFields(*table, {{"Gaz", kVCAKindDouble, "Gaz naturel"}, {"Etat", kVCAKindStr31, ""}});
  const int32_t t0 = EncodeSecs(2023, 5, 1, 0, 0, 0);
  Record({{t0, 1.5}, {t0 + 600, 2.25}, {t0 + 1200, 3}});
  TGrapherRecordItems* items = GrapherRecordItems();
  ASSERT_NE(items, nullptr);
  auto page = Page(kUserLevelUser);
  const std::string id = "VCI_" + IntToText(table->NodId()) + "_Gaz_naturel";

  const std::string schema = items->Schemas(*page, id);
  EXPECT_EQ(schema, "{\"id\":\"" + id + "\",\"name\":\"Gaz\",\"label\":\"Gaz naturel\","
                    "\"Kind\":\"ANALOG\",\"firstDataDate\":\"2023-05-01T00:00:00Z\","
                    "\"lastDataDate\":\"2023-05-01T00:20:00Z\",\"VUMTypeModel\":{\"ID\":0},"
                    "\"VUMUnitModel\":{\"ID\":0,\"Name\":\"-\",\"Unit\":\"\"},"
                    "\"Flux\":{\"Name\":\"Usine\",\"VCI\":\"" +
                        IntToVciCode(table->Identity()) + "\"},\"description\":\"\"}");
  // Without a field: every field from the 4th on.
  const std::string both = items->Schemas(*page, "VCI_" + IntToText(table->NodId()));
  EXPECT_NE(both.find("\"Kind\":\"ANALOG\""), std::string::npos);
  EXPECT_NE(both.find("\"name\":\"Etat\",\"label\":\"Etat\",\"Kind\":\"STRING\""), std::string::npos);
  EXPECT_EQ(items->AllSchemas(*page), both);
  EXPECT_EQ(items->Schemas(*page, "VCI_999999_Gaz"), "");

  // Points from a time on, up to another, at most so many.
  EXPECT_EQ(items->Points(*page, id, t0 + 1, t0 + 3600, 5000),
            "{\"T\":\"2023-05-01T00:10:00Z\",\"V\":2.25},{\"T\":\"2023-05-01T00:20:00Z\",\"V\":3}");
  EXPECT_EQ(items->Points(*page, id, 0, t0 + 3600, 1), "{\"T\":\"2023-05-01T00:00:00Z\",\"V\":1.5}");
  EXPECT_EQ(items->Points(*page, id, t0, t0 + 599, 5000), "{\"T\":\"2023-05-01T00:00:00Z\",\"V\":1.5}");

  // A table above the viewer's level is neither listed nor read.
  table->SetViewLevel(kUserLevelInstaller);
  EXPECT_EQ(items->AllSchemas(*page), "");
  EXPECT_EQ(items->Schemas(*page, id), "");
  EXPECT_EQ(items->Points(*page, id, t0, t0 + 3600, 5000), "");
  EXPECT_NE(items->AllSchemas(*Page(kUserLevelInstaller)), "");
}

}  // namespace
