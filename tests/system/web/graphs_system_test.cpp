// The trend graphs in the running station, from outside with curl: the
// graph folder's trace list and the HTML graph of one trace, a graph
// preparation's edit and graph pages with their drawing script, the
// built-in DrawGraph.js, the navigation carried by the session, a track
// deletion that needs a posted form with the session's token, and moves and
// copies by links that need it in the link.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/system/station/graphs_fixture.h"

namespace {

using namespace station_system;

class GraphsSystem : public TSharedStationHttpTest<GraphsSystem> {
 public:
  static constexpr std::string_view kIdentity = "Graphs_A";
  static bool Prepare(TStationDir& dir) { return PrepareGraphs(dir); }

 protected:
  static std::string Get(const std::string& path) {
    return Shell("curl -s --max-time 20 -u Admin:. " + Url(path));
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The numbers of the first series of the drawing (a curve's points).
  static size_t CurveNumbers(const std::string& page, const std::string& colour) {
    const size_t at = page.find("jg.Tw(\"" + colour + "\",2,new Array(");
    if (at == std::string::npos) return 0;
    const size_t end = page.find("))", at);
    return Count(page.substr(at, end - at), ",") - 1;
  }
};

TEST_F(GraphsSystem, ThePreparationDrawsItsTracks) {
  const std::string page = Get("/brix/GRAPH/PREP1-7");
  EXPECT_NE(page.find("588943"), std::string::npos) << page.substr(0, 2000);
  EXPECT_NE(page.find("var jg = new jsGraphics("), std::string::npos);
  // The curve: one point per pixel column at most, many columns in the
  // newest half day.
  const size_t numbers = CurveNumbers(page, "#0000FF");
  EXPECT_GT(numbers, 400u) << page.substr(page.find("jsGraphics"), 600);
  EXPECT_LT(numbers, 4u * 1000 + 8);
  // The second trace's curve beside it.
  EXPECT_GT(CurveNumbers(page, "#00A000"), 400u);
  EXPECT_NE(page.find("jg.Tw(\"#FF0000\",1,new Array(0,195,999,195));"), std::string::npos);
  // The threshold and the grid read in the unit of the curves (their own is empty).
  EXPECT_NE(page.find("jg.dS(\" 70 \xB0" "C \",35,180,\"#FFFFFF\");"), std::string::npos);
  // The legend names each curve with its unit beside its colour, and the
  // time axis says its unit on its last label (hours over half a day).
  EXPECT_NE(page.find(">Supply&nbsp;&lt;water&gt;&nbsp;(\xB0" "C)</td>"), std::string::npos);
  EXPECT_NE(page.find(">Return&nbsp;water&nbsp;(\xB0" "C)</td>"), std::string::npos);
  EXPECT_NE(page.find(" h\","), std::string::npos);
  // The legend's label from the tree, escaped for the script.
  EXPECT_EQ(page.find("<water>"), std::string::npos);
  EXPECT_NE(page.find("Supply \\x3Cwater\\x3E"), std::string::npos);
  EXPECT_NE(page.find("<Input type=hidden Id=\"MyTimeScale\" value=43200>"), std::string::npos);
}

TEST_F(GraphsSystem, TheDrawingScriptIsServed) {
  const std::string page = Get("/brix/GRAPH/PREP1-7");
  const std::string src = Match(page, "src=\"([^\"]*588943[^\"]*)\"");
  ASSERT_FALSE(src.empty()) << page.substr(0, 1500);
  const std::string script = Get(src);
  EXPECT_NE(script.find("function jsGraphics(id)"), std::string::npos) << script.substr(0, 200);
  EXPECT_NE(script.find("GrScale="), std::string::npos);
}

TEST_F(GraphsSystem, TheFolderListsTracesAndDrawsOne) {
  const std::string list = Get("/brix/GRAPH-0");
  const std::string id = Match(list, "MoTRA=([0-9]+)");
  ASSERT_FALSE(id.empty()) << list.substr(0, 3000);
  EXPECT_NE(list.find("Boiler&nbsp;temp"), std::string::npos);
  const std::string graph = Get("/brix/GRAPH-1?MoTRA=" + id);
  EXPECT_NE(graph.find("jg.Tw(\"#000000\",1,new Array("), std::string::npos)
      << graph.substr(0, 3000);
  EXPECT_NE(graph.find("MoTRA=" + id + "&"), std::string::npos);
  // The preparation list.
  EXPECT_NE(Get("/brix/GRAPH-2").find("Boiler&nbsp;room"), std::string::npos);
}

// The start of the window the navigation bar shows ("dd/mm/yyyy hh:mm - ").
constexpr const char* kWindowStart =
    "<td nowrap valign=top>([0-9/]+(?:&nbsp;| )[0-9:]+)(?:&nbsp;| )-(?:&nbsp;| )</td>";

TEST_F(GraphsSystem, NavigationKeepsTheWindowInTheSession) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string first = Curl(Url(prefix + "/brix/GRAPH/PREP1-7"));
  const std::string control = Match(first, "new jsGraphics\\(\"([A-Za-z0-9_]+)\"\\)");
  ASSERT_FALSE(control.empty());
  const std::string dates = Match(first, kWindowStart);
  // One window back, then the same page again: the session kept the move.
  const std::string back =
      Curl(Url(prefix + "/brix/GRAPH/PREP1-7?" + control + "_GBp=-43200"));
  const std::string moved = Match(back, kWindowStart);
  ASSERT_FALSE(dates.empty()) << first.substr(first.find("MyTimeScale") - 1500, 1600);
  EXPECT_NE(moved, dates) << dates;
  const std::string again = Curl(Url(prefix + "/brix/GRAPH/PREP1-7"));
  EXPECT_EQ(Match(again, kWindowStart), moved);
  // A period of one hour.
  const std::string hour = Curl(Url(prefix + "/brix/GRAPH/PREP1-7?" + control + "_GSql=2"));
  EXPECT_NE(hour.find("Id=\"MyTimeScale\" value=3600>"), std::string::npos);
}

TEST_F(GraphsSystem, ATrackIsDeletedOnlyByAPostWithTheToken) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string path = prefix + "/brix/GRAPH/PREP1-4?ITEM=/brix/GRAPH/PREP1/TRKG1";
  Curl(Url(path));
  std::string edit = Curl(Url(prefix + "/brix/GRAPH/PREP1-0"));
  EXPECT_NE(edit.find("TRKG1"), std::string::npos);
  const std::string token = Token(edit);
  ASSERT_FALSE(token.empty());
  Curl("-d 'VTOK=" + token + "' " + Url(path));
  for (int attempt = 0; attempt < 40; ++attempt) {
    edit = Curl(Url(prefix + "/brix/GRAPH/PREP1-0"));
    if (edit.find("TRKG1") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(edit.find("TRKG1"), std::string::npos);
}

TEST_F(GraphsSystem, MovesAndCopiesNeedTheTokenInTheLink) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const auto edit = [&] { return Curl(Url(prefix + "/brix/GRAPH/PREP1-0")); };
  // Whether the first trace is listed before the second.
  const auto in_order = [](const std::string& page) {
    const size_t first = page.find("Supply&nbsp;&lt;water&gt;");
    const size_t second = page.find("Return&nbsp;water");
    return first != std::string::npos && second != std::string::npos && first < second;
  };
  std::string page = edit();
  ASSERT_TRUE(in_order(page)) << page.substr(0, 3000);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());
  // The page's own move and copy links carry the token.
  EXPECT_NE(page.find("PREP1-3?"), std::string::npos);
  EXPECT_NE(Match(page, "(PREP1-3\\?[^\"]*VTOK=" + token + ")"), "");
  EXPECT_NE(Match(page, "(PREP1-5\\?[^\"]*VTOK=" + token + ")"), "");
  const std::string folder = Curl(Url(prefix + "/brix/GRAPH-3"));
  EXPECT_NE(Match(folder, "(GRAPH-7\\?[^\"]*VTOK=" + token + ")"), "") << folder.substr(0, 3000);
  // Without the token, or with another one, nothing moves and nothing is
  // copied.
  const std::string track = "ITEM=/brix/GRAPH/PREP1/TRKT1&";
  for (const std::string& bad :
       {std::string(), std::string("VTOK=00000000000000000000000000000000&")}) {
    Curl(Url(prefix + "/brix/GRAPH/PREP1-3?" + track + bad));
    Curl(Url(prefix + "/brix/GRAPH/PREP1-5?" + track + bad));
    Curl(Url(prefix + "/brix/GRAPH-7?ITEM=/brix/GRAPH/PREP1&" + bad));
  }
  page = edit();
  EXPECT_TRUE(in_order(page));
  EXPECT_EQ(page.find("Supply&nbsp;&lt;water&gt;+"), std::string::npos) << "no copy of the track";
  EXPECT_EQ(Curl(Url(prefix + "/brix/GRAPH-3")).find("Boiler&nbsp;room+"), std::string::npos)
      << "no copy of the preparation";
  // With the token the move is made; moved back, the station is as it was.
  Curl(Url(prefix + "/brix/GRAPH/PREP1-3?" + track + "VTOK=" + token + "&"));
  EXPECT_FALSE(in_order(edit()));
  Curl(Url(prefix + "/brix/GRAPH/PREP1-2?" + track + "VTOK=" + token + "&"));
  EXPECT_TRUE(in_order(edit()));
}

}  // namespace
