/*
 * Checks the graph control by comparing its element and script calls with exact texts, then the
 * escaping of hostile texts and the reading of posted points. The fixture builds one graph with
 * fixed values, so the expected numbers can be traced back to Make.
 */
#include "trends/graphs/html_graph.h"

#include <gtest/gtest.h>

#include <string>

#include "web/toolkit/html_buffer.h"

namespace {

class HtmlGraph : public ::testing::Test {
 protected:
  // The tests create graphs with new and do not delete them; the page frees them here while it
  // still exists.
  void TearDown() override { page.FreeControls(); }

  THTMLGraph* Make(std::string_view legend = "Temp") {
    TGraphArea a;
    a.Width = 400;
    a.Height = 300;
    a.PointSize = 8;
    a.X = 30;
    a.Y = 10;
    a.AreaWidth = 360;
    a.AreaHeight = 260;
    a.XStart = -20;
    a.XEnd = 20;
    a.YStart = 0;
    a.YEnd = 80.5;
    a.YStep = 10;
    a.XStep = 5;
    return new THTMLGraph(&page, nullptr, nullptr, "G1", 1001, 2002, a, legend, "Out",
                          "\xB0"
                          "C",
                          "%", 1);
  }

  THTMLBuffer page;
};

TEST_F(HtmlGraph, WritesTheElementAndTheScriptCalls) {
  THTMLGraph* g = Make();
  THTMLGraphCurve* c = g->AddCurve("Law", 3, 2, "#FF0000", 2, kGraphEditY);
  c->AddPoint(kGraphPointMoveY, 0, -20, 70.25);
  c->AddPoint(kGraphPointMoveY | kGraphPointFixed, 4, 20, 0.125);
  // A curve without points still has to produce its call, with an empty text as the last argument.
  g->AddCurve("Empty", 0, 0, "#00FF00", 1, kGraphEditNone);
  EXPECT_EQ(g->ElementText(),
            "<TABLE id=\"G1\" TableLeft=0 TableTop=0 class=\"no-select\"></TABLE>");
  EXPECT_EQ(g->ScriptText(),
            "WGraphCreate(\"G1\",1001,8,2002,400,300,30,10,360,260,-20,20,0,80.5,5,10,"
            "\"Temp\",\"Out\",\"\\u00B0C\",\"%\",1);\r\n"
            "WGraphAddCurve(\"G1\",\"Law\",3,2,\"#FF0000\",2,2,\"\",\"\",0,0,0,0,0,"
            "\"4|-20|70.25;5|20|0.125|4;\");\r\n"
            "WGraphAddCurve(\"G1\",\"Empty\",0,0,\"#00FF00\",1,0,\"\",\"\",0,0,0,0,0,\"\");\r\n"
            "WGraphStart(\"G1\");\r\n");
  g->Render();
  EXPECT_NE(page.View().find("class=\"no-select\""), std::string::npos);
  EXPECT_NE(page.Features & kFeatureGraph, 0u);
}

TEST_F(HtmlGraph, TextsCannotLeaveTheirStringOrTheScript) {
  THTMLGraph* g = Make("a\"b\\c</script><img src=x>");
  const std::string script = g->ScriptText();
  EXPECT_NE(script.find("\"a\\\"b\\\\c<\\/script><img src=x>\""), std::string::npos) << script;
  EXPECT_EQ(script.find("</script>"), std::string::npos);
}

TEST_F(HtmlGraph, ReadsPostedPoints) {
  struct Case {
    const char* text;
    bool ok;
    double x, y;
  } cases[] = {{"1,5|2.25", true, 1.5, 2.25}, {"3|", true, 3, 0}, {"", false, 0, 0}};
  for (const Case& c : cases) {
    // Starting at -1 shows that the empty text really sets both values to 0 and does not just
    // leave them alone.
    double x = -1, y = -1;
    EXPECT_EQ(GraphPointFromText(c.text, x, y), c.ok) << c.text;
    EXPECT_EQ(x, c.x) << c.text;
    EXPECT_EQ(y, c.y) << c.text;
  }
}

}  // namespace
