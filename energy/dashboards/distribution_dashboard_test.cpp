// The distribution dashboard on a real record table: its series from the
// catalogue with their colours, a colour per series that comes and goes
// with the series, the value text, and the dashboard's charts, pie and
// statistics drawn from the records.
#include "energy/dashboards/distribution_dashboard.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/dashboards/energy_dashboards_subsystem.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "services/codes/vum_apply.h"
#include "services/codes/vum_code.h"
#include "services/records/field_editor.h"
#include "services/records/record_table.h"
#include "web/toolkit/html_text.h"
#include "services/records/records_test_fixture.h"
#include "services/records/vca_dashboard.h"
#include "web/toolkit/html_buffer.h"

namespace {

class DistributionDashboard : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    RegisterEnergyDashboardsClasses();
    SetLanguage(kLangEnglish);
    board = NodCast<TNodRessTDB_Rep>(folder->CreateRessource(TNodRessTDB_Rep::StaticClass(), nullptr));
    ASSERT_NE(board, nullptr);
    Seconds(1);
    table = NodCast<TNodVCADashboard_>(board->Table());
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RecordsFixture::TearDown();
  }
  void SetSeries(int count) {
    TVCAFieldTable t = table->FieldTable();
    while (t.Count > 3 + count) --t.Count;
    while (t.Count < 3 + count) {
      ++t.Count;
      t.Field(t.Count) = t.Field(4);
      t.Field(t.Count).Name = "Serie00" + std::to_string(t.Count - 3);
      t.Field(t.Count).Caption = "Series " + std::to_string(t.Count - 3);
    }
    table->ApplyEditedTable(t);
    board->UpdateVCAInputs();
  }

  TNodRessTDB_Rep* board = nullptr;
  TNodVCADashboard_* table = nullptr;
};

TEST_F(DistributionDashboard, ThreeSeriesAtFirstEachWithItsColour) {
  ASSERT_EQ(board->SeriesCount(), 3);
  const char* colours[] = {"#FF3433", "#FFAC33", "#FFE533"};
  for (int s = 1; s <= 3; ++s) {
    ASSERT_NE(board->PropertyNode(kTDBRepPropFirstColour + s - 1), nullptr) << s;
    EXPECT_EQ(board->ChildText(kTDBRepPropFirstColour + s - 1), colours[s - 1]);
    EXPECT_EQ(board->PropertyName(kTDBRepPropFirstColour + s - 1).Str(),
              "Color00" + std::to_string(s));
  }
  EXPECT_EQ(board->PropertyNode(kTDBRepPropFirstColour + 3), nullptr) << "no fourth series";
  // A fourth series brings its colour; taking it away takes the colour.
  SetSeries(4);
  ASSERT_NE(board->PropertyNode(kTDBRepPropFirstColour + 3), nullptr);
  EXPECT_EQ(board->ChildText(kTDBRepPropFirstColour + 3), "#33FF77");
  SetSeries(3);
  EXPECT_EQ(board->PropertyNode(kTDBRepPropFirstColour + 3), nullptr);
  // A colour is kept with its "#", seven characters at most.
  board->SetChildText(kTDBRepPropFirstColour, "12AB34FF");
  EXPECT_EQ(board->ChildText(kTDBRepPropFirstColour), "#12AB34");
  EXPECT_NE(board->ValueText().find(", "), std::string::npos) << board->ValueText();
}

TEST_F(DistributionDashboard, TheSeriesShareTheirKindOnTheStructureEditor) {
  SetSeries(3);
  TVCAFieldTable t = table->FieldTable();
  t.Field(4).Unit = uint32_t(VumEncode(1, 2, 43, 0, false));
  t.Field(5).Unit = uint32_t(VumEncode(1, 0, 12, 1, false));
  table->ApplyEditedTable(t);
  const auto editor = [&](std::string_view post) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.UserLevel = 3;
    page.PageNode = board;
    page.SetQueryParamInt("vsVCAFieldID", 4);
    if (!post.empty()) {
      page.Method = kHttpPost;
      page.PostValid = true;
      page.WriteMarkup(post);
      table->ApplyEditorPost(page);
      page.Clear();
    }
    table->HtmlEditorSection(page);
    std::string out(page.View());
    for (size_t at = 0; (at = out.find("&nbsp;", at)) != std::string::npos;) out.replace(at, 6, " ");
    return out;
  };
  // The kind is offered once, above the grid; the panel keeps the rest.
  const std::string html = editor({});
  const size_t common = html.find("Common settings");
  ASSERT_NE(common, std::string::npos);
  EXPECT_NE(html.find(FieldKey(kVumFieldKind, 8), common), std::string::npos);
  EXPECT_EQ(html.find(FieldKey(kVumFieldFunction, 8)), std::string::npos);
  EXPECT_EQ(html.find(FieldKey(kVumFieldKind, 3)), std::string::npos) << "not in the panel";
  EXPECT_NE(html.find(FieldKey(kVumFieldFunction, 3)), std::string::npos);
  // A kind chosen there reaches every series, each keeping its own unit;
  // the panel's kind key changes nothing.
  editor(FieldKey(kVumFieldKind, 8) + "=3&" + FieldKey(kVumFieldKind, 3) + "=2");
  ASSERT_NE(table->WorkingCopy(), nullptr);
  const TVCAFieldTable& w = table->WorkingCopy()->Table;
  EXPECT_EQ(w.Field(4).Unit, uint32_t(VumEncode(3, 2, 43, 0, false)));
  EXPECT_EQ(w.Field(5).Unit, uint32_t(VumEncode(3, 0, 12, 1, false)));
  EXPECT_EQ(VumDecode(int32_t(w.Field(6).Unit)).kind, 3);
  // A series added then takes the common kind and nothing else.
  int at = 6;
  ASSERT_TRUE(table->WorkingCopy()->Add(at));
  EXPECT_EQ(table->WorkingCopy()->Table.Field(at).Unit, uint32_t(VumEncode(3, 0, 0, 0, false)));
}

TEST_F(DistributionDashboard, DrawsTheColumnsThePieAndAStatisticsRowPerSeries) {
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 3;
  board->RenderDashboard(page);
  const std::string out(page.View());
  for (const char* part : {"id=\"GraphRep\"", "id=\"GraphPie\"", ".ColorSerie1", ".ColorSerie3",
                           "There is no record in memory"})
    EXPECT_NE(out.find(part), std::string::npos) << part;
  EXPECT_EQ(out.find(".ColorSerie4"), std::string::npos);
  // Without readings in the zoom period the pie has nothing to show.
  EXPECT_NE(out.find("noinfo"), std::string::npos);
}

TEST_F(DistributionDashboard, ThePieTakesTheSeriesReadInTheZoomPeriodInTheirColours) {
  // Readings of the first two series in the current month; none of the third.
  const int32_t now = UTCNow();
  const double first[] = {10, 25}, second[] = {100, 104.5};
  for (int i = 0; i < 2; ++i) {
    for (int s = 1; s <= 2; ++s) {
      TNod* pin = board->ChildByName("_Serie00" + std::to_string(s));
      ASSERT_NE(pin, nullptr) << s;
      TVODRecord rec;
      MakeValueDouble(rec, s == 1 ? first[i] : second[i]);
      pin->SetValue(rec);
    }
    ASSERT_TRUE(table->StoreRecord(kVCARecPeriodic, now + 3600 * (i + 1)));
  }
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 3;
  board->RenderDashboard(page);
  const std::string out(page.View());
  EXPECT_EQ(out.find("noinfo"), std::string::npos) << out;
  EXPECT_NE(out.find("15"), std::string::npos);
  EXPECT_NE(out.find("4.5"), std::string::npos) << "values with '.' in the pie";
  EXPECT_NE(out.find("#FF3433"), std::string::npos);
  EXPECT_NE(out.find("#FFAC33"), std::string::npos);
}

}  // namespace
