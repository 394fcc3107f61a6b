// The dashboards page: which dashboards a user is offered and which one is
// shown, what the posted commands change (the session's view only), the
// page's frame (UTF-8, the page kit, the sidebar of each window), and the
// panel writers of the page kit.
#include "trends/dashboards/dashboard_page.h"

#include <gtest/gtest.h>

#include <functional>

#include "kernel/lib/date_text.h"
#include "kernel/lib/link_params.h"
#include "trends/dashboards/dashboard_kit.h"
#include "trends/dashboards/dashboard_test_fixture.h"

namespace tdb_test {
namespace {

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Two dashboards in different viewing groups, and one open session of a plain user who may see
// only the first. North is made before South, and a session without a choice is expected to start
// at North.
class DashboardPage : public DashboardFixture {
 protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    north = NewDashboard("North", {1});
    south = NewDashboard("South", {2});
    // A fatal failure in SetUp keeps the test body from running, so the tests use north and south
    // without checking them again.
    ASSERT_NE(north, nullptr);
    ASSERT_NE(south, nullptr);
    bob = NewUser("Bob", kUserLevelUser, "1;");
    s = Open(bob);
  }
  // Serves two ways: as the query that asks Render for a dashboard, and as the piece of a link
  // that shows it is offered.
  std::string Link(const TNodRessTDB_* d) const { return "NodId=" + IntToText(d->NodId()); }
  // Matches the whole opening tag of the heading, because the caption alone could also come from
  // the sidebar and would not tell which dashboard is shown.
  std::string Title(const TNodRessTDB_* d) const {
    return "<h2 class=\"navbar-title\" data-toggle=\"tooltip\" data-placement=\"bottom\" "
           "title=\"" + d->GetCaption() + "\">";
  }
  // Joins name and node id with nothing between, as SessKey does: for node 12 the zoom is kept in
  // TDB_Zoom12.
  std::string Key(const TNodRessTDB_* d, std::string_view name) const {
    return std::string(name) + IntToText(d->NodId());
  }

  TTestDashboard* north = nullptr;
  TTestDashboard* south = nullptr;
  TNodUser* bob = nullptr;
  uint32_t s = 0;
};

TEST_F(DashboardPage, OnlyTheDashboardsOfTheUsersGroupsAreOffered) {
  std::string page = Render(s, bob);
  EXPECT_TRUE(Has(page, Link(north)));
  EXPECT_FALSE(Has(page, Link(south))) << "group 2 is not among Bob's viewing groups";
  EXPECT_TRUE(Has(page, Title(north)));
  EXPECT_TRUE(Has(page, "<li class=\"active\">"));
  EXPECT_EQ(north->renders, 1);
  EXPECT_EQ(SessInt(s, "TDB_NodId"), north->NodId());

  // Asking for a dashboard Bob may not see shows the one he had.
  page = Render(s, bob, Link(south));
  EXPECT_TRUE(Has(page, Title(north)));
  // South must not even have been drawn; the title check alone would miss a dashboard that is
  // rendered and then dropped.
  EXPECT_EQ(south->renders, 0);

  // A dashboard out of service, or above the user's level, is not offered.
  TTestDashboard* west = NewDashboard("West", {1});
  TTestDashboard* east = NewDashboard("East", {1});
  west->SetBoolean(false);
  east->SetViewLevel(kUserLevelInstaller);
  page = Render(s, bob);
  EXPECT_FALSE(Has(page, Link(west)));
  EXPECT_FALSE(Has(page, Link(east)));
  // Leaving out the link does not by itself refuse the dashboard, so East is also asked for by its
  // id.
  page = Render(s, bob, Link(east));
  EXPECT_TRUE(Has(page, Title(north)));
}

TEST_F(DashboardPage, TheChoiceIsKeptForTheSession) {
  // Cleo may see both dashboards, so when South comes up without a NodId it is the session's
  // choice and not the only one left to show.
  TNodUser* cleo = NewUser("Cleo", kUserLevelUser, "1;2;");
  const uint32_t c = Open(cleo);
  std::string page = Render(c, cleo, Link(south));
  EXPECT_TRUE(Has(page, Title(south)));
  page = Render(c, cleo);
  EXPECT_TRUE(Has(page, Title(south))) << "the session's choice holds without NodId";
  EXPECT_TRUE(Has(page, Link(north)));
  // Another session starts at the first dashboard.
  const uint32_t c2 = Open(cleo);
  EXPECT_TRUE(Has(Render(c2, cleo), Title(north)));
}

TEST_F(DashboardPage, AUserWithoutDashboardsIsToldSo) {
  TNodUser* dan = NewUser("Dan", kUserLevelUser, "5;");
  const uint32_t d = Open(dan);
  // Plants a choice that Dan, whose group 5 has no dashboard here, may not see. The page has to
  // drop the variable, not just ignore it.
  sessions->SetSessionVar(d, "TDB_NodId", IntToText(north->NodId()));
  const std::string page = Render(d, dan);
  EXPECT_TRUE(Has(page, "<div class=\"callout-info\">No ressource dashboard has been created</div>"));
  EXPECT_FALSE(Has(page, "navbar-title"));
  EXPECT_FALSE(Has(page, Link(north)));
  EXPECT_EQ(SessInt(d, "TDB_NodId"), -99) << "the session's choice is forgotten";
  // The page kit is still loaded for the bar and the sidebar.
  EXPECT_TRUE(Has(page, "<script src=\"/WEB/LIB.js-1972902"));
}

TEST_F(DashboardPage, PostedCommandsChangeOnlyTheSessionsView) {
  // The first request settles North as the session's dashboard, the one the commands below act on.
  Render(s, bob);
  const std::string title_before = north->Title();
  // 26 zoom, then 27 the scale (which forgets the zoom), and a field named
  // by a node path, which the page does not take.
  std::string page = Render(s, bob, {}, "BP_26=5");
  EXPECT_EQ(SessInt(s, Key(north, "TDB_Zoom")), 5);
  // Three fields in one post. The zoom of 5 set before meant May on the year scale; on scale 1, a
  // month by days, it would mean the 5th, so it has to go.
  page = Render(s, bob, {},
                "BP_27=1&" + north->FullPath() + ".Title=Hacked&BP_25=2023-09-13T08:00:00Z");
  EXPECT_EQ(SessInt(s, Key(north, "TDB_TScale")), 1);
  EXPECT_EQ(SessInt(s, Key(north, "TDB_Zoom")), -99);
  EXPECT_EQ(north->Title(), title_before);
  // CurrentScale is what PrepareDashboard took from the session, so 1 also shows that the command
  // was applied before the dashboard was prepared in the same request.
  EXPECT_EQ(north->CurrentScale(), 1);
  // An empty field (the hidden input before a choice) changes nothing.
  Render(s, bob, {}, "BP_27=");
  EXPECT_EQ(SessInt(s, Key(north, "TDB_TScale")), 1);
}

TEST_F(DashboardPage, ThePageIsUtf8WithThePageKit) {
  // The accented letter is the single byte E9 here and must leave as the pair C3 A9. A hex escape
  // runs on while hex digits follow; the t and the space end it.
  SetText(north, kRessPropTitle, "Chaufferie \xE9t\xE9 <b>");
  // Calls the page node directly, since the charset and content codes are read from the request
  // afterwards.
  auto request = Request(s, bob);
  page_node->HtmlPage(*request);
  const std::string page(request->View());
  EXPECT_EQ(request->CharsetCode, kCharsetUtf8);
  EXPECT_EQ(request->ContentCode, kContentTextHtml);
  // With position 0, rfind can match only at the very start, which makes this a starts-with test.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\r<html>\r<head>\r<meta charset=\"utf-8\">", 0), 0u);
  EXPECT_TRUE(Has(page, "Chaufferie \xC3\xA9t\xC3\xA9 &lt;b&gt;")) << "UTF-8, escaped";
  // The style sheets, then the scripts, in their order.
  size_t at = 0;
  for (const char* url : {"/WEB/LIB.css-1865779", "/WEB/LIB.css-4060456", "/WEB/LIB.css-3748856",
                          "/WEB/LIB.css-3766269", "/WEB/LIB.css-3767937"}) {
    // Searching on from the last match is what checks the order: a sheet written too early is not
    // found any more.
    const size_t next = page.find(url, at);
    ASSERT_NE(next, std::string::npos) << url;
    at = next;
  }
  EXPECT_TRUE(Has(page, "<title>Dashboard</title>"));
  EXPECT_TRUE(Has(page, "$('#menu-toggle').click("));
  EXPECT_TRUE(page.ends_with("</body>\r</html>\r"));
}

TEST_F(DashboardPage, EachWindowOffersTheOther) {
  // The last argument is the window: 0 has to offer the dashboards window in a new tab, 1 the way
  // back to the main page.
  std::string page = Render(s, bob, {}, {}, 0);
  // Links keep the session (its prefix).
  const std::string prefix = "/VSID" + IntToTextPadded(int32_t(s & 0x7FFFFFFF), 10);
  EXPECT_TRUE(Has(page, "<li class=\"sidebar-newwindow\"><a href=\"" + prefix +
                            "/brix/Dashboard-1\" target=\"_blank\""));
  EXPECT_FALSE(Has(page, "sidebar-brand"));
  page = Render(s, bob, {}, {}, 1);
  EXPECT_TRUE(Has(page, "<li class=\"sidebar-brand\"><a href=\"" + prefix + "/brix\""));
  EXPECT_TRUE(Has(page, "title=\"Back to brixy\""));
  EXPECT_TRUE(Has(page, "/brix/Dashboard-1?" + Link(north))) << "the sidebar keeps the window";
}

TEST_F(DashboardPage, TheTimeScaleMenuOffersWhatTheTablesPeriodAllows) {
  // Index 19 is above the day scale's limit of 13, equal to the month's 19 and below the year's
  // 21, so only Daily is disabled. Yearly is active because the session has picked no scale and
  // the default is the year.
  TableOf(north)->period_index = 19;  // a day
  const std::string page = Render(s, bob);
  EXPECT_TRUE(Has(page, "<li class=\"disabled\" title=\"Scale n/a\">"
                        "<a href=\"#\">Daily</a></li>"));
  EXPECT_TRUE(Has(page, "<li class=\"active\" title=\"Yearly\" value=\"2\">"));
  EXPECT_TRUE(Has(page, "<li title=\"Monthly\" value=\"1\">"));
  EXPECT_TRUE(Has(page, "name=\"BP_27\""));
  // No record yet: the pickers are replaced by a note.
  EXPECT_TRUE(Has(page, "<div class=\"DatePicker\" data-toggle=\"tooltip\" data-placement=\"bottom\""));
}

// ---- panel writers ----------------------------------------------------------

class DashboardKit : public DashboardPage {
 protected:
  // Runs one writer on a cleared page and returns just what it appended, so that a test can
  // compare the exact output.
  std::string Write(const std::function<void(THTMLBuffer&)>& write) {
    auto page = Request(s, bob);
    page->Clear();
    write(*page);
    return std::string(page->View());
  }
};

TEST_F(DashboardKit, PieChartsTakeOneToSevenItems) {
  int counter = 0;
  // Eight items are one more than kTDBPieMaxItems, so a note takes the place of the chart.
  std::vector<TTDBPieItem> items(8, TTDBPieItem{"1.5", "Zone", "#ff0000"});
  std::string out = Write([&](THTMLBuffer& p) { north->PieChart(p, counter, "GraphPie", items); });
  EXPECT_EQ(out, "\r$(\"#GraphPie > .panel-vurara > div\").addClass(\"noinfo\").append("
                 "\"No information available\");");
  // No chart was made, so the counter stays at 0 and the next one still becomes chart1.
  EXPECT_EQ(counter, 0);
  items.resize(2);
  // The quote in the label must come out as a script escape. In the expected text x22 is the quote
  // and the last 2 belongs to the label, as the escape takes exactly two digits.
  items[1] = TTDBPieItem{"2", "Z\"2", "#00ff00"};
  out = Write([&](THTMLBuffer& p) { north->PieChart(p, counter, "GraphPie", items); });
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(Has(out, "var chart1 = new VUrara(\"#GraphPie > .panel-vurara > div\""));
  EXPECT_TRUE(Has(out, "type: \"PIE\", unit: \" m3\", decimals: 2, values: [1.5, 2], "
                       "labelCategories: [\"Zone\", \"Z\\x222\"], colors: [\"#ff0000\", \"#00ff00\"]"));
  EXPECT_TRUE(out.ends_with("]}, \"en\");"));
}

TEST_F(DashboardKit, StatisticsRowsShowValuesOrNoInformation) {
  TTDBStatistics stats;
  std::string out = Write([&](THTMLBuffer& p) { north->StatsRow(p, 4, "serie1", stats); });
  EXPECT_TRUE(Has(out, "<td colspan=\"3\" class=\"noinfo\">No information available</td>"));
  stats.Count = 3;
  stats.Minimum = 1.234;
  stats.Average = 2.5;
  stats.Maximum = 10;
  stats.MinimumPeriod = "13/09/23 00:00 - 13/09/23 01:00";
  out = Write([&](THTMLBuffer& p) { north->StatsRow(p, 4, "serie1", stats); });
  // Figures to be read have a decimal comma: 1.234 becomes 1,23 and 2.5 keeps one decimal. The
  // clock mark carries the period, so the average, which has none, ends right after its unit.
  EXPECT_TRUE(Has(out, "<td data-th=\"Minimum\">1,23<sup>m3</sup><span class=\"glyphicon "
                       "glyphicon-time clock\" data-toggle=\"tooltip\" data-placement=\"left\" "
                       "title=\"13/09/23 00:00 - 13/09/23 01:00\"></span></td>"));
  EXPECT_TRUE(Has(out, "<td data-th=\"Average\">2,5<sup>m3</sup></td>"));
  EXPECT_TRUE(Has(out, "<span class=\"serie1 serie-icon\" data-toggle=\"tooltip\" "
                       "title=\"Eau froide\"></span>Eau froide"));
}

TEST_F(DashboardKit, ColumnSeriesFollowTheScale) {
  // August rose by 5; September went backwards.
  TableOf(north)->records = {{EncodeSecs(2023, 8, 1, 0, 0, 0), 100},
                             {EncodeSecs(2023, 8, 20, 0, 0, 0), 105},
                             {EncodeSecs(2023, 9, 10, 0, 0, 0), 90}};
  int counter = 0;
  const std::string out = Write([&](THTMLBuffer& p) {
    // Has to come first: with no date in the session it takes that of the newest record, 10
    // September 2023, which fixes the year of the columns, and the default scale makes them twelve
    // months.
    north->PrepareDashboard(p);
    north->ChartOpen(p, counter, "Graph1", false, true, true);
    north->ColumnsSeries(p, 4, "#123456", {}, {}, true, true, true);
    TNodRessTDB_::ChartClose(p);
  });
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(Has(out, "var chart1 = new VUrara(\"#Graph1 > .panel-vurara > div\", "
                       "{fontFamilyName: \"Georgia\", showTitle: false, showLegend: false, "
                       "labelType: \"DATETIME\", labelPeriodType: \"MONTH\", "
                       "timeLabelFormat: \"MMM\", labelFontSize: \"14px\", "
                       "axes: [{isVisible: true}], series: [{name: \"Eau froide\", "
                       "type: \"COLUMNS\", color: \"#123456\", unit: \" m3\", values: ["));
  // With no negatives September's difference is null.
  EXPECT_TRUE(Has(out, "null, null, null, null, null, null, null, 5, null, null, null, null]"));
  // January starts at 00:00:59 local time, which one hour ahead of UTC is 23:00:59 on 31 December.
  EXPECT_TRUE(Has(out, "timeCategories: [\"2022-12-31T23:00:59Z\", "));
}

}  // namespace
}  // namespace tdb_test
