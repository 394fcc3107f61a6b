// Links, pop-ups, paging, the refresh switch, colour texts and style CSS.

#include <gtest/gtest.h>

#include <string>

#include "web/toolkit/html_session_store.h"
#include "tree/core/service_guard.h"
#include "web/toolkit/page_test_support.h"
#include "web/toolkit/toolkit_test_doubles.h"

namespace {

using page_test::PageFixture;

// The picture address that image buttons carry, live or dimmed. Img below gives the whole tag of a
// picture without a hint, which uses the other form of address.
std::string Gif(uint32_t id) { return LibFileURLOfKind(id, 2); }
std::string Img(uint32_t id) {
  return "<img align=\"middle\" src=\"" + LibFileURL(id) + "\" Border=\"0\" >";
}

class LinksTest : public PageFixture {};

// ---- links -------------------------------------------------------------------

TEST_F(LinksTest, BeginLinkWritesOnlyGivenAttributesEscaped) {
  // An empty string stands for an argument that is not given. The expected texts show that target
  // and title then vanish, while the style attribute is written even when it is empty.
  struct Case {
    const char* url;
    const char* target;
    const char* title;
    bool underline;
    const char* css;
    const char* expected;
  } cases[] = {
      {"", "", "", false, "", "<a style=\"\" >"},
      {"/brix", "WMain", "", true, "", "<a href=\"/brix\" target=\"WMain\" style=\"text-decoration:underline;\" >"},
      {"/a?x=1&y=2", "", "a \"b\"", false, "color:red;",
       "<a href=\"/a?x=1&amp;y=2\" title=\"a&nbsp;&quot;b&quot;\" style=\"color:red;\" >"},
      // A script URL is never linked.
      {"javascript:alert(1)", "", "", false, "", "<a style=\"\" >"},
      {" JavaScript:alert(1)", "", "", false, "", "<a style=\"\" >"},
      {"data:text/html,x", "", "", false, "", "<a style=\"\" >"},
      // Markup in the CSS cannot leave the attribute.
      {"", "", "", false, "\"><script>", "<a style=\"&quot;&gt;&lt;script&gt;\" >"},
  };
  for (const Case& c : cases) {
    ClearOut();
    // The loop does not call EndLink, so without this reset BeginLink would return at once from
    // the second case on and write nothing.
    page->LinkOpen = false;
    page->BeginLink(c.url, c.target, c.title, c.underline, c.css);
    EXPECT_EQ(Out(), c.expected) << c.url;
    // Holds for the refused URLs too: the anchor without href still counts as open.
    EXPECT_TRUE(page->LinkOpen);
  }
}

TEST_F(LinksTest, LinksDoNotNest) {
  page->BeginLink("/a", "", "", false, "");
  // Ignored because the first link is still open, so "/b" must not show up in the output.
  page->BeginLink("/b", "", "", false, "");
  page->EndLink();
  // The first EndLink has already closed the link; this one must not write a second </a>.
  page->EndLink();
  EXPECT_EQ(Out(), "<a href=\"/a\" style=\"\" ></a>");
  EXPECT_FALSE(page->LinkOpen);
}

TEST_F(LinksTest, WholeLinks) {
  page->WriteLink("/x", "a<b", "", 0, 0, false, 0);
  EXPECT_EQ(Out(), "<a href=\"/x\" style=\"\" >a&lt;b</a>");

  ClearOut();
  // Covers the order inside the tag and the link: underline before the picture's own CSS, then the
  // picture, a hard space and the text.
  page->WriteLink("/x", "Go", "_top", 4272, 0, true, 0);
  EXPECT_EQ(Out(), "<a href=\"/x\" target=\"_top\" style=\"text-decoration:underline;vertical-align: "
                   "middle;\" >" + Img(4272) + "&nbsp;Go</a>");

  ClearOut();
  // Colour 6 comes out as #FF0000 in the font tag and in OnMouseOut, with #00FFFF for the mouse
  // over it.
  page->WriteLink("/x", "Go", "", 0, 0, false, 6);
  EXPECT_EQ(Out(), "<a href=\"/x\" style=\"\" ><font color=#FF0000 OnMouseOut=\"this.color='#FF0000'\" "
                   "OnMouseOver=\"this.color='#00FFFF'\">Go</Font></a>");

  ClearOut();
  // Picture 0 writes nothing, so the next call can be checked without clearing the output first.
  page->WriteImageLink("/x", "t", "", 0);
  EXPECT_EQ(Out(), "");
  page->WriteImageLink("/x", "t", "", 4272);
  EXPECT_EQ(Out(), "<a href=\"/x\" title=\"t\" style=\"text-decoration:underline;\" >" + Img(4272) + "</a>");

  ClearOut();
  // The argument follows the node name after a hyphen and the extra text becomes the query. The
  // '&' of that query is escaped in the attribute.
  page->WriteNodLink(number, 3, "A=1&", "N", "", 0, 0);
  EXPECT_EQ(Out(), "<a href=\"/brix/Folder1/Number-3?A=1&amp;\" style=\"\" >N</a>");
}

TEST_F(LinksTest, PopupAndWindowLinksKeepUrlsInsideTheirScriptStrings) {
  page->WritePopupLink("/p?a=1", "T", "W", 0, 0, 6, 300, 200, true, false);
  EXPECT_EQ(Out(), "<A href=\"#\" OnClick=\"window.open('/p?a=1','W','height=200,width=300,"
                   "dependent=yes,scrollbars=yes,resizable=no').focus()\" OnMouseOut=\"this.color='"
                   "#000000'\" OnMouseOver=\"this.color='#FF0000'\">T</A>");

  ClearOut();
  // Quotes and angle brackets must arrive as \x escapes in both the URL and the window name, and
  // the width of -5 as 0. The rest of the tag is compared in full above, so a search for this part
  // is enough.
  page->WritePopupLink("/p'\"<x>", "", "W'", 0, 0, 1, -5, 10, false, true);
  const std::string out = Out();
  EXPECT_NE(out.find("window.open('/p\\x27\\x22\\x3Cx\\x3E','W\\x27','height=10,width=0,"), std::string::npos) << out;

  ClearOut();
  // Hover colour 1 is the same palette entry as the resting colour, so both handlers carry
  // #000000.
  page->WriteWindowLink("/w", "Win", 0, 1, 640, 480, true, false);
  EXPECT_EQ(Out(), "\r<A href=\"#\" OnClick=\"window.open('/w','TEST','Height=480,Width=640,"
                   "directories=no,location=no,menubar=no,resizable=no,scroll=yes,status=no,"
                   "titlebar=no,toolbar=no');\" OnMouseOut=\"this.color='#000000'\" "
                   "OnMouseOver=\"this.color='#000000'\">Win</A>");
}

// ---- paging --------------------------------------------------------------------

struct PagingCase {
  // Input first, then the expected fields. Command 0 leaves the page alone; 1 to 4 mean first,
  // previous, next and last. Pages and items count from 0, and last_item is the end of a full
  // page, so it can exceed the list: 59 for 45 items.
  int32_t count, size;
  const char* query;
  uint8_t command;
  uint16_t current, last, first, last_item;
};

TEST_F(LinksTest, SetupPagingClampsAndNavigates) {
  // Two rows traced: 45 by 20 has last page 44 / 20 = 2, so PAGE=1 with "next" gives page 2 and
  // items 40 to 59. In the last row the count 200000 is cut to 65535 and PAGE=70000 to 65535,
  // which the last page then lowers to 65534.
  const PagingCase cases[] = {
      {45, 20, "PAGE=7&", 0, 2, 2, 40, 59},   // beyond the end: the last page
      {45, 20, "PAGE=2&", 3, 2, 2, 40, 59},   // next on the last page stays
      {45, 20, "PAGE=0&", 2, 0, 2, 0, 19},    // previous on the first page stays
      {45, 20, "PAGE=1&", 3, 2, 2, 40, 59},
      {45, 20, "PAGE=2&", 1, 0, 2, 0, 19},
      {45, 20, "", 4, 2, 2, 40, 59},
      {20, 20, "PAGE=1&", 0, 0, 0, 0, 19},    // fits on one page
      {45, 0, "PAGE=3&", 0, 3, 44, 3, 3},     // page size at least 1
      {45, 20, "PAGE=-4&", 0, 0, 2, 0, 19},
      {45, 20, "PAGE=99999999&", 0, 2, 2, 40, 59},
      {200000, 1, "PAGE=70000&", 0, 65534, 65534, 65534, 65534},
  };
  for (const PagingCase& c : cases) {
    // Query and command are set afresh for each case because SetupPaging writes PAGE back, and the
    // next case would otherwise start from the page of the previous one.
    page->QueryText = c.query;
    page->PageCommand = c.command;
    page->SetupPaging(c.count, c.size);
    EXPECT_EQ(page->CurrentPage, c.current) << c.count << " " << c.query;
    EXPECT_EQ(page->LastPage, c.last) << c.count << " " << c.query;
    EXPECT_EQ(page->FirstItem, c.first) << c.count << " " << c.query;
    EXPECT_EQ(page->LastItem, c.last_item) << c.count << " " << c.query;
    // Checks that write-back: the query must hold the corrected page, not the requested one.
    EXPECT_EQ(page->GetQueryParamInt("PAGE"), c.current);
  }
}

TEST_F(LinksTest, ItemOnPageCountsTheListInOrder) {
  // PAGE=2 is the third page, which covers 40 to 59. The list ends at item 44, so five items are
  // expected.
  page->QueryText = "PAGE=2&";
  page->SetupPaging(45, 20);
  std::string shown;
  for (int i = 0; i < 45; ++i)
    if (page->ItemOnPage()) shown += std::to_string(i) + ",";
  EXPECT_EQ(shown, "40,41,42,43,44,");

  // The counter stops at 65535: a longer list shows nothing past it.
  page->ItemCounter = 65535;
  // The range takes in 65535 itself, so a false result can come just from the stopped counter, not
  // from the comparison.
  page->FirstItem = 0;
  page->LastItem = 65535;
  EXPECT_FALSE(page->ItemOnPage());
  // Had the counter gone on, it would have wrapped to 0 and shown the first items a second time.
  EXPECT_EQ(page->ItemCounter, 65535);
}

TEST_F(LinksTest, PagerOfOnePageWritesNothingAndTheRowASpace) {
  // Twenty items on a page of twenty is the largest list that needs no pager.
  page->SetupPaging(20, 20);
  EXPECT_FALSE(page->WritePager());
  EXPECT_EQ(Out(), "");
  EXPECT_FALSE(page->WritePagerRow());
  // The url() is empty because no look is installed in this test. The row still appears, with a
  // hard space in place of the pager.
  EXPECT_EQ(Out(), "\r<tr><td></td></tr>\r\r<tr><td align=\"center\" colspan=\"100\" "
                   "style=\"background-image:url();\" height=\"30px\">\r&nbsp;</td></tr>\r");
}

TEST_F(LinksTest, PagerOfTwoPages) {
  // One item more than fits, the smallest list with a second page. No PAGE is given, so the first
  // page is selected.
  page->SetupPaging(21, 20);
  ASSERT_TRUE(page->WritePager());
  const std::string font = "<Font style=\"color: #000000; font-size: 13px; font-weight:Bold;\">";
  // WritePager keeps the back buttons live on the first page, so all four appear as inputs with
  // names. The options carry the values 0 and 1 under the texts 1 and 2, and the blank in "/ 2"
  // becomes a hard space.
  EXPECT_EQ(Out(),
            "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>"
            "\r<input type=\"image\" src=\"" + Gif(11725) + "\" name=\"BP_20\"></td><td>"
            "\r<input type=\"image\" src=\"" + Gif(11868) + "\" name=\"BP_21\"></td><td>" +
            font + "Page</Font></td><td>"
            "<select name=\"BP_22\" size=\"1\" onChange=\"this.form.submit()\" style=\"width:50px;\">"
            "<option value=\"0\" selected>1</option>\r<option value=\"1\">2</option>\r</select></td><td>" +
            font + "/&nbsp;2</Font></td><td>"
            "\r<input type=\"image\" src=\"" + Gif(11970) + "\" name=\"BP_23\"></td><td>"
            "\r<input type=\"image\" src=\"" + Gif(12078) + "\" name=\"BP_24\"></td></tr></table>");
}

TEST_F(LinksTest, PagerRowDimsTheEndsAndSizesTheSelect) {
  page->SetupPaging(21, 20);
  ASSERT_TRUE(page->WritePagerRow());
  const std::string out = Out();
  // On the first page back buttons are dimmed, forward buttons live.
  EXPECT_NE(out.find("<img src=\"" + Gif(11725) + "\" style=\"opacity: 0.2;\">"), std::string::npos);
  EXPECT_NE(out.find("<img src=\"" + Gif(11868) + "\" style=\"opacity: 0.2;\">"), std::string::npos);
  // The name appears on live buttons, so finding it shows that "next" can be pressed.
  EXPECT_NE(out.find("name=\"BP_23\""), std::string::npos);
  EXPECT_NE(out.find("<Table>\r<tr><td>"), std::string::npos);
  EXPECT_NE(out.find("</td></tr>\r</Table>\r</td></tr>\r"), std::string::npos);

  // Page counts on both sides of each step in the width. The code compares the zero-based
  // LastPage, so 10 pages (LastPage 9) still get 40 pixels and 11 pages get 50.
  struct Width {
    int32_t pages;
    const char* css;
  } widths[] = {{10, "width:40px;"}, {11, "width:50px;"}, {100, "width:50px;"},
                {101, "width:55px;"}, {1000, "width:55px;"}, {1001, "width:60px;"}};
  for (const Width& w : widths) {
    ClearOut();
    // The previous round left its PAGE in the query; clearing it makes each round start on the
    // first page.
    page->QueryText.clear();
    // Twice as many items as pages, two to a page, gives exactly that number of pages: for 11
    // pages, (22 - 1) / 2 makes LastPage 10.
    page->SetupPaging(w.pages * 2, 2);
    page->WritePagerRow();
    EXPECT_NE(Out().find(w.css), std::string::npos) << w.pages;
  }
}

TEST_F(LinksTest, PagerListsEveryPage) {
  // 3600 items by 3 make LastPage 3599 / 3 = 1199, so the last option has the value 1199 and the
  // text 1200.
  page->SetupPaging(1200 * 3, 3);
  page->WritePagerRow();
  const std::string out = Out();
  EXPECT_NE(out.find("<option value=\"1199\">1200</option>"), std::string::npos);
  EXPECT_NE(out.find("/&nbsp;1200"), std::string::npos);
  size_t options = 0;
  // Counting the tags proves that no page in the middle is left out, which the search for the last
  // option alone would not show.
  for (size_t at = out.find("<option"); at != std::string::npos; at = out.find("<option", at + 1))
    ++options;
  EXPECT_EQ(options, 1200u);
}

TEST_F(LinksTest, RowsForHeight) {
  // 700 / 30 is cut down to 23 whole rows. The third check meets the upper limit, where 9000
  // counts as 5000.
  EXPECT_EQ(THTMLBuffer::RowsForHeight(700, 30), 23);
  EXPECT_EQ(THTMLBuffer::RowsForHeight(10, 25), 2);    // at least 50 px
  EXPECT_EQ(THTMLBuffer::RowsForHeight(9000, 1), 5000);
  EXPECT_EQ(THTMLBuffer::RowsForHeight(100, 0), 100);  // row height at least 1
}

// ---- colours and styles --------------------------------------------------------

TEST(ColourTexts, FromAndTo) {
  // The fallback passed below is 7, which no valid text in the table yields, so a 7 in the result
  // means that the text was rejected or empty.
  struct From {
    const char* text;
    int32_t expected;
  } froms[] = {{"", 7},          {".", 7},         {"---", -1},     {"#00ff00", 0x00FF00},
               {"00FF00", 0x00FF00}, {"#0000FF", 255}, {"#12", 7},   {"#zz0000", 7}};
  for (const From& f : froms) EXPECT_EQ(ColorFromText(f.text, 7), f.expected) << f.text;
  EXPECT_EQ(ColorToText(-1), "---");
  EXPECT_EQ(ColorToText(255), "#0000FF");
  EXPECT_EQ(ColorToText(0xABCDEF), "#ABCDEF");
  EXPECT_EQ(ColorToCSS(-1, false), "");
  EXPECT_EQ(ColorToCSS(0xFF0000, false), "color:#FF0000;");
  // Colour 0 is black and has to be written; a negative colour is the one that is left out.
  EXPECT_EQ(ColorToCSS(0, true), "background-color:#000000;");
}

TEST_F(LinksTest, StyleToCSS) {
  TWebStyleRec none;
  // A default record must give no CSS at all. As colour 0 would be written as black, this also
  // fixes that its colours start out negative.
  EXPECT_EQ(page->StyleToCSS(none, false), "");
  page->WriteStyleAttr(none, false);
  EXPECT_EQ(Out(), "");

  struct Case {
    TWebStyleRec style;
    bool alternate;
    const char* css;
  };
  // Fills a default record, so each case names the fields it is about and the others add nothing
  // to the expected text.
  auto make = [](auto fill) {
    TWebStyleRec s;
    fill(s);
    return s;
  };
  const Case cases[] = {
      {make([](TWebStyleRec& s) { s.FontSize = 9; }), false, "font-size:12px;"},
      {make([](TWebStyleRec& s) { s.FontSize = 12; }), false, "font-size:16px;"},
      {make([](TWebStyleRec& s) { s.Opacity = 25; }), false, "opacity:0.75;"},
      {make([](TWebStyleRec& s) { s.Opacity = 95; }), false, "opacity:0.05;"},
      {make([](TWebStyleRec& s) { s.Opacity = 100; }), false, "opacity:0.00;"},
      {make([](TWebStyleRec& s) {
         s.TextColor = 0xFF0000;
         s.BackColor = 0x00FF00;
         // Set on purpose although the case is not an alternate one: this blue must not appear in
         // the result.
         s.FrameColor = 0x0000FF;
         s.FontName = "Arial Black";
         s.FontStyle = 3;
         // The last entry of the vertical table, as 4 below is of the horizontal one, so an index
         // off by one would show.
         s.AlignV = 8;
         s.AlignH = 4;
       }),
       false,
       "color:#FF0000;background-color:#00FF00;font-family:Arial Black;font-weight:bold;"
       "font-style:italic;vertical-align:text-bottom;text-align:justify;"},
      {make([](TWebStyleRec& s) {
         s.BackColor = 0x00FF00;
         // With alternate set this colour takes the place of BackColor as the background, and the
         // green above must not appear.
         s.FrameColor = 0x0000FF;
         s.FontStyle = 2;
         s.AlignV = 1;
         s.AlignH = 1;
       }),
       true, "background-color:#0000FF;font-style:italic;vertical-align:top;text-align:left;"},
      // A font name cannot end the declaration, the attribute or the element.
      {make([](TWebStyleRec& s) { s.FontName = "x;}\"'><script>"; }), false,
       "font-family:xscript;"},
  };
  for (const Case& c : cases) EXPECT_EQ(page->StyleToCSS(c.style, c.alternate), c.css);

  ClearOut();
  // The same CSS inside the attribute, with the leading blank that separates it from the tag name.
  page->WriteStyleAttr(cases[0].style, false);
  EXPECT_EQ(Out(), " style=\"font-size:12px;\"");
}

// A session whose variable "AR" is as set.
struct TVarStore : TWebSessionStore {
  uint32_t OpenSession(TNodUser*) override { return 0; }
  bool EndSession(uint32_t) override { return false; }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  int32_t SessionCreatedAt(uint32_t) const override { return 0; }
  bool HasSessionVar(uint32_t, std::string_view name) const override { return name == "AR" && on; }
  bool SetSessionVar(uint32_t, std::string_view, std::string_view) override { return false; }
  // Both lookups answer for "AR" alone and while the switch is on. The text "1" is what
  // GetSessVarBool has to read as true; otherwise the value is left untouched.
  bool GetSessionVar(uint32_t, std::string_view name, std::string& value) const override {
    if (name != "AR" || !on) return false;
    value = "1";
    return true;
  }
  bool DeleteSessionVar(uint32_t, std::string_view) override { return false; }
  std::string SessionToken(uint32_t) const override { return {}; }
  bool on = false;
};

TEST_F(LinksTest, AutoRefreshToggleFollowsTheSessionVariable) {
  TVarStore store;
  // Installs a pointer to a local object, so the store has to outlive its use here. The session
  // number set next is not looked at by this store.
  SetWebSessionStore(&store);
  page->SessionId = 3;
  page->WriteAutoRefreshToggle("AR", 15, 8);
  // With the variable off the period of 15 must not be taken over, while the button still appears
  // with the off picture.
  EXPECT_EQ(page->RefreshSecs, 0);
  // An assertion rather than an expectation, because the following lines dereference the buffer.
  ASSERT_TRUE(page->TitleButtons);
  EXPECT_NE(std::string(page->TitleButtons->View()).find(LibFileURL(16653)), std::string::npos);
  EXPECT_NE(std::string(page->TitleButtons->View()).find("BP_8"), std::string::npos);

  store.on = true;
  page->TitleButtons->Clear();
  page->WriteAutoRefreshToggle("AR", 15, 8);
  // The same call with the variable on now takes over the period and changes the picture.
  EXPECT_EQ(page->RefreshSecs, 15);
  EXPECT_NE(std::string(page->TitleButtons->View()).find(LibFileURL(16153)), std::string::npos);
  // Takes the store out again before it goes out of scope; a pointer left behind would dangle in
  // the tests that follow.
  SetWebSessionStore(nullptr);
}

TEST_F(LinksTest, SkinPicturesComeFromTheInstalledSource) {
  // Without an installed look the address is empty.
  EXPECT_EQ(SkinPictureURL(*page, 26), "");
  TFakeGuiLook look;
  look.picture_prefix = "/WEB/LIB.gif-";
  // Declared after look, so it is destroyed first, while the object it refers to still exists.
  TServiceGuard<TGuiLook> guard(SetGuiLook, GuiLook, &look);
  EXPECT_EQ(SkinPictureURL(*page, 26), "/WEB/LIB.gif-26");
}

}  // namespace
