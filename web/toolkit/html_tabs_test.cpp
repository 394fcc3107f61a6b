// Tab bars and slide panels.

#include <gtest/gtest.h>

#include <string>

#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

using TabsTest = PageFixture;

// The tab whose argument equals page->Arg gets the active look and the others the resting one, so
// with Arg at 2 the case for 2 expects picture 6048 and palette colour 7, while the case for 3
// expects 6543 and colour 1. The strings for the back part also pin how each style attribute ends.
TEST_F(TabsTest, TabOfThePageArgumentIsActive) {
  page->Arg = 2;
  struct Case {
    int32_t arg;
    const char* left;
    const char* back;
    const char* right;
    std::string colour;
  } const cases[] = {
      {2, "6048", "6388);white-space:nowrap;\">", "6218", PaletteColorText(7)},
      {3, "6543", "6763);white-space:nowrap\">", "6653", PaletteColorText(1)},
  };
  for (const Case& c : cases) {
    // Emptied for each case, because the first check asks for a match at position 0 and earlier
    // output would push the tab away from there.
    ClearOut();
    page->WriteTab("Tab", folder, c.arg, 0, {});
    const std::string out = Out();
    EXPECT_EQ(out.rfind("<TH width=\"1%\"><TABLE style=\"font-weight:bold;\" cellpadding=\"0\" "
                        "cellspacing=\"0\"><TR><TD><img align=\"middle\" src=\"/WEB/LIB.gif-" +
                            std::string(c.left),
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("background-image:url(/WEB/LIB.gif-" + std::string(c.back)),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(NodPathURL(*page, folder, c.arg)), std::string::npos);
    EXPECT_NE(out.find(c.colour), std::string::npos) << out;
    EXPECT_NE(out.find("src=\"/WEB/LIB.gif-" + std::string(c.right) +
                       "\" Border=\"0\" ></TD></TR></TABLE></TH><TH>&nbsp;</TH>"),
              std::string::npos)
        << out;
  }
}

// Follows both depth counters through the two ways of closing a bar. Opening raises TableDepth and
// TabBarDepth together, and closing must bring both back.
TEST_F(TabsTest, TabBarCountsAndEndsOnce) {
  page->BeginTabBar();
  EXPECT_EQ(page->TableDepth, 1);
  EXPECT_EQ(page->TabBarDepth, 1);
  EXPECT_EQ(Out().rfind("<Table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr "
                        "height=\"1%\"",
                        0),
            0u)
      << Out();
  ClearOut();
  page->EndTabBar();
  EXPECT_EQ(Out(), "<TH WIDTH=\"99%\"></TH></tr><tr><td " + HtmlBgColorAttrText(16) +
                       " colspan=\"50\" height=\"1\"></TD></TR></table>");
  EXPECT_EQ(page->TableDepth, 0);
  EXPECT_EQ(page->TabBarDepth, 0);
  ClearOut();
  page->EndTabBar();  // none open: nothing
  EXPECT_EQ(Out(), "");
  page->BeginTabBar();
  // This way of closing ends the bar but leaves a table open for the form, so TabBarDepth falls to
  // 0 while TableDepth stands at 1.
  page->EndTabBarToForm(200);
  EXPECT_EQ(page->TabBarDepth, 0);
  EXPECT_EQ(page->TableDepth, 1);  // the form table
}

TEST_F(TabsTest, SlidePanelAndSlides) {
  page->BeginSlidePanel(-100, -100, 0);
  EXPECT_EQ(Out(), "<DIV width=\"100%\" height=\"100%\"border=\"0\" WClass=\"WSlide\">"
                   "<TABLE width=\"100%\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" "
                   "iOp=\"/WEB/LIB.gif-12520\" iCl=\"/WEB/LIB.gif-12700\" "
                   "iRm=\"/WEB/LIB.gif-16962\" iDe=\"/WEB/LIB.gif-20752\">");
  // Opening a panel must also mark the page as needing the GUI feature.
  EXPECT_TRUE(page->Features & kFeatureGui);
  // The open flag picks the header picture and decides whether display:none is written. A colour
  // other than 0 takes the place of the background image.
  struct Case {
    bool open;
    int colour;
    const char* header_pic;
    const char* div;
  } const cases[] = {
      {false, 0, "12700", "overflow:hidden; overflow-y:auto;display:none;background-image:url("},
      {true, 0, "12520", "overflow:hidden; overflow-y:auto;background-image:url("},
      {true, 23, "12520", "overflow:hidden; overflow-y:auto;background-color:"},
  };
  for (const Case& c : cases) {
    ClearOut();
    page->BeginSlide(0, 4201, false, c.colour, c.open);
    const std::string out = Out();
    EXPECT_NE(out.find(std::string("WOpened=") + (c.open ? "1" : "0") + " WPersist=1"),
              std::string::npos);
    EXPECT_NE(out.find(";text-align:right;\"><img align=\"middle\" src=\"/WEB/LIB.gif-" +
                       std::string(c.header_pic)),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(std::string("<TD colspan=\"2\"><DIV style=\"") + c.div), std::string::npos)
        << out;
    if (c.colour != 0) {  // a colour replaces the skin picture
      EXPECT_NE(out.find("<DIV style=\"overflow:hidden; overflow-y:auto;background-color:" +
                         PaletteColorText(c.colour) + ";\">"),
                std::string::npos)
          << out;
    }
  }
  ClearOut();
  page->WriteFrameSlide(0, 4201, "/x/y", true);
  EXPECT_NE(Out().find("<IFRAME"), std::string::npos);
  EXPECT_NE(Out().find("src=\"/x/y\""), std::string::npos) << Out();
  // The closing text is 16 characters long, so this compares the exact tail: a frame slide closes
  // its own cell and row.
  EXPECT_EQ(Out().substr(Out().size() - 16), "</DIV></td></tr>");
  ClearOut();
  page->EndSlidePanel();
  EXPECT_NE(Out().find("id=\"SlideEnd\""), std::string::npos);
  // The 29 characters are the whole closing sequence of the panel, down to the outer DIV opened by
  // BeginSlidePanel.
  EXPECT_EQ(Out().substr(Out().size() - 29), "&nbsp</TD></TR></TABLE></DIV>");
}

}  // namespace
