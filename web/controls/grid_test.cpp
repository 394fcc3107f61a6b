// The grid on a small fixture: keys and state kept in session variables and
// link queries, the page-size fit, paging, sorting, search and the
// cascading filter, the literal texts of the table, header, pager and
// filter bar, and a grid shown by a synoptic actor.
#include "web/controls/grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/controls/grid_pref.h"
#include "web/controls/grid_test_support.h"
#include "web/toolkit/page_test_support.h"

namespace {
using namespace grid_test;

// Moves on by one character after each hit, so overlapping hits count separately: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The number in a row's name is its position in the list. With 20 rows to a page, page 2 must
// therefore begin with R40.
std::vector<TRow> Numbered(int count) {
  std::vector<TRow> rows;
  for (int i = 0; i < count; ++i) rows.push_back({"R" + std::to_string(i), i, "G"});
  return rows;
}

// Gives the page a session and an in-memory store, so a test can read what a grid saved, or save
// something for the grid to find.
class GridTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    SetWebSessionStore(&store);
    page->SessionId = 1;
  }
  void TearDown() override {
    SetWebSessionStore(nullptr);
    PageFixture::TearDown();
  }
  // The node part of the control ids (the folder has no node id: its path
  // hash).
  std::string ControlIdOfFirst() {
    // The probe is destroyed on return and gives up its place among the page's controls. The grid
    // a test builds next is then the first control again and has the same id, so the key is known
    // before that grid exists.
    THTMLGrid probe(page.get(), folder, nullptr, 20, false, 0, 0);
    return probe.ControlId();
  }
  TMemorySessionStore store;
};

// ---- keys and state ----

TEST_F(GridTest, KeysFollowTheControlIdAndTheControlsOfThePage) {
  std::vector<TRow> rows;
  // A control that stands on the page before the grid makes the grid the second one, hence the
  // "_2" in its id and keys.
  THTMLControl other(page.get(), folder, nullptr);
  TRowGrid grid(page.get(), folder, &rows, 20);
  const std::string id = grid.ControlId();
  ASSERT_EQ(id.substr(0, 2), "HC");
  // The id is "HC", eight characters for the node, then an underscore and the control's number.
  ASSERT_EQ(id.substr(10), "_2");
  // Keys end at 18 characters. This one has 15 ("GP_", ten for HC and the node part, "_2"), so the
  // cut is felt only from a control number of five digits.
  EXPECT_EQ(grid.PageKey, ("GP_" + id).substr(0, 18));
  EXPECT_EQ(grid.FilterKey, ("GF_" + id).substr(0, 18));
  EXPECT_EQ(grid.FitKey(), ("GC_" + id).substr(0, 18));
  // The search key leaves out the "HC" and is built from the node part and the control number
  // alone.
  EXPECT_EQ(grid.SearchKey, "GS_" + id.substr(2, 8) + "_2");
}

TEST_F(GridTest, PageFromTheQueryGoesIntoTheSessionAndLeavesTheQuery) {
  std::vector<TRow> rows = Numbered(45);
  const std::string key = ("GP_" + ControlIdOfFirst()).substr(0, 18);
  // The foreign parameter X must survive when the grid takes its own key out of the query.
  page->QueryText = "X=1&" + key + "=2&";
  {
    TRowGrid grid(page.get(), folder, &rows, 20);
    // Read right after construction: the constructor itself takes the page number, before Prepare
    // or Render.
    EXPECT_EQ(grid.CurPage, 2);
    EXPECT_EQ(page->QueryText, "X=1&");
  }
  EXPECT_EQ(store.vars[TMemorySessionStore::Key(key)], "2");
  // The next request of the session finds it again.
  TRowGrid again(page.get(), folder, &rows, 20);
  // The query no longer holds the key, so page 2 can only come from the session. The first grid
  // had to leave its scope before this, or the new one would be the second control with another
  // key.
  EXPECT_EQ(again.CurPage, 2);
}

TEST_F(GridTest, StalePagesArePulledBackAndNegativePagesStartAtTheFirst) {
  std::vector<TRow> rows = Numbered(45);
  const std::string key = ("GP_" + ControlIdOfFirst()).substr(0, 18);
  // 45 rows by 20 give pages 0 to 2. Page 9 falls back to 2, which starts at row 40, and -3 goes
  // to 0. The text "x" counts as page 0 although the session still holds 1 from the row before it.
  struct Case {
    std::string asked;
    int32_t shown;
    std::string first_row;
  } cases[] = {{"9", 2, "R40"}, {"-3", 0, "R0"}, {"1", 1, "R20"}, {"x", 0, "R0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    page->QueryText = key + "=" + c.asked + "&";
    TRowGrid grid(page.get(), folder, &rows, 20);
    grid.Prepare();
    grid.Render();
    EXPECT_EQ(grid.CurPage, c.shown);
    ASSERT_FALSE(grid.written.empty());
    EXPECT_EQ(grid.written.front(), c.first_row);
    // The session receives the corrected number, not the one asked for, so the next request does
    // not begin with a stale page.
    EXPECT_EQ(store.vars[TMemorySessionStore::Key(key)], std::to_string(c.shown));
    ClearOut();
  }
}

TEST_F(GridTest, WithoutSessionStateFallsBackToDefaults) {
  // With neither a session nor a window height there is nothing to fit the size to or to remember
  // it in, so the size becomes 20 and the store stays empty.
  page->SessionId = 0;
  page->WindowHeight = 0;
  std::vector<TRow> rows = Numbered(45);
  TRowGrid grid(page.get(), folder, &rows, 0);
  grid.Prepare();
  grid.Render();
  EXPECT_EQ(grid.CurPage, 0);
  EXPECT_EQ(grid.PageSize, 20);
  EXPECT_TRUE(store.vars.empty());
}

// ---- page-size fit ----

TEST_F(GridTest, PageSizeFitsTheWindow) {
  // Fitted sizes are whole rows of 26 px. With header, pager and search, 700 px leave 625, which
  // is 24 rows, less one for the search row: 23. An asked size of -1 takes off another and gives
  // 22. At 100 px the single row would be used up by the search row, yet a size of 1 is expected.
  struct Case {
    int32_t asked;
    uint16_t window;
    bool search, header, pager;
    std::string stored;  // fitted size in the session before the grid
    int32_t size;
  } cases[] = {
      {0, 700, true, true, true, "", 23},    // (700 - 75) div 26 = 24, one less for search
      {-1, 700, true, true, true, "", 22},   // a negative size takes rows off
      {0, 700, false, true, true, "", 24},
      {0, 700, false, false, false, "", 25},  // (700 - 25) div 26
      {0, 100, true, true, true, "", 1},      // below 125 px: 50 px of rows
      {0, 6000, false, true, true, "", 192},  // above 5075 px: 5000 px
      {0, 0, false, true, true, "", 20},      // nothing known
      {0, 0, false, true, true, "15", 15},    // fitted on an earlier request
      {12, 700, true, true, true, "", 12},    // a fixed size is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + " " + std::to_string(c.window));
    store.vars.clear();
    page->WindowHeight = c.window;
    std::vector<TRow> rows;
    TRowGrid grid(page.get(), folder, &rows, c.asked);
    // The key depends on the grid's control id, so the stored size can be placed only after
    // construction. That is still early enough, because the size is checked only after
    // WriteHeader.
    if (!c.stored.empty()) store.vars[TMemorySessionStore::Key(grid.FitKey())] = c.stored;
    grid.ShowHeader = c.header;
    grid.ShowPager = c.pager;
    if (c.search) grid.EnableSearch();
    grid.WriteHeader();
    EXPECT_EQ(grid.PageSize, c.size);
    // The size is expected in the session only when it was fitted to a known window. A later
    // request without a height can then use it, as the row with "15" shows.
    if (c.window != 0 && c.asked <= 0) {
      EXPECT_EQ(store.vars[TMemorySessionStore::Key(grid.FitKey())], std::to_string(c.size));
    }
    ClearOut();
  }
}

// ---- table, header and rows ----

TEST_F(GridTest, TableHeaderAndRowsAsWritten) {
  std::vector<TRow> rows = Numbered(3);
  TRowGrid grid(page.get(), folder, &rows, 20);
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  EXPECT_NE(out.find("class=\"fsgrid\""), std::string::npos);
  EXPECT_NE(out.find("<colgroup><col width=\"40%\" align=\"left\"><col width=\"80px\" "
                     "align=\"right\"><col></colgroup>"),
            std::string::npos);
  // Header: the style's size times 4/3 in bold on the shadow colour.
  EXPECT_NE(out.find("<tr style=\"padding:0 2px;color:#000000;background-color:#C0C0C0;"
                     "font-size:13px;font-weight:bold;\">"
                     "<TD style=\"background-image:url();text-align:left;\">"),
            std::string::npos);
  // Rows: 12 (points) without preference.
  EXPECT_NE(out.find("\r<tr border=\"1\"  style=\"padding:0 2px;color:#000000;"
                     "background-color:#E1E1E1;font-size:16px;\"><td>R0</td>"),
            std::string::npos);
  // Filler row, then the pager row without buttons (one page).
  EXPECT_NE(out.find("<tr style=\"height: 100%;\"><TD colspan=\"3\"></TD></tr>\r<tr WPrint=\"H\">"
                     "<td align=\"center\" colspan=3 height=\"5px\" style=\"color:#000000;"
                     "background-color:#C0C0C0;font-size:11px;\" background=\"\">\r<table><tr>"
                     "</tr></table></td></tr>"),
            std::string::npos);
  // The table's closing tag must be the last thing written, with nothing of the grid after it.
  EXPECT_EQ(out.substr(out.size() - 8), "</table>");
}

TEST_F(GridTest, FramedGridsInSmallScreenMode) {
  // Small-screen mode gives the table a frame of its own and leaves out the filler row that
  // stretches the grid to full height.
  page->SmallScreen = true;
  std::vector<TRow> rows = Numbered(2);
  TRowGrid grid(page.get(), folder, &rows, 20);
  grid.FixedLayout = true;
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  EXPECT_EQ(out.find("<table class=\"grid\" width=\"100%\" border=\"1\" bordercolor=\"#000000\" "
                     "style=\"border-collapse:collapse;table-layout: fixed;border-width:1px;"
                     "border-style:solid;border-color:#C0C0C0;\">"),
            0u);
  EXPECT_EQ(out.find("height: 100%;"), std::string::npos);  // no filler row
  ClearOut();
  TRowGrid outset(page.get(), folder, &rows, 20);
  // With -1 for both colours the table gets no border, and in this mode RenderOutset writes no
  // outset frame either.
  outset.Style.ShadowColor = -1;
  outset.Style.FrameColor = -1;
  outset.RenderOutset();
  EXPECT_EQ(Out().find("<table width=\"100%\" style=\"border-collapse:collapse;border-width:0px;\">"),
            0u);
}

TEST_F(GridTest, UnframedVariants) {
  std::vector<TRow> rows = Numbered(2);
  TRowGrid grid(page.get(), folder, &rows, 20);
  // Without full height the outset table opens with its border attribute and a width of 100%, and
  // its right and bottom edges take a darker colour than the left and top ones.
  grid.FullHeight = false;
  grid.Prepare();
  grid.RenderOutset();
  const std::string out = Out();
  EXPECT_EQ(out.find("<table  border=\"1\" width=\"100%\""), 0u) << out.substr(0, 200);
  EXPECT_NE(out.find("border:outset;border-left-color:white;border-top-color:white;"
                     "border-right-color:#EEEEEE;border-bottom-color:#EEEEEE;"),
            std::string::npos);
  ClearOut();
  TRowGrid drop(page.get(), folder, &rows, 20);
  drop.Prepare();
  // The node, the number and the parameter name become the target of the drop, here
  // /brix/Folder2-3?Add=.
  drop.RenderWithDropRow(folder2, 3, "Add");
  const std::string with_drop = Out();
  // The first closing row tag after a sort link ends the header row. The drop zone must come after
  // it and before the first list row.
  const size_t header = with_drop.find("</tr>", with_drop.find("FieldOrder"));
  const size_t zone = with_drop.find("WDDDropSubmit");
  const size_t first_row = with_drop.find("<td>R0</td>");
  EXPECT_LT(header, zone);
  EXPECT_LT(zone, first_row);
  EXPECT_NE(with_drop.find("/brix/Folder2-3?Add="), std::string::npos);
}

TEST_F(GridTest, PreferencesSetTheRowText) {
  std::vector<TRow> rows = Numbered(1);
  TRowGrid grid(page.get(), folder, &rows, 20);
  // Small text brings the rows from 16px down to 13px; bold adds the font weight. Both are set
  // before Render, which writes them into each row's style.
  grid.SmallText = true;
  grid.BoldText = true;
  grid.Prepare();
  grid.Render();
  EXPECT_NE(Out().find("\r<tr border=\"1\"  style=\"padding:0 2px;color:#000000;"
                       "background-color:#E1E1E1;font-size:13px;font-weight:bold;\">"),
            std::string::npos);
  ClearOut();
  // Only the background changes: the colour is written in the order of its hex digits, and the
  // text style stays that of the other rows.
  grid.WriteRowStartColor(0x123456);
  EXPECT_EQ(Out(), "\r<tr border=\"1\"  style=\"padding:0 2px;color:#000000;"
                   "background-color:#123456;font-size:13px;font-weight:bold;\">");
}

TEST_F(GridTest, LeadRowStandsOnTheFirstPageOnly) {
  std::vector<TRow> rows = Numbered(25);
  // Created with new because FreeControls further down destroys the page's controls. A grid on the
  // stack would be destroyed a second time at the end of its scope.
  auto& grid = *new TRowGrid(page.get(), folder, &rows, 20);
  grid.LeadRowText = 91092;
  grid.Prepare();
  grid.Render();
  // The lead row is row 1: 19 list rows on the first page.
  EXPECT_EQ(grid.written.size(), 19u);
  EXPECT_NE(Out().find("<tr bgcolor=#C0C0C0><td><img"), std::string::npos);
  EXPECT_NE(Out().find("value=\":brix.Folder1\""), std::string::npos);
  ClearOut();
  // Copied, since the grid and its PageKey are gone after FreeControls.
  const std::string key = grid.PageKey;
  page->FreeControls();  // the next request's grid is again the first control
  page->QueryText = key + "=1&";
  TRowGrid second(page.get(), folder, &rows, 20);
  second.LeadRowText = 91092;
  second.Prepare();
  second.Render();
  // The lead row uses up one of the 20 rows of page 0, so that page ends with R18. Page 1 must
  // start at R19, not R20, and holds the remaining 6 of the 25 rows; otherwise R19 would appear on
  // no page.
  EXPECT_EQ(second.written.front(), "R19");
  EXPECT_EQ(second.written.size(), 6u);
  EXPECT_EQ(Out().find("<tr bgcolor="), std::string::npos);
}

TEST_F(GridTest, RowsOnThePage) {
  std::vector<TRow> rows = Numbered(10);
  // The page size limits the rows even when the pager is switched off, a short list ends early,
  // and with RawRows the grid writes none of the list rows itself.
  struct Case {
    int32_t size;
    bool pager, raw;
    size_t written;
  } cases[] = {
      {4, true, false, 4}, {4, false, false, 4}, {20, true, false, 10}, {4, true, true, 0},
  };
  for (const Case& c : cases) {
    TRowGrid grid(page.get(), folder, &rows, c.size);
    grid.ShowPager = c.pager;
    grid.RawRows = c.raw;
    grid.Prepare();
    grid.Render();
    EXPECT_EQ(grid.written.size(), c.written);
    // Row positions count from 1. The check is skipped for the RawRows case, which leaves the list
    // empty.
    if (!grid.positions.empty()) {
      EXPECT_EQ(grid.positions.front(), 1);
    }
    ClearOut();
  }
}

// ---- pager ----

TEST_F(GridTest, PagerOf45RowsBy20) {
  std::vector<TRow> rows = Numbered(45);
  // Allocated with new, because FreeControls destroys it before the second half of the test.
  auto& grid = *new TRowGrid(page.get(), folder, &rows, 20);
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  // Taken as a copy, as it is used again after the grid has been freed.
  const std::string key = grid.PageKey;
  // First and previous are the blank picture on page 0.
  EXPECT_NE(out.find("<table><tr><td><img align=\"middle\" src=\"/WEB/LIB.gif-5844\" Border=\"0\" >"
                     "</td><td><img align=\"middle\" src=\"/WEB/LIB.gif-5844\" Border=\"0\" ></td>"
                     "<td><Font style=\"color: #000000; font-size: 13px; font-weight:Bold;\">Page"
                     "</Font></td><td><select style=\"font-size:9px;color:#000000;"
                     "font-family:Arial Alternative;width:40px;\" size=\"1\" "
                     "onChange=\"self.location.href='/VSID0000000001/brix/Folder1?" +
                     key + "='+this.value;\">"
                     "<option value=\"0\" selected>1</option>\r<option value=\"1\">2</option>\r"
                     "<option value=\"2\">3</option>\r</select></td><td><Font style=\"color: "
                     "#000000; font-size: 13px; font-weight:Bold;\">/ 3</Font></td>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<a href=\"/VSID0000000001/brix/Folder1?" + key +
                     "=1&amp;\" style=\"vertical-align: middle;\" ><img align=\"middle\" "
                     "src=\"/WEB/LIB.gif-11970\""),
            std::string::npos);
  // The last page of three is number 2: page numbers start at 0 in links and option values, while
  // the captions shown to the user start at 1.
  EXPECT_NE(out.find("?" + key + "=2&amp;\" style=\"vertical-align: middle;\" ><img "
                     "align=\"middle\" src=\"/WEB/LIB.gif-12078\""),
            std::string::npos);
  // The page key never stays in the query.
  EXPECT_EQ(page->QueryText.find(key), std::string::npos);
  ClearOut();

  page->FreeControls();
  // Asks for the last page, where the other pair of buttons must go blank.
  page->QueryText = key + "=2&";
  TRowGrid last(page.get(), folder, &rows, 20);
  last.Prepare();
  last.Render();
  const std::string end = Out();
  EXPECT_NE(end.find("src=\"/WEB/LIB.gif-11725\""), std::string::npos);
  EXPECT_NE(end.find("src=\"/WEB/LIB.gif-11868\""), std::string::npos);
  EXPECT_EQ(end.find("src=\"/WEB/LIB.gif-11970\""), std::string::npos);
  EXPECT_EQ(end.find("src=\"/WEB/LIB.gif-12078\""), std::string::npos);
  // Exactly two blank pictures: on the last page the two forward buttons lose their links and the
  // two backward ones get theirs.
  EXPECT_EQ(Occurrences(end, "LIB.gif-5844"), 2u);
  // Pages 0 and 1 take 40 of the 45 rows, which leaves five.
  EXPECT_EQ(last.written.size(), 5u);
}

TEST_F(GridTest, PageDropDownWidthGrowsWithThePages) {
  // The width follows the highest page number shown: up to 10 pages take 40px, up to 100 take
  // 50px, up to 1000 take 55px, and more take 60px. The rows test both sides of each limit.
  struct Case {
    int rows, size;
    std::string width;
  } cases[] = {{45, 20, "width:40px;"},  {10, 1, "width:40px;"},   {11, 1, "width:50px;"},
               {100, 1, "width:50px;"},  {101, 1, "width:55px;"},  {1000, 1, "width:55px;"},
               {1001, 1, "width:60px;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    std::vector<TRow> rows = Numbered(c.rows);
    TRowGrid grid(page.get(), folder, &rows, c.size);
    grid.Prepare();
    grid.WriteFooter();
    const std::string out = Out();
    EXPECT_NE(out.find("Arial Alternative;" + c.width + "\" size=\"1\""), std::string::npos);
    // Rounds up in whole numbers: 45 rows by 20 give 44 / 20 + 1 = 3 pages, and 100 rows by 1 give
    // 100, not 101.
    EXPECT_NE(out.find("/ " + std::to_string((c.rows - 1) / c.size + 1) + "</Font>"),
              std::string::npos);
    ClearOut();
  }
}

// ---- sorting ----

TEST_F(GridTest, SortOrderFromTheQueryOrTheDefault) {
  std::vector<TRow> rows = {{"b", 2, "G"}, {"c", 1, "G"}, {"a", 3, "G"}};
  // The number is a field id and its sign the direction. Values are b=2, c=1, a=3, so field 2
  // ascending gives c, b, a and -2 gives a, b, c. A query order of 0 counts as none and lets the
  // default apply, while an unknown field 9 leaves the list as it was filled.
  struct Case {
    std::string query;
    int32_t default_order;
    std::vector<std::string> order;
  } cases[] = {
      {"", 0, {"b", "c", "a"}},                  // no order: as filled
      {"FieldOrder=1&", 0, {"a", "b", "c"}},     // by name
      {"FieldOrder=-1&", 0, {"c", "b", "a"}},    // descending
      {"FieldOrder=2&", -1, {"c", "b", "a"}},    // the query wins
      {"", -2, {"a", "b", "c"}},                 // default: value descending
      {"FieldOrder=9&", 0, {"b", "c", "a"}},     // no such sortable column
      {"FieldOrder=0&", 2, {"c", "b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " " + std::to_string(c.default_order));
    page->QueryText = c.query;
    TRowGrid grid(page.get(), folder, &rows, 20, c.default_order);
    // Sorting is done in Prepare, so the order can be read without writing the table.
    grid.Prepare();
    EXPECT_EQ(grid.RowNames(), c.order);
  }
}

// A grid that sorts its names by their cell texts.
class TCellTextGrid : public TRowGrid {
 public:
  using TRowGrid::TRowGrid;
  // Only the name column is compared by its cell text; the other fields keep the comparison of the
  // base grid.
  int CompareRows(void* a, void* b, int32_t field) override {
    return field == kFieldName ? CompareRowText(a, b, field) : TRowGrid::CompareRows(a, b, field);
  }
};

TEST_F(GridTest, SortByCellTextComparesTwoRows) {
  // Both cell texts pass through the grid's one scratch text.
  std::vector<TRow> rows = {{"b", 2, "G"}, {"c", 1, "G"}, {"a", 3, "G"}};
  // If the second text overwrote the first before the comparison, all rows would seem equal and
  // stay b, c, a. That is neither of the two orders expected here.
  for (const auto& [query, order] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"FieldOrder=1&", {"a", "b", "c"}}, {"FieldOrder=-1&", {"c", "b", "a"}}}) {
    SCOPED_TRACE(query);
    page->QueryText = query;
    TCellTextGrid grid(page.get(), folder, &rows, 20);
    grid.Prepare();
    EXPECT_EQ(grid.RowNames(), order);
  }
}

TEST_F(GridTest, HeaderLinksAskForTheOppositeDirection) {
  std::vector<TRow> rows = Numbered(3);
  for (const std::string query : {"FieldOrder=2&", "FieldOrder=-2&"}) {
    SCOPED_TRACE(query);
    page->QueryText = query;
    TRowGrid grid(page.get(), folder, &rows, 20);
    grid.Prepare();
    grid.Render();
    const std::string out = Out();
    // Index 11 is the first character after "FieldOrder=", where a descending order has its minus
    // sign.
    const bool ascending = query[11] != '-';
    for (int field = 1; field <= 3; ++field) {
      // The minus sign is percent-encoded in links as %2D. Each of the three columns turns the
      // current direction round, not only the one the list is sorted by.
      const std::string order = ascending ? "%2D" + std::to_string(field) : std::to_string(field);
      EXPECT_NE(out.find("?FieldOrder=" + order + "&amp;\""), std::string::npos) << field;
    }
    // Just one of the two direction pictures may appear, chosen by the current order and not by
    // the one the link asks for.
    EXPECT_NE(out.find(ascending ? "LIB.gif-11574" : "LIB.gif-11650"), std::string::npos);
    EXPECT_EQ(out.find(ascending ? "LIB.gif-11650" : "LIB.gif-11574"), std::string::npos);
    // The order travels on in the pager's links; the query is as it was.
    EXPECT_EQ(page->GetQueryParamInt("FieldOrder"), ascending ? 2 : -2);
    ClearOut();
  }
}

TEST_F(GridTest, NoSortWritesPlainCaptions) {
  std::vector<TRow> rows = Numbered(1);
  // Both columns are added as sortable, so it is the true passed here that keeps the sort links
  // out of the header.
  THTMLGrid grid(page.get(), folder, nullptr, 20, true, 0, 0);
  grid.AddColumn(0, 0, "A<b", true, false, 1);
  // A column without a caption still gets its cell, or the header would have fewer cells than the
  // rows.
  grid.AddColumn(0, 0, "", true, false, 2);
  grid.Prepare();
  grid.WriteHeader();
  EXPECT_NE(Out().find("<TD style=\"background-image:url();\">A&lt;b</td>"
                       "<TD style=\"background-image:url();\"></td>"),
            std::string::npos);
  EXPECT_EQ(Out().find("FieldOrder"), std::string::npos);
}

// ---- columns ----

TEST_F(GridTest, ColumnsBeyondThirtyAreIgnoredAndCaptionsCut) {
  THTMLGrid grid(page.get(), folder, nullptr, 20, false, 0, 0);
  // Tries 32 columns with captions of 40 characters and negative field ids. Every second column is
  // sortable and only the third is filterable.
  for (int i = 1; i <= 32; ++i)
    grid.AddColumn(10, 1, std::string(40, char('A' + i % 26)), i % 2 == 0, i == 3, -i);
  EXPECT_EQ(grid.ColCount, 30);
  TGridColumn c;
  // Columns are counted from 1, so 30 is the last valid number and 0 is refused like 31.
  ASSERT_TRUE(grid.GetColumn(30, c));
  EXPECT_EQ(c.Caption.size(), 31u);
  EXPECT_EQ(c.FieldId, 30);  // stored positive
  // The record still holds column 30 at this point. A failed read must empty it, so that a caller
  // cannot go on with the old caption.
  EXPECT_FALSE(grid.GetColumn(31, c));
  EXPECT_EQ(c.Caption, "");
  EXPECT_FALSE(grid.GetColumn(0, c));
  EXPECT_EQ(grid.SortableColumnOf(4), 4);
  EXPECT_EQ(grid.SortableColumnOf(3), 0);
  EXPECT_EQ(grid.FilterableColumnOf(3), 3);
  EXPECT_EQ(grid.FilterableColumnOf(31), 0);
}

// ---- search ----

TEST_F(GridTest, SearchTextPostedKeptAndCancelled) {
  std::vector<TRow> rows = {{"Pump 1", 1, "G"}, {"Valve", 2, "G"}, {"pump 2", 3, "G"}};
  // Written out in the search key's own form: without "HC", and with number 1 for the first
  // control.
  const std::string key = "GS_" + ControlIdOfFirst().substr(2, 8) + "_1";
  // Browsers send an image button as name.x and name.y, which is how the cancel button arrives. In
  // the last two bodies "%0" runs into the key's G, which is no hex digit, so the pair cannot be
  // decoded. The raw body is then searched, and a text counts only if an '&' closes it: "valve&"
  // is found, a "valve" at the end of the body is not.
  struct Case {
    std::string body;
    std::string stored;  // "-": none
    size_t rows;
  } cases[] = {
      {key + "=pump&BP_12=", "pump", 2},
      {key + "=pump&BP_10.x=3&BP_10.y=4", "-", 3},  // the cancel button clears it
      {key + "=&BP_12=", "", 3},                    // an empty text is stored
      {"x=1&" + key + "=pump", "pump", 2},          // the pair reader finds it
      // Pairs the reader cannot deliver: the raw body, up to the next '&'.
      {"z=%0" + key + "=valve&y=2", "valve", 1},
      {"z=%0" + key + "=valve", "-", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A text stored by the row before would otherwise be found again and hide a post that stored
    // nothing.
    store.vars.clear();
    page->TBuffer::Clear();
    page->WriteMarkup(c.body);
    page->PostValid = true;
    TRowGrid grid(page.get(), folder, &rows, 20);
    // Reads the posted text and stores or clears it. This has to come before Prepare, which keeps
    // only the matching rows; "pump" matches "Pump 1" and "pump 2", as letter case is ignored.
    grid.EnableSearch();
    ASSERT_EQ(grid.SearchKey, key);
    auto it = store.vars.find(TMemorySessionStore::Key(key));
    if (c.stored == "-")
      EXPECT_EQ(it, store.vars.end());
    else
      EXPECT_EQ(it == store.vars.end() ? "(none)" : it->second, c.stored);
    grid.Prepare();
    EXPECT_EQ(size_t(grid.RowCount()), c.rows);
  }
}

TEST_F(GridTest, SearchIsNotTakenFromAVoidPost) {
  std::vector<TRow> rows;
  page->WriteMarkup("GS_x=1&");
  page->PostValid = false;
  TRowGrid grid(page.get(), folder, &rows, 20);
  grid.EnableSearch();
  // The search row is switched on in any case; whether the post is valid decides only whether its
  // fields are read.
  EXPECT_TRUE(grid.ShowSearch);
  EXPECT_TRUE(store.vars.empty());
}

TEST_F(GridTest, SearchRowAsWritten) {
  std::vector<TRow> rows = Numbered(1);
  TRowGrid grid(page.get(), folder, &rows, 20);
  // Stored before EnableSearch, which picks up the session's text when no post brings one. The
  // quotes must come out as entities, or they would end the value attribute early.
  store.vars[TMemorySessionStore::Key(grid.SearchKey)] = "a \"b\"";
  grid.EnableSearch();
  grid.SearchCols = "Name & co";
  grid.WriteHeader();
  const std::string out = Out();
  // The key handler stops the browser's own submit on Enter. That submit would act as a click on
  // the form's first submit button, and in this row BP_10 (cancel) stands before BP_12, so the
  // text would be cleared instead of searched.
  EXPECT_NE(out.find("<tr  style=\"color:#000000;background-color:#E1E1E1;font-size:11px;\">"
                     "<TD colspan=\"3\" style=\"height:25px;line-height:25px;text-align:right;"
                     "background:url('')\"><div style=\"width:160px;height:21px;margin:2px;"
                     "padding:0;background:url('/WEB/LIB.gif-161850') no-repeat;position:relative;"
                     "float:right;\">\r<input type=\"text\" style=\"position:absolute;left:24px;"
                     "top:1px;width:100px;height:19px;line-height:19px;outline:none;margin:0;"
                     "padding:0;font-size:12px;color:#000000;background-color:transparent;"
                     "border:0px;\" name=\"" +
                     grid.SearchKey +
                     "\" value=\"a&nbsp;&quot;b&quot;\" onkeypress=\"if(event.which == 13){ "
                     "event.preventDefault(); this.getForm().submit(); }\">"
                     "\r<input type=\"image\" src=\"/WEB/LIB.gif-162197\" name=\"BP_10\" "
                     "title=\"Cancel\" style=\"position:absolute;left:125px;top:4px;width:13px;"
                     "height:13px;\">\r<input type=\"image\" src=\"/WEB/LIB.gif-162309\" "
                     "name=\"BP_12\" title=\"Enable\" style=\"position:absolute;left:141px;top:4px;"
                     "width:13px;height:13px;\"></div>The&nbsp;search&nbsp;covers&nbsp;the&nbsp;"
                     "columns:&nbsp;Name&nbsp;&amp;&nbsp;co</td></tr>"),  // English page, English words
            std::string::npos)
      << out;
}

// ---- filter ----

class GridFilterTest : public GridTest {
 protected:
  // Group values are levels joined by dots. A.BC begins with the letters of A.B but is its
  // neighbour, not its sub-level, and the rows are out of order so that a kept list order can be
  // seen.
  std::vector<TRow> rows = {{"r1", 1, "A.BC"}, {"r2", 2, "B"}, {"r3", 3, "A.B.X"},
                            {"r4", 4, "A.A"},  {"r5", 5, "A.B"}};
  std::string Key() { return ("GF_" + ControlIdOfFirst()).substr(0, 18); }
};

TEST_F(GridFilterTest, FilterKeepsTheValueAndItsSubLevels) {
  // A match must end at a dot or at the end of the value: "A.B" keeps A.B and A.B.X but not A.BC.
  // A value deeper than any row, such as A.B.X.Y, does not fall back to its upper levels but
  // matches nothing.
  struct Case {
    std::string value;
    std::vector<std::string> kept;  // in list order
    bool empty;
  } cases[] = {
      {"A.B", {"r3", "r5"}, false},
      {"a.b", {"r3", "r5"}, false},  // ASCII case ignored
      {"A", {"r1", "r3", "r4", "r5"}, false},
      {"", {"r1", "r2", "r3", "r4", "r5"}, false},
      {"A.B.X.Y", {}, true},
      {"Z", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    page->QueryText = c.value.empty() ? "" : Key() + "=" + c.value + "&";
    TRowGrid grid(page.get(), folder, &rows, 20, 0, kFieldGroup);
    grid.Prepare();
    EXPECT_EQ(grid.RowNames(), c.kept);
    EXPECT_EQ(grid.FilterEmpty, c.empty);
  }
}

TEST_F(GridFilterTest, FilterNeedsAFilterableColumnAndTheFlag) {
  // No group begins with Z, so a filter that was applied would leave no rows instead of all five.
  page->QueryText = Key() + "=Z&";
  TRowGrid by_name(page.get(), folder, &rows, 20, 0, kFieldName);  // not filterable
  by_name.Prepare();
  EXPECT_EQ(by_name.RowCount(), 5);
  TRowGrid hidden(page.get(), folder, &rows, 20, 0, kFieldGroup);
  // Cleared before Prepare, which does the filtering; with the flag off the list of filter values
  // is not built either.
  hidden.ShowFilter = false;
  hidden.Prepare();
  EXPECT_EQ(hidden.RowCount(), 5);
  EXPECT_EQ(hidden.FilterList, nullptr);
}

TEST_F(GridFilterTest, FilterBarOfThreeLevels) {
  const std::string key = Key();
  // The filter A.B gives one drop-down for each of its two levels and a third for the sub-levels
  // below it.
  page->QueryText = "FieldOrder=2&" + key + "=A.B&";
  TRowGrid grid(page.get(), folder, &rows, 20, 0, kFieldGroup);
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  // The link keeps the sort order but not the current filter, since the chosen option's value is
  // added at its end. Each option holds the full path and shows only its last part. The "..."
  // option holds the path of the level above, so choosing it goes back one step, and in the first
  // drop-down it removes the filter.
  const std::string select =
      "<select style=\"font-size:9px;color:#000000;font-family:Arial Alternative;\" size=\"1\" "
      "onChange=\"self.location.href='/VSID0000000001/brix/Folder1?FieldOrder=2&" +
      key + "='+this.value;\">";
  EXPECT_NE(out.find("<tr><TD align=left colspan=3>Group&nbsp;&nbsp;&nbsp;&nbsp;" + select +
                     "<option value=\"\">...</option>\r<option value=\"A\" selected>A</option>\r"
                     "<option value=\"B\">B</option>\r</select>" +
                     select +
                     "<option value=\"A\">...</option>\r<option value=\"A.A\">A</option>\r"
                     "<option value=\"A.B\" selected>B</option>\r<option value=\"A.BC\">BC</option>\r"
                     "</select>" +
                     select +
                     "<option value=\"A.B\">...</option>\r<option value=\"A.B.X\">X</option>\r"
                     "</select></td></tr>"),
            std::string::npos)
      << out;
  // The rows' links carry the filter; nothing after the grid does.
  EXPECT_NE(out.find("FieldOrder=%2D1&amp;" + key + "=A%2EB&amp;"), std::string::npos);
  // The grid adds its filter to the query only while it writes its own links; the sort order was
  // there before and stays.
  EXPECT_EQ(page->QueryText, "FieldOrder=2&");
}

TEST_F(GridFilterTest, FilterMatchingNothingShowsOneLevelAndTheValue) {
  // The value matches no row and holds a markup character, so both the fallback and the escaping
  // are seen.
  page->QueryText = Key() + "=Z<&";
  TRowGrid grid(page.get(), folder, &rows, 20, 0, kFieldGroup);
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  // Only the top level is offered, as there are no levels to follow for an unknown value. The user
  // sees the value in brackets and can still choose another.
  EXPECT_EQ(Occurrences(out, "<select"), 1u);
  EXPECT_NE(out.find("<option value=\"B\">B</option>\r</select>&nbsp;(Z&lt;)</td></tr>"),
            std::string::npos)
      << out;
  EXPECT_TRUE(grid.written.empty());
}

TEST_F(GridFilterTest, FilterOptionsKeepBlanksAndEscapeMarkup) {
  // The first level holds a blank, and the second levels hold quotes and angle brackets, which
  // would break the option tags if written as they are.
  std::vector<TRow> odd = {{"x", 1, "Room 1.\"A\""}, {"y", 2, "Room 1.<B>"}};
  // The query's %20 has to be decoded before it can match. In the option the value keeps a plain
  // blank, because the browser sends it back as the next filter, while the caption may use a
  // non-breaking one.
  page->QueryText = Key() + "=Room%201&";
  TRowGrid grid(page.get(), folder, &odd, 20, 0, kFieldGroup);
  grid.Prepare();
  grid.WriteFilterBar();
  const std::string out = Out();
  EXPECT_NE(out.find("<option value=\"Room 1\" selected>Room&nbsp;1</option>"), std::string::npos)
      << out;
  EXPECT_NE(out.find("<option value=\"Room 1.&quot;A&quot;\">&quot;A&quot;</option>"),
            std::string::npos);
  EXPECT_NE(out.find("<option value=\"Room 1.&lt;B&gt;\">&lt;B&gt;</option>"), std::string::npos);
}

// ---- preferences ----

class TTestPref : public TNodPropGridPref {
  BRIXY_NOD_CLASS(TTestPref)
 public:
  static void Describe(TNodDescriptor& d) { TNodPropGridPref::Describe(d); }

 protected:
  TTestPref() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestPref, TNodPropGridPref)

TEST_F(GridTest, PreferencesGiveTextFlagsAndColumnsInPlaceOrder) {
  TNod* node = folder->AddChild(TTestPref::StaticClass(), "Pref", false);
  auto* pref = NodCast<TNodPropGridPref>(node);
  ASSERT_NE(pref, nullptr);
  // TTestPref has no create action of its own, so the places in use and the catalogue size are set
  // here.
  pref->SetPrefSlots(4);
  pref->SetPrefCatalogue(10);
  // Places 1, 3 and 4 are filled with 7, 2 and 7. The grid must receive exactly these: the empty
  // place 2 is passed over, a column chosen twice is kept twice, and place 5 is beyond the four in
  // use.
  pref->SetPrefColumn(1, 7);
  pref->SetPrefColumn(3, 2);
  pref->SetPrefColumn(4, 7);
  pref->SetPrefColumn(5, 9);  // beyond the places in use
  pref->SetSmallText(true);
  std::vector<TRow> rows;
  TRowGrid grid(page.get(), folder, &rows, 20);
  // A grid without a preference property passes null, which leaves its flags as they are.
  grid.ApplyPrefs(nullptr);
  EXPECT_FALSE(grid.SmallText);
  grid.ApplyPrefs(pref);
  EXPECT_TRUE(grid.SmallText);
  EXPECT_FALSE(grid.BoldText);
  EXPECT_EQ(grid.pref_columns, (std::vector<int>{7, 2, 7}));
}

// ---- a grid shown by a synoptic actor ----

class TGridTestActor : public TGridActorContext {
 public:
  uint8_t Mode() const override { return mode; }
  const TWebStyleRec& Style() const override { return style; }
  int32_t ParentNodeId() const override { return 1234; }
  // Uses the page's query as it stands at the moment of the call, so whatever the grid has put
  // there for its links travels along. The page pointer must be set before a grid asks for a link.
  std::string ItemURL(int kind) const override {
    return "/SYN-7?" + page->QueryText + "ITEM=C_000" + std::to_string(kind) + "0001&";
  }
  std::string ElementId(int kind) const override { return "C_000" + std::to_string(kind) + "0001"; }
  // The page the actor is drawn on.
  const THTMLBuffer* page = nullptr;
  // The tests below use 0 for viewing, where links work, and 1 for laying out, where they do not.
  uint8_t mode = 0;
  TWebStyleRec style;
};

TEST_F(GridTest, ActorGridsInViewMode) {
  TGridTestActor actor;
  actor.page = page.get();
  actor.style.BackColor = 0x112233;
  actor.style.FontSize = 9;
  std::vector<TRow> rows = Numbered(45);
  // A height of 700 would give an ordinary grid with header and pager 24 rows, so the 10 expected
  // below shows that the window was not used.
  page->WindowHeight = 700;
  TRowGrid grid(page.get(), folder, &rows, 0, 0, 0, &actor);
  // The search key comes from the actor's parent node id, not from the control id that other grids
  // use.
  EXPECT_EQ(grid.SearchKey, "GS_1234");
  EXPECT_EQ(grid.Style.BackColor, 0x112233);
  // For an actor's grid the size kept in the session is taken as it is. It goes in after
  // construction, once the key is known.
  store.vars[TMemorySessionStore::Key(grid.FitKey())] = "10";
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  EXPECT_EQ(grid.PageSize, 10);  // no window fit for actors
  EXPECT_EQ(out.find("<table class=\"grid\" width=\"100%\" style=\"border-collapse:collapse;"
                     "border-width:0px;\">"),
            0u);
  // Sort links go through the actor's own address with the element's ITEM added, so that the
  // answer comes from the actor's page and not from the grid's node.
  EXPECT_NE(out.find("href=\"/SYN-7?FieldOrder=%2D1&amp;ITEM=C_00030001&amp;\""), std::string::npos);
  EXPECT_NE(out.find("<select style=\"font-size:9px;color:#000000;font-family:Arial Alternative;"
                     "width:40px;\" name=\"C_00030001\" size=\"1\" onChange=\"self.location.href='"
                     "/SYN-7?ITEM=C_00030001&" + grid.PageKey + "='+this.value;\">"),
            std::string::npos)
      << out;
  // Rows keep the actor's style.
  EXPECT_NE(out.find("style=\"padding:0 2px;background-color:#112233;font-size:12px;\"><td>R0"),
            std::string::npos);
}

TEST_F(GridTest, ActorGridsInLayoutModeDoNotNavigate) {
  TGridTestActor actor;
  actor.page = page.get();
  actor.mode = 1;
  // Enough rows for three pages: in view mode the two forward buttons would have links.
  std::vector<TRow> rows = Numbered(45);
  TRowGrid grid(page.get(), folder, &rows, 20, 0, 0, &actor);
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  EXPECT_EQ(out.find("FieldOrder"), std::string::npos);
  EXPECT_NE(out.find(">Name</td>"), std::string::npos);
  // All four pager buttons are blank although more pages follow, and the drop-down is written but
  // disabled.
  EXPECT_EQ(Occurrences(out, "LIB.gif-5844"), 4u);
  EXPECT_NE(out.find("<select disabled style="), std::string::npos);
}

TEST_F(GridTest, AnActorsPlainDesignLeavesTheSkinPictureOut) {
  for (uint8_t design : {0, 1}) {
    TGridTestActor actor;
    actor.page = page.get();
    actor.style.Design = design;
    std::vector<TRow> rows = Numbered(3);
    TRowGrid grid(page.get(), folder, &rows, 20, 0, 0, &actor);
    // Set directly and not through EnableSearch: the row is wanted for its background, and no
    // search text has to be read.
    grid.ShowSearch = true;
    grid.Prepare();
    grid.Render();
    const std::string out = Out();
    // Compares two truth values, so each check works both ways: the picture must be present with
    // design 0 and absent with design 1.
    EXPECT_EQ(out.find("background-image:url(") != std::string::npos, design == 0) << out;
    EXPECT_EQ(out.find("background:url('')") != std::string::npos, design == 0) << out;
    EXPECT_EQ(out.find(" background=\"") != std::string::npos, design == 0) << out;
    EXPECT_NE(out.find("R1"), std::string::npos) << "the rows are there";
    ClearOut();
  }
}

TEST_F(GridTest, GridsOfActorNodesAreFramed) {
  SetGridWebActorTest([](const TNod* node) { return node->GetName().View() == "Folder2"; });
  std::vector<TRow> rows = Numbered(1);
  TRowGrid grid(page.get(), folder2, &rows, 20);
  grid.Prepare();
  grid.Render();
  // The function stays in force for every grid until it is replaced, so it is taken back before
  // the check and cannot affect later tests.
  SetGridWebActorTest(nullptr);
  EXPECT_EQ(Out().find("<table class=\"grid\""), 0u);
}

TEST_F(GridTest, WithoutNodeOnlyRowsAreWritten) {
  std::vector<TRow> rows = Numbered(3);
  // Without a node, the column set-up and the pager row are left out, while the rows are still
  // written.
  TRowGrid grid(page.get(), nullptr, &rows, 20);
  grid.Prepare();
  grid.Render();
  const std::string out = Out();
  EXPECT_EQ(out.find("<colgroup>"), std::string::npos);
  EXPECT_EQ(out.find("WPrint"), std::string::npos);
  EXPECT_NE(out.find("<td>R2</td>"), std::string::npos);
}

TEST_F(GridTest, EmptyGridWritesTheFillerAndNoButtons) {
  // An empty list still gets its filler row across all columns, but there are no pages to choose
  // from, so no drop-down is written.
  std::vector<TRow> rows;
  TRowGrid grid(page.get(), folder, &rows, 20);
  grid.Prepare();
  grid.Render();
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_NE(Out().find("<tr style=\"height: 100%;\"><TD colspan=\"3\"></TD></tr>"),
            std::string::npos);
  EXPECT_EQ(Out().find("<select"), std::string::npos);
}

TEST_F(GridTest, ControlsFreedWithThePage) {
  std::vector<TRow> rows = Numbered(3);
  // The constructor enters the grid in the page's list of controls, where FindControl finds it.
  // The page then owns it, so the test must not delete it.
  auto* grid = new TRowGrid(page.get(), folder, &rows, 20);
  EXPECT_EQ(page->FindControl<THTMLGrid>(), grid);
  page->FreeControls();
  EXPECT_EQ(page->Controls, nullptr);
}

}  // namespace
