// Current style, counted tables, grid tables, rows, cells and tool cells.

#include <gtest/gtest.h>

#include <string>

#include "web/toolkit/html_session_store.h"
#include "web/toolkit/page_test_support.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

using page_test::PageFixture;

// Compares the HTML of the table, row and cell writers with expected strings, character by
// character, so even doubled blanks count. Each test writes through the fixture's page and reads
// the result with Out. ClearOut empties only the output: style, open tables and other page state
// carry over to the next step of the same test, and several checks build on that. The kill cell
// has its own fixture, which registers a session store for the token. ImgOpen builds the start of
// an expected image tag and leaves it open, as the page's own writer does.
std::string ImgOpen(uint32_t id) {
  return "<img align=\"middle\" src=\"" + LibFileURL(id) + "\" Border=\"0\" ";
}

class TablesTest : public PageFixture {};

TEST_F(TablesTest, SetStyle) {
  struct Case {
    int size, colour;
    bool bold, italic, alt;
    const char* css;
  } cases[] = {
      {0, 0, false, false, false, ""},
      {12, 0, false, false, false, "font-size:12px;"},
      {14, 6, true, true, true,
       "font-size:14px;color:#FF0000;font-weight:bolder;font-style:italic;font-family:Arial "
       "Alternative;"},
      {300, 0, false, true, false, "font-size:255px;font-style:italic;"},
  };
  // All cases run on one page, so a declaration left over from the third case would show up in the
  // fourth.
  for (const Case& c : cases) {
    page->SetStyle(c.size, c.colour, c.bold, c.italic, c.alt);
    EXPECT_EQ(page->StyleCss, c.css);
    // An empty string starts with its terminator, which is zero, so that case expects no attribute
    // at all.
    EXPECT_EQ(page->StyleAttr, c.css[0] ? " style=\"" + std::string(c.css) + "\"" : "");
  }
  // No style: rows get no style attribute.
  page->SetStyle(0, 0, false, false, false);
  page->BeginRow(0, 0);
  EXPECT_EQ(Out(), "<tr>");
}

TEST_F(TablesTest, CountedTables) {
  struct Case {
    int colour;
    int32_t border, width;
    const char* css;
    const char* expected;
  } cases[] = {
      {0, 0, 0, "", "<table  cellpadding=\"1\" cellspacing=\"0\" style=\"border-collapse:collapse;\">"},
      {23, 1, -100, "x:y;",
       "<table  border=\"1\" width=\"100%\" bgcolor=#FFFFFF cellpadding=\"1\" cellspacing=\"0\" "
       "style=\"x:y;border-collapse:collapse;\">"},
      {0, 0, 2, "", "<table  width=\"2px\" cellpadding=\"1\" cellspacing=\"0\" style=\"border-collapse:collapse;\">"},
  };
  // The tables are deliberately not ended: the three left open are what the depth check after the
  // loop counts.
  for (const Case& c : cases) {
    ClearOut();
    page->BeginTable(c.colour, c.border, c.width, c.css);
    EXPECT_EQ(Out(), c.expected);
  }
  EXPECT_EQ(page->TableDepth, 3);
  ClearOut();
  // The plain table becomes the fourth open one. Four ends must then close it and the three from
  // the loop, whatever call opened them.
  page->BeginPlainTable(0, "a:b;");
  page->EndTable();
  page->EndTable();
  page->EndTable();
  page->EndTable();
  EXPECT_EQ(Out(),
            "\r<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" style=\"a:b;\"></table>"
            "</table></table></table>");
  EXPECT_EQ(page->TableDepth, 0);
  ClearOut();
  page->EndTable();  // none open: nothing
  EXPECT_EQ(Out(), "");

  // The style has to appear inside the table's own style attribute, ahead of the border rule.
  page->SetStyle(10, 0, false, false, false);
  page->BeginFormTable(200, 24);
  EXPECT_EQ(Out(), "<table  width=\"100%\" bgcolor=#E1E1E1 cellpadding=\"1\" cellspacing=\"0\" "
                   "style=\"font-size:10px;border-collapse:collapse;\"><col width=\"200px\" align=\"right\">");
}

TEST_F(TablesTest, FullHeightTable) {
  // Both settings are needed for a height in pixels: 600 less 25 gives the 575px expected below.
  page->FormOpen = true;
  page->WindowHeight = 600;
  page->BeginFullHeightTable(0, 1, true, "color:red");
  const std::string out = Out();
  EXPECT_EQ(out,
            "<div class=\"ajaxloader\" id=\"RHLimit_1_Loader\" style=\"display:block; left: 50%; "
            "top: 15%; position: absolute;\"></div><table id=\"RHLimit_1\" class=\"fsgrid\"  "
            "border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse:collapse;"
            "color:red;visibility:hidden;opacity: 0;height:575px;table-layout: fixed;width:100%;\">");
  // The bit of the tools scripts, which the on-load lines depend on.
  EXPECT_TRUE(page->Features & 64);
  // Script slot 1 holds the collected on-load lines, each ended by a carriage return.
  const std::string onload(ScriptSlot(1)->View());
  // Searching backwards from position 0 can match only at the very start, so this checks the order
  // of the first two lines as well as their text.
  EXPECT_EQ(onload.rfind("var MyRHL=document.getElementById(\"RHLimit_1\");\rif(MyRHL){\r", 0), 0u);
  EXPECT_NE(onload.find("if(MyH>=0){ MyRHL.style.height=MyH; }\r"), std::string::npos);
  EXPECT_NE(onload.find("RHLimit_1_Loader"), std::string::npos);

  ClearOut();
  // The window height is still 600, which shows that without an open form it is ignored and 100%
  // is written.
  page->FormOpen = false;
  page->BeginFullHeightTable(0, 0, false, "");
  EXPECT_NE(Out().find("height:100%;width:100%;\">"), std::string::npos);
  ClearOut();
  // Ends the second table; the first one is still open, hence the depth of 1 below.
  page->EndFullHeightTable();
  EXPECT_EQ(Out(), "<tr height=\"100%\"><td>&nbsp;</td></tr></table>");
  EXPECT_EQ(page->TableDepth, 1);
}

TEST_F(TablesTest, GridTables) {
  // No column has a heading id, so the output must stop after the column group, and the two header
  // colours passed below go unused. Width -50 becomes 50% and 2 becomes 2px.
  const THTMLBuffer::TGridColumn none[] = {{-50, 1, 0}, {2, 3, 0}};
  page->BeginGridTable(none, 2, false, 0, 20, 1);
  EXPECT_EQ(Out(), "<table  border=\"1\" width=\"100%\" cellpadding=\"1\" cellspacing=\"0\" "
                   "style=\"border-collapse:collapse;\"><colgroup><col  width=\"50%\" align=\"left\">"
                   "<col  width=\"2px\" align=\"right\"></colgroup>\r");

  ClearOut();
  page->SetStyle(11, 0, false, false, false);
  // Only the second column has a heading, so the first must get a blank header cell. The style of
  // 11px set above must give way to 14px in that row alone.
  const THTMLBuffer::TGridColumn one[] = {{10, 0, 0}, {20, 0, 4824}};
  page->BeginGridTable(one, 2, false, 0, 20, 1);
  // Skin pictures have no address in this fixture, which leaves the brackets of the background
  // empty.
  const std::string header = "<TD style=\"background-image:url();padding:0 5px;\">";
  EXPECT_NE(Out().find("</colgroup>\r<tr height=\"20px\" bgcolor=#606080 style=\"font-size:14px;"
                       "color:#000000;font-weight:bolder;\">" +
                       header + "</td>" + header + "Name</td></tr>\r"),
            std::string::npos)
      << Out();
  EXPECT_EQ(page->StyleCss, "font-size:11px;");  // restored

  ClearOut();
  page->SetStyle(0, 0, false, false, false);
  // The first width carries an alignment letter and the second does not; the second heading needs
  // escaping.
  page->BeginTextGridTable(2, "30L,70", "A,B<");
  EXPECT_EQ(Out(), "<table  border=\"1\" width=\"100%\" bgcolor=#C0C0C0 cellpadding=\"1\" "
                   "cellspacing=\"0\" style=\"border-collapse:collapse;\"><colgroup><col  "
                   "width=\"30px\" align=\"left\"><col  width=\"70px\"></colgroup>\r<tr "
                   "height=\"20px\" bgcolor=#606080 style=\"font-size:14px;color:#000000;"
                   "font-weight:bolder;\">" +
                       header + "A</td>" + header + "B&lt;</td></tr>");
}

TEST_F(TablesTest, CellsEscapeTheirTexts) {
  page->WriteTextCell("a<b", true);
  page->WriteTextCell("x y", false);
  // Alignment 3 without wrapping produces both attributes; 0 with wrapping, in the next call,
  // produces a bare cell.
  page->WriteAlignedTextCell("r", 3, false);
  page->WriteAlignedTextCell("w", 0, true);
  page->WriteLabelCell("L", true, false);
  page->WriteHeaderCell("Label");  // the label column has no padding
  EXPECT_EQ(Out(), "<td>a&lt;b</td><td class=\"nobr\">x&nbsp;y</td>"
                   "<td style=\"text-align:right;\" class=\"nobr\">r</td><td>w</td>"
                   "<td><span style=\"font-size:12px;font-weight:Bold;\"><nobr>L</nobr></span></td>"
                   "<TD style=\"background-image:url();\">Label</td>");
  ClearOut();
  // Title id 0 leaves the image without a title attribute.
  page->WriteImageTextCell(4272, 0, "t&");
  EXPECT_EQ(Out(), "<td><table><tr><td>" + ImgOpen(4272) + "></td><td><nobr>t&amp;</nobr></td></tr></table></td>");
  ClearOut();
  // The quote in the URL would end the attribute early if it were not escaped.
  page->BeginImageTagURL("/x\"y");
  page->CloseTag();
  EXPECT_EQ(Out(), "<img align=\"middle\" src=\"/x&quot;y\" Border=\"0\" >");
}

TEST_F(TablesTest, ToolCells) {
  page->WriteToolLinkCell(number, 0, "", 4272, 0, "");
  EXPECT_EQ(Out(), "<td style=\"background-color:#D0D0D0; text-align: center; width: 1%;padding:0 "
                   "5px;\"><a href=\"/brix/Folder1/Number\" style=\"vertical-align: middle;\" >" +
                       ImgOpen(4272) + "></a></td>");
  ClearOut();
  // Argument 2 is appended to the path as -2, while argument 0 in the call above adds nothing.
  page->WriteToolBlankLinkCell(number, 2, "Open", "");
  EXPECT_EQ(Out(), "<td style=\"background-color:#D0D0D0;width: 1%;padding:0 5px;\"><a "
                   "href=\"/brix/Folder1/Number-2\" target=\"_Blank\" style=\"\" >Open</a></td>");
  ClearOut();
  page->WriteToolImageLinkCell(number, 0, "T", 4272, "");
  EXPECT_EQ(Out(), "<td style=\"background-color:#D0D0D0;width: 1%;padding:0 5px;\"><a "
                   "href=\"/brix/Folder1/Number\" style=\"\" >" +
                       ImgOpen(4272) + " title=\"T\"></a></td>");
}

TEST_F(TablesTest, DeleteCellOpensTheConfirmationPage) {
  // WriteDeleteCell takes no argument of its own; the -3 in the expected URL comes from here.
  page->Arg = 3;
  page->WriteDeleteCell(number);
  EXPECT_EQ(Out(), "<td style=\"background-color:#D0D0D0;width: 1%;padding:0 5px;\">" +
                       ImgOpen(13896) +
                       " title=\"Delete:&nbsp;:brix.Folder1.Number\" style=\"cursor:pointer;\" "
                       "onclick=\"WGUIOpenSubWindowOn('/brix/Folder1/Number-3?KillConf\\x26Refr', "
                       "WAbsMainFrame(),'WMain','400','140',false,false);\"></td>");
  EXPECT_TRUE(page->Features & 32);
  ClearOut();
  page->WriteDeleteCell(nullptr);
  EXPECT_EQ(Out(), "<td></td>");
}

// The kill cell posts the deletion with the session's token; nothing of the
// node's caption can leave the confirm string.
class KillCellTest : public TablesTest {
 protected:
  // Registered by plain pointer, so it has to live as long as the registration does; as a member
  // it outlasts TearDown.
  page_test::TTokenStore store;
  void SetUp() override {
    TablesTest::SetUp();
    SetWebSessionStore(&store);
    // Session 7 appears in the expected form address as the prefix /VSID0000000007.
    page->SessionId = 7;
  }
  void TearDown() override {
    // The registration is global and would otherwise outlive this fixture and point at a destroyed
    // store in the next test.
    SetWebSessionStore(nullptr);
    TablesTest::TearDown();
  }
};

TEST_F(KillCellTest, PostsTheDeletionWithTheToken) {
  page->WriteKillCell(number, folder, 0);
  const std::string out = Out();
  // Again a check of the start only; the token and the end of the script are checked separately
  // below. The ampersand that closes the KILL pair arrives as \x26.
  EXPECT_EQ(out.rfind("<td style=\"background-color:#D0D0D0;\">" + ImgOpen(13896) +
                          "style=\"cursor:pointer;\" onclick=\"if (confirm('Would you like to Delete "
                          ":brix.Folder1.Number')==true){var f=document.createElement('form');"
                          "f.method='post';f.action='/VSID0000000007/brix/Folder1?KILL=:brix%2EFolder1%2ENumber\\x26';",
                      0),
            0u)
      << out;
  // The token travels in a form field and not in the address, which the comparison above has
  // already pinned down.
  EXPECT_NE(out.find("i.name='VTOK';i.value='0123456789abcdef0123456789abcdef';"), std::string::npos);
  EXPECT_NE(out.find("f.submit();}\"></td>"), std::string::npos);
  // Guards against a deletion that is sent by loading a URL from script instead of posting the
  // form.
  EXPECT_EQ(out.find("setUrl"), std::string::npos);

  ClearOut();
  page->WriteKillCell(nullptr, folder, 0);
  EXPECT_EQ(Out(), "<td></td>");
}

TEST_F(TablesTest, PanelsAndBands) {
  page->BeginIconPanel(4272);
  page->EndIconPanel();
  EXPECT_EQ(Out(), "<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr><td "
                   "width=\"150px\" valign=\"top\" align=\"center\">" +
                       ImgOpen(4272) + "></td><td></td></tr></table>");
  ClearOut();
  page->BeginTitleBand("T<", "");
  page->EndTitleBand();
  EXPECT_EQ(Out(), "<TABLE width=\"100%\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\"><TR><TD "
                   "height=27 style=\"font-size:11px;font-weight:bold;color:#FFFFFF;background-image:"
                   "url();\">&nbsp;T&lt;</TD></TR></TABLE>");
  ClearOut();
  // With neither title nor picture the frame must not start with a line break.
  page->BeginTitledFrame(0, 0);
  page->EndTitledFrame();
  const std::string out = Out();
  EXPECT_EQ(out.find("<br>"), std::string::npos);
  EXPECT_NE(out.find("<td colspan=\"2\"><table  width=\"100%\" bgcolor=#FFFFFF"), std::string::npos);
  // The closing tags are exactly 35 characters: first the inner form table's end, then the rest of
  // the caption box.
  EXPECT_EQ(out.substr(out.size() - 35), "</table></td><td></td></tr></table>");
  EXPECT_EQ(page->TableDepth, 0);
}

}  // namespace
