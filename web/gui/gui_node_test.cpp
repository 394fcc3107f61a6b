/*
 * Renders the GUI node's page with chosen arguments and searches the answer for exact markup. The
 * fixture supplies a started node, an active skin and a page object; tests set session, query and
 * layout switches on that page before Render, and change node or skin values through the tree. The
 * page and tree persist within a test, so a later Render sees settings made before it. The script
 * text functions are checked as plain string functions.
 */
#include "web/gui/gui_node.h"

#include <gtest/gtest.h>

#include "web/gui/gui_test_support.h"

namespace {

using gui_test::GUIFixture;

class GUINodeTest : public GUIFixture {};

TEST_F(GUINodeTest, FramesetHasTheFiveFramesAndBalancedClosers) {
  // The session id appears padded to ten digits in the frame addresses below (42 becomes
  // VSID0000000042), and the query text is repeated there followed by an escaped ampersand.
  page->SessionId = 42;
  page->QueryText = "A=1";
  const std::string out = Render(gui, 0);
  // rfind with start position 0 can match nowhere but at the beginning, so a result of 0 means the
  // answer opens with this text.
  EXPECT_EQ(out.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\"\r "
                      "\"http://www.w3.org/TR/html4/frameset.dtd\">\r<html>\r<head>\r",
                      0),
            0u);
  EXPECT_NE(out.find("name=\"WAName\";\r"), std::string::npos);
  EXPECT_NE(out.find("var gWTopMenuData=new Object();\r"), std::string::npos);
  EXPECT_NE(out.find("document.getElementById(\"FrSWC\").cols=\"*,250\";"), std::string::npos);
  for (const char* frame : {"WTitle", "WLogo", "WTopMenu", "WMain", "WChoice"})
    EXPECT_EQ(Count(out, std::string("<frame name=\"") + frame + "\""), 1) << frame;
  EXPECT_NE(out.find("src=\"/VSID0000000042/brix/GUI-512?A=1&amp;\">"), std::string::npos);
  EXPECT_NE(out.find("<frame name=\"WMain\" frameborder=\"0\" framespacing=\"0\" noresize "
                     "scrolling=no marginheight=0 marginwidth=0 "
                     "src=\"/VSID0000000042/brix/GUI-1280?A=1&amp;\">"),
            std::string::npos);
  EXPECT_NE(out.find("<frameset id=FrSMM rows=\"45,*\""), std::string::npos);
  EXPECT_EQ(Count(out, "<frameset"), Count(out, "</frameset>"));
  EXPECT_EQ(Count(out, "</frameset>"), 4);
  EXPECT_EQ(out.substr(out.size() - 8), "</html>\r");
}

// The side panel splits the work area below the menu bar, never the bar:
// the bar keeps its width (and its entries their places) when the panel
// opens.
TEST_F(GUINodeTest, TheSidePanelSplitsTheWorkAreaBelowTheMenuBar) {
  for (bool no_menu : {false, true}) {
    page->NoMenu = no_menu;
    const std::string out = Render(gui, 0);
    const size_t menu_split = out.find("<frameset id=FrSMM");
    const size_t bar = out.find("<frame name=\"WTopMenu\"");
    const size_t panel_split = out.find("<frameset id=FrSWC");
    const size_t main = out.find("<frame name=\"WMain\"");
    const size_t panel = out.find("<frame name=\"WChoice\"");
    // Asserting the last position is enough: npos is the largest size_t, so a missing earlier
    // frame would fail one of the comparisons below.
    ASSERT_NE(panel, std::string::npos) << out;
    EXPECT_LT(menu_split, bar) << out;
    EXPECT_LT(bar, panel_split) << out;
    EXPECT_LT(panel_split, main) << out;
    EXPECT_LT(main, panel) << out;
  }
}

TEST_F(GUINodeTest, FramesetVariantsWithoutTitleRow) {
  struct Case {
    bool no_menu, sscreen;
    const char* rows;
    const char* main_arg;
  };
  // The height of the menu row follows no_menu alone: 0 without the menu, 45 with it. The same
  // switch picks what WMain loads, 1536 or 1280. Either switch by itself removes the title row.
  for (const Case& c : {Case{true, false, "0,*", "GUI-1536"}, Case{false, true, "45,*", "GUI-1280"},
                        Case{true, true, "0,*", "GUI-1536"}}) {
    page->NoMenu = c.no_menu;
    page->SScreen = c.sscreen;
    const std::string out = Render(gui, 0);
    EXPECT_EQ(out.find("WTitle"), std::string::npos);
    EXPECT_EQ(out.find("rows=\"70,*\""), std::string::npos);
    EXPECT_NE(out.find(std::string("<frameset id=FrSMM rows=\"") + c.rows + "\""),
              std::string::npos);
    EXPECT_NE(out.find(std::string("/brix/") + c.main_arg + "\">"), std::string::npos);
    // Two framesets remain of the four in the full layout.
    EXPECT_EQ(Count(out, "<frameset"), 2);
    EXPECT_EQ(Count(out, "</frameset>"), 2);
  }
}

TEST_F(GUINodeTest, ArgumentHighByteChoosesTheFrame) {
  // 1300 is 5 * 256 + 20, so its high byte is 5, as for 1280, and the welcome page answers
  // although the low byte is not zero.
  const std::string welcome = Render(gui, 1300);
  EXPECT_NE(welcome.find("<img src=\"/brix/GUI/Skins/Default/Welcome\">"), std::string::npos);
  // 1792 is 7 * 256, one step past the last frame at 6 * 256, and gives an empty answer.
  EXPECT_EQ(Render(gui, 1792), "");
  const std::string title = Render(gui, 512);
  EXPECT_NE(title.find("<body style=\"\rbackground-image:url('/WEB/LIB.gif-2057251'); "
                       "background-repeat: repeat;\"><img src=\"/WEB/LIB.gif-2113896\" />"),
            std::string::npos);
  const std::string choice = Render(gui, 1024);
  EXPECT_NE(choice.find("<BODY"), std::string::npos);
  const std::string menu_bar = Render(gui, 768);
  EXPECT_NE(menu_bar.find("function OnSubMenuClick"), std::string::npos);
}

TEST_F(GUINodeTest, LogoFrameWithoutOEMLogoLinksTheMakerAndKeepsColoursValid) {
  std::string out = Render(gui, 256);
  EXPECT_NE(out.find("width:250px;right:0;background-color:#336dc1;"), std::string::npos);
  EXPECT_NE(out.find("_New"), std::string::npos);
  EXPECT_NE(out.find("LIB.gif-3691517"), std::string::npos);
  EXPECT_NE(out.find(">v10.2.3</span></span></div></div>"), std::string::npos);
  // A stored colour that would leave the style attribute is not written.
  skin->PropertyNode(kSkinTitleBG)->SetText("red\"><b>");
  // A valid width is stored next to the rejected colour, so the last check shows that the bad
  // value falls back to its default while the good one still takes effect.
  skin->PropertyNode(kSkinRightPanelWidth)->SetShort(300);
  out = Render(gui, 256);
  EXPECT_EQ(out.find("<b>"), std::string::npos);
  EXPECT_NE(out.find("width:300px;right:0;background-color:#336dc1;"), std::string::npos);
}

TEST_F(GUINodeTest, HomePathFollowsTheValue) {
  struct Case {
    const char* value;
    const char* home;
  };
  // Empty text and SYN in either letter case lead to the GUI node itself; a path is returned as
  // given.
  for (const Case& c : {Case{"", "/brix/GUI"}, Case{"SYN", "/brix/GUI"}, Case{"syn", "/brix/GUI"},
                        Case{"/brix/Folder1", "/brix/Folder1"}}) {
    gui->SetText(c.value);
    EXPECT_EQ(GUIHomePath(), c.home) << c.value;
  }
}

TEST(GUIScripts, ScriptTexts) {
  // A negative size is written as a percentage and a positive one as a plain number: -100 gives
  // '100%', 300 gives '300'. An empty frame name selects the call without a main frame reference.
  EXPECT_EQ(OpenSubWindowScript("/a", "", -100, 300, true, false),
            "WGUIOpenSubWindow('/a', null,'100%','300',true,false);");
  EXPECT_EQ(OpenSubWindowScript("/a", "WMain", 20, -50, false, true),
            "WGUIOpenSubWindowOn('/a', WAbsMainFrame(),'WMain','20','50%',false,true);");
  // A deep node's URL is kept whole: a cut script would not run.
  const std::string long_url(400, 'x');
  EXPECT_EQ(OpenSubWindowScript(long_url, "", 1, 1, false, false),
            "WGUIOpenSubWindow('" + long_url + "', null,'1','1',false,false);");
  EXPECT_EQ(CloseSubWindowScript(), "WGUICloseSubWindow();");
  EXPECT_EQ(SlideAddGroupScript("WChoice", "c", "t", "/u", "true"),
            "WAbsMainFrame().WChoice.WMSlideAddGroup('c','t','/u',true);");
  EXPECT_EQ(SlideOpenScript("", "c", "t"), "WGUISlideOpen('c','t');");
  EXPECT_EQ(FrameDataRef(1, 0), "WAbsMainFrame().gWChoiceData.Form");
  EXPECT_EQ(FrameDataRef(2, 0), "WAbsMainFrame().gWMainData.Form");
  EXPECT_EQ(FrameDataRef(2, 1), "WAbsMainFrame().gWMainData.Args");
  EXPECT_EQ(FrameDataRef(3, 0), "WAbsMainFrame().gWTopMenuData.SubFrameId");
  // A kind outside 1 to 3 yields just the common prefix, with no member name.
  EXPECT_EQ(FrameDataRef(4, 0), "WAbsMainFrame().");
}

TEST_F(GUINodeTest, ParamShowHideScriptSetsTheToggle) {
  page->BeginPage("", 0, false, 3);
  WriteParamShowHideScript(*page, "200", "20");
  EXPECT_TRUE(page->ParamToggle);
  const std::string out = Finish();
  EXPECT_NE(out.find("MyFrame.style.height=200;"), std::string::npos);
  // In the page the slashes appear as \/, which a script string reads as plain slashes.
  EXPECT_NE(out.find("el.src='\\/WEB\\/LIB.gif-12520';"), std::string::npos);
  EXPECT_NE(out.find("img[name=\"BP_0\"]"), std::string::npos);
}

}  // namespace
