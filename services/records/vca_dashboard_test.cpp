// The dashboards' record table under a dashboard resource: its defaults
// (records kept, the series its editor adds), the series it gives the
// dashboard, and the dashboard's columns computed from its records; and
// the grapher's record-table items (schemas, points, the viewer's level).
#include "services/records/vca_dashboard.h"

#include <gtest/gtest.h>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/pages/ress_page_writer.h"
#include "services/records/field_editor.h"
#include "services/records/grapher_record_items.h"
#include "services/records/records_test_fixture.h"
#include "services/codes/id_code.h"
#include "trends/dashboards/dashboard_resource.h"
#include "trends/dashboards/dashboard_texts.h"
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

  // The resource's page at a section, as the configuration page writes it
  // for a user of that level: the section's rows and the title buttons.
  struct TRessPageText {
    std::string Body;
    std::string Buttons;
  };
  TRessPageText RessPage(uint8_t level, int32_t section) {
    auto page = Page(level);
    page->Arg = section;
    TRessPageWriter writer(*page, *board, level >= kUserLevelInstaller);
    board->HtmlToolButtons(writer);
    board->HtmlPageSection(writer);
    TRessPageText out;
    // Texts are written with non-breaking blanks.
    out.Body = std::string(page->View());
    for (size_t at = 0; (at = out.Body.find("&nbsp;", at)) != std::string::npos;)
      out.Body.replace(at, 6, " ");
    if (page->TitleButtons != nullptr) out.Buttons = std::string(page->TitleButtons->View());
    return out;
  }

  TTestBoard* board = nullptr;
  TNodVCADashboard_* table = nullptr;
};

// The rows a dashboard shows of its table in its "Parameters" tab: the
// identity (when it has one), the period between ten minutes and a week
// with its hint while none is chosen, and the records kept with the time
// they cover; the structure editor's button returns to the tab.
TEST_F(DashboardTable, ParametersShowTheTablesPeriodAndRetention) {
  SetLanguage(1);
  SetFields(*table, {{"Gaz", kVCAKindDouble, "Gaz naturel"}});
  const std::string hint = "Choose a flow period";
  const std::string path = table->PropertyNode(kVCAPropTopPeriod)->FullPath();

  std::string body = RessPage(kUserLevelInstaller, kTDBSecParameters).Body;
  EXPECT_EQ(body.find("Flux identifier (VCI)"), std::string::npos) << "no identity yet";
  EXPECT_NE(body.find(hint), std::string::npos) << "no period chosen: the hint";
  const size_t select = body.find("<select name=\"" + path + "\"");
  ASSERT_NE(select, std::string::npos);
  const std::string choices = body.substr(select, body.find("</select>", select) - select);
  EXPECT_EQ(choices.find("<option value=\"9\""), std::string::npos);
  EXPECT_NE(choices.find("<option value=\"10\""), std::string::npos);
  EXPECT_NE(choices.find("<option value=\"21\""), std::string::npos);
  EXPECT_NE(body.find(" (" + SizeToKoText(table->BlobSize()) + ") ()"), std::string::npos)
      << "without a period the retention is empty";
  EXPECT_NE(body.find("frSCH" + IntToText(board->NodId())), std::string::npos);
  EXPECT_NE(body.find("-16?BACK=" + board->WebPath() + "-13&"), std::string::npos) << "the editor returns to the tab";

  // Ten-minute records, 20,000 kept; the identity from the structure file.
  Set(table, kVCAPropTopPeriod, 10);
  root->SetLoading(true);
  SetText(table, kVCAPropVCI, IntToVciCode(4711));
  root->SetLoading(false);
  body = RessPage(kUserLevelInstaller, kTDBSecParameters).Body;
  EXPECT_NE(body.find("Flux identifier (VCI)"), std::string::npos);
  EXPECT_NE(body.find(IntToVciCode(4711)), std::string::npos);
  EXPECT_EQ(body.find(hint), std::string::npos);
  EXPECT_NE(body.find("<option value=\"10\" selected>"), std::string::npos);
  EXPECT_NE(body.find(") (19 Weeks, 5 Days, 21 Hours, 20 Minutes)"), std::string::npos) << body;

  // A period the dashboard cannot show stays listed, so saving keeps it.
  Set(table, kVCAPropTopPeriod, 9);
  body = RessPage(kUserLevelInstaller, kTDBSecParameters).Body;
  EXPECT_NE(body.find("<option value=\"9\" selected>"), std::string::npos);
  EXPECT_EQ(body.find(hint), std::string::npos);

  // Below the installer's level the tab holds nothing.
  EXPECT_EQ(RessPage(kUserLevelUser, kTDBSecParameters).Body.find("frSCH"), std::string::npos);
  SetLanguage(0);
}

// The title bar of the tab: the records' window, and the customer-service
// resource of the resources folder while it is in service.
TEST_F(DashboardTable, TitleButtonsOpenTheRecordsAndTheCustomerResource) {
  SetLanguage(1);
  std::string buttons = RessPage(kUserLevelInstaller, kTDBSecParameters).Buttons;
  EXPECT_NE(buttons.find("Frame_" + IntToText(table->NodId())), std::string::npos);
  EXPECT_EQ(buttons.find("WChoice"), std::string::npos) << "no customer resource";

  auto* customer = NodCast<TNodRess>(
      folder->AddChild(TNodRessVCA::StaticClass(), "RVEPCust", true));
  ASSERT_NE(customer, nullptr);
  SetText(customer, kRessPropTitle, "Client");
  root->AssignMissingIDs();
  TVODRecord on;
  MakeValueBoolean(on, true);
  customer->SetValue(on);
  buttons = RessPage(kUserLevelInstaller, kTDBSecParameters).Buttons;
  EXPECT_NE(buttons.find("See ressource: Client"), std::string::npos) << buttons;
  EXPECT_NE(buttons.find("RVEPCust-31?IdServiceRess=38&'"), std::string::npos) << buttons;
  EXPECT_NE(buttons.find("'WChoice'"), std::string::npos);

  MakeValueBoolean(on, false);
  customer->SetValue(on);
  buttons = RessPage(kUserLevelInstaller, kTDBSecParameters).Buttons;
  EXPECT_EQ(buttons.find("WChoice"), std::string::npos) << "out of service";
  EXPECT_EQ(RessPage(kUserLevelUser, kTDBSecParameters).Buttons.find("Frame_"),
            std::string::npos);
  SetLanguage(0);
}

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
