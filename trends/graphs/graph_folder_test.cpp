/*
 * Runs the graph folder's page against a small tree with one analog trace and checks the written
 * HTML and the changed nodes. The fixture sets mode 4, the built-in graph, and single tests switch
 * the mode where they need the grapher. Since the mode is a global preference, TearDown sets it
 * back. Most checks look for fragments of the output, so they hold the links and arguments fixed
 * and not the layout.
 */
#include "trends/graphs/graph_folder.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/system/system_children.h"
#include "web/toolkit/html_text.h"
#include "trends/graphs/graph_prep.h"
#include "trends/graphs/trend_test_support.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"

namespace {

class GraphFolderPage : public trend_test::TrendFixture {
 protected:
  void SetUp() override {
    TrendFixture::SetUp();
    RegisterGraphPrepClasses();
    RegisterGraphFolderClasses();
    folder = NodCast<TNodGraphFolder>(brix->AddChild(TNodGraphFolder::StaticClass(), "GRAPH", true));
    ASSERT_NE(folder, nullptr);
    WebPreferences().GraphKind = 4;
    block = AnalogTrace("Flow");
    // Both samples lie in the recent past, 300 and 100 seconds ago, so the trace has values to
    // draw.
    Sample(block, LocalNow() - 300, "3");
    Sample(block, LocalNow() - 100, "4");
    // The graph links and the id fields name the block by its node id, so it needs one before a
    // page is written.
    root->AssignMissingIDs();
    ASSERT_NE(block->NodId(), 0);
  }
  void TearDown() override {
    WebPreferences().GraphKind = 0;
    TrendFixture::TearDown();
  }
  // Each call starts from a fresh page, so several requests in one test do not mix their output.
  // The optional query stands for the part after the question mark.
  std::string Page(int32_t arg, std::string_view query = {}) {
    NewPage(query);
    page->PageNode = folder;
    page->FormNode = folder;
    page->RequestPath = "/brix/GRAPH";
    page->Arg = arg;
    folder->HtmlPage(*page);
    return Out();
  }

  TNodGraphFolder* folder = nullptr;
  TNodFnctTraceIEAnalog* block = nullptr;
};

TEST_F(GraphFolderPage, IsTheGraphFolderWithItsPreferences) {
  EXPECT_EQ(::GraphFolder(), folder);
  ASSERT_NE(folder->TracePrefs(), nullptr);
  EXPECT_EQ(folder->PropertyNode(1)->GetName().Str(), "BrixGraphX");
  EXPECT_EQ(folder->PropertyNode(2)->GetName().Str(), "PrefTraces");
  // Covers 0 as well, the preference that counts as mode 3, and the viewer modes 1 and 2, which
  // show the grapher.
  for (int mode : {0, 1, 2, 3}) {
    WebPreferences().GraphKind = int16_t(mode);
    EXPECT_EQ(GraphPageMode(), 3) << mode;
  }
  WebPreferences().GraphKind = 4;
  EXPECT_EQ(GraphPageMode(), 4);
}

TEST_F(GraphFolderPage, TheTraceListLinksEachTraceToItsGraph) {
  const std::string out = Page(kGraphFolderArgTraces);
  EXPECT_NE(out.find("MoTRA=" + IntToText(block->NodId())), std::string::npos) << out;
  EXPECT_NE(out.find("Flow"), std::string::npos);
  // In the grapher mode the same link carries the encoded web path in place of the node id.
  WebPreferences().GraphKind = 3;
  EXPECT_NE(Page(kGraphFolderArgTraces).find("MoTRA=" + QueryEncodeValue(block->WebPath())), std::string::npos);
}

TEST_F(GraphFolderPage, PostedIdsChangeTheBlocksOnlyWhenPostedAndNotZero) {
  const std::string key = "C_" + IntToTextPadded(block->NodId(), 8);
  struct TCase {
    uint8_t method;
    std::string value;
    int16_t id;
  };
  // The cases share one block and run in order, so the one that succeeds comes last. A posted 0 is
  // refused as a number below 1, and a 7 sent by GET is refused although the token is right; both
  // leave the id at 0.
  const TCase cases[] = {{kHttpPost, "0", 0}, {kHttpGet, "7", 0}, {kHttpPost, "7", 7}};
  for (const TCase& c : cases) {
    NewPage();
    page->PageNode = folder;
    page->Method = c.method;
    page->AppendStr(key + "=" + c.value + "&VTOK=0123456789abcdef0123456789abcdef");
    page->ScanRequest();
    page->Arg = kGraphFolderArgTraces;
    folder->HtmlPage(*page);
    EXPECT_EQ(block->Id(), c.id) << c.value;
  }
}

TEST_F(GraphFolderPage, PreparationsAreListedAndDuplicated) {
  TNodGrphPrep* p1 = folder->NewPrep("Boiler");
  folder->NewPrep("Pumps");
  ASSERT_EQ(p1->GetName().Str(), "PREP1");
  std::string out = Page(kGraphFolderArgPreps);
  EXPECT_NE(out.find("Boiler"), std::string::npos);
  EXPECT_NE(out.find("Pumps"), std::string::npos);
  // The search box names the columns it reads (blanks written as &nbsp;).
  const auto written = [](const std::string& text) {
    std::string out;
    for (char c : HtmlEscapeText(text)) out += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return out;
  };
  const std::string legend(GetLangText(6981));
  const std::string search = std::string(GetLangText(90930)) + ": " + legend;
  EXPECT_NE(out.find(written(search) + "</td>"), std::string::npos) << out;
  EXPECT_NE(Page(kGraphFolderArgPrepsManaged)
                .find(written(search + ", " + std::string(GetLangText(15623))) + "</td>"),
            std::string::npos);
  // The installer's list: its move and copy links carry the session's token.
  const std::string token = "VTOK=0123456789abcdef0123456789abcdef&";
  out = Page(kGraphFolderArgPrepsManaged);
  for (const char* arg : {"/brix/GRAPH-4?", "/brix/GRAPH-5?", "/brix/GRAPH-7?"}) {
    const size_t link = out.find(arg);
    ASSERT_NE(link, std::string::npos) << arg;
    // The text is cut at the closing quote, so the token must be in this very link and not just
    // somewhere on the page.
    EXPECT_NE(out.substr(link, out.find('"', link) - link).find(token), std::string::npos) << arg;
  }
  // Without the token (or with a wrong one) a link copies and moves nothing.
  TNod* p2 = p1->NextSibling();
  for (const int32_t arg : {4, 5, 7}) {
    // The second query differs from the right token only in its last character.
    for (const std::string_view query : {"", "VTOK=0123456789abcdef0123456789abcdee&"}) {
      NewPage(query);
      page->PageNode = folder;
      // The item is chosen so that a move would show: the second preparation for argument 4 and
      // the first for 5. Moving the first one further up would change nothing and prove nothing.
      page->SetQueryParamNod("ITEM", arg == 4 ? p2 : p1);
      page->Arg = arg;
      folder->HtmlPage(*page);
      EXPECT_EQ(folder->FirstChildOfClass(TNodGrphPrep::StaticClass()), p1) << arg << query;
      EXPECT_EQ(p1->NextSibling(), p2) << arg << query;
      // The second preparation is still the last, so no copy was added either.
      EXPECT_EQ(p2->NextSibling(), nullptr) << arg << query;
    }
  }
  NewPage(token);
  page->PageNode = folder;
  page->SetQueryParamNod("ITEM", p1);
  page->Arg = 7;
  folder->HtmlPage(*page);
  TNod* copy = p1->NextSibling();
  ASSERT_NE(copy, nullptr);
  // PREP1 and PREP2 are taken, so the copy gets the next free name. It stands between the two,
  // directly behind its source.
  EXPECT_EQ(copy->GetName().Str(), "PREP3");
  EXPECT_EQ(copy->GetCaption(), "Boiler+");
  NewPage(token);
  page->PageNode = folder;
  page->SetQueryParamNod("ITEM", p1);
  page->Arg = 5;
  folder->HtmlPage(*page);
  // The order was source, copy, second; one step down puts the source behind its copy.
  EXPECT_EQ(copy->NextSibling(), p1);
}

TEST_F(GraphFolderPage, TheHtmlGraphOfOneTrace) {
  std::string out = Page(kGraphFolderArgGraph, "MoTRA=" + IntToText(block->NodId()));
  EXPECT_NE(out.find("jsGraphics"), std::string::npos);
  EXPECT_NE(out.find("MoTRA=" + IntToText(block->NodId()) + "&"), std::string::npos);
  // One pixel more than the 670 the folder asks for.
  EXPECT_NE(out.find("width:671px"), std::string::npos);
  // An unknown id draws nothing; no id is the preparation list.
  out = Page(kGraphFolderArgGraph, "MoTRA=999999");
  EXPECT_EQ(out.find("jsGraphics"), std::string::npos);
  // The grapher in the other modes.
  WebPreferences().GraphKind = 1;
  // Mode 1 is drawn by the grapher, so the trace is named by its path and the page has a frame
  // instead of a viewer object.
  out = Page(kGraphFolderArgGraph, "MoTRA=" + block->WebPath());
  EXPECT_NE(out.find("<iframe "), std::string::npos);
  EXPECT_EQ(out.find("<OBJECT"), std::string::npos);
}

TEST_F(GraphFolderPage, TheGraphGeneratorEntryFollowsTheGraphMode) {
  TNod* gui = brix->AddChild(TNodGUI::StaticClass(), "GUI", true);
  ASSERT_NE(gui, nullptr);
  // The menu folder is expected only after this pass, so the entries cannot be looked up earlier.
  Pass();
  ASSERT_NE(GUIMenuFolder(), nullptr);
  EXPECT_NE(FindMenuEntry(kGraphFolderArgTraces, folder), nullptr);
  EXPECT_NE(FindMenuEntry(kGraphFolderArgPreps, folder), nullptr);
  EXPECT_NE(FindMenuEntry(kGraphFolderArgPrepsManaged, folder), nullptr);
  // Mode 4, the built-in graph: no graph generator.
  EXPECT_EQ(FindMenuEntry(kGraphFolderArgGraph, folder), nullptr);
  WebPreferences().GraphKind = 3;
  // The test writes the preference directly, so it also has to ask for the update itself.
  folder->UpdateGrapherMenu();
  EXPECT_NE(FindMenuEntry(kGraphFolderArgGraph, folder), nullptr);
  // The second call must not register another entry. The folder remembers just one id, so a
  // duplicate would survive the switch to mode 4 and fail the last check.
  folder->UpdateGrapherMenu();
  WebPreferences().GraphKind = 4;
  folder->UpdateGrapherMenu();
  EXPECT_EQ(FindMenuEntry(kGraphFolderArgGraph, folder), nullptr);
}

}  // namespace
