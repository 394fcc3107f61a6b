/*
 * Checks the trend-graph control from window choice to script text, by putting samples into trace
 * blocks, adding tracks to a control and comparing its window, merged points and output. The
 * window start is read from the session when a control is constructed, so a test that needs a
 * fixed window makes one control to learn the keys, writes the session value, calls NewPage and
 * builds a second control. Expected pixels mostly rest on period kind 1 at width 900, where one
 * second is one column, and on height 400.
 */
#include "trends/graphs/trend_graph.h"

#include <gtest/gtest.h>

#include "kernel/lib/date_text.h"
#include "trends/graphs/trend_test_support.h"

namespace {

class TrendGraph : public trend_test::TrendFixture {
 protected:
  // The page owns the returned control, so tests never delete it. Ids and keys needed after
  // NewPage are copied into strings first.
  THTMLCtrlGrphHTML* Graph(int32_t now, uint8_t kind = 1, int32_t width = 900,
                           bool navigation = true, int32_t height = 400) {
    return new THTMLCtrlGrphHTML(page.get(), ress, nullptr, nullptr, width, height, now, kind,
                                 "#FFFFFF", 10, true, navigation);
  }
  // A null block leaves the path empty, which AddTrace refuses for a trace kind. Maximum and
  // Minimum both stay 0, and equal limits select the automatic scale.
  static TrackDescriptor Track(TNod* block, uint8_t kind = kTrackAnalog) {
    TrackDescriptor d;
    d.Kind = kind;
    d.Path = block != nullptr ? block->FullPath() : std::string();
    d.Colour = 0xFF0000;
    return d;
  }
  static std::string Window(const THTMLCtrlGrph& g) {
    return FormatSecs(g.Start(), 1) + " - " + FormatSecs(g.Start() + g.Span(), 1);
  }
  // The fallback "none" makes an absent key differ from every stored number.
  std::string StartKeyValue(const THTMLCtrlGrph& g) {
    return page->GetSessVarStr(g.StartKey(), "none");
  }
};

TEST_F(TrendGraph, PeriodKindsHaveTheirSpansStepsAndCaptions) {
  const int32_t spans[] = {60, 900, 3600, 43200, 86400, 604800, 2678400, 31622400};
  const int32_t steps[] = {10, 60, 600, 3600, 3600, 86400, 86400, 2678400};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(PeriodSeconds(k), spans[k]) << k;
    EXPECT_EQ(PeriodStep(k), steps[k]) << k;
  }
  // Kinds outside 0..7 on either side fall back to the span of a day.
  EXPECT_EQ(PeriodSeconds(8), 86400);
  EXPECT_EQ(PeriodSeconds(-1), 86400);
  EXPECT_EQ(ClampPeriodKind(12), 7);
  EXPECT_EQ(PeriodCaption(1), "1/4 Hour");
  EXPECT_EQ(PeriodCaption(3), "1/2 Day");
  EXPECT_EQ(PeriodCaption(7), "Year");
}

// The newest sample, 10:07:12, is carried up to the next whole minute, the step of kind 1. That
// gives an end of 10:08 and, 900 seconds earlier, a start of 09:53; the 09:00 sample falls
// outside.
TEST_F(TrendGraph, AFreshSessionShowsTheWindowEndingWithTheNewestSample) {
  auto* a = AnalogTrace("A");
  Sample(a, At(1, 1, 9, 0, 0), "1");
  Sample(a, At(1, 1, 10, 7, 12), "2");
  THTMLCtrlGrphHTML* g = Graph(At(1, 1, 10, 7, 30));
  EXPECT_TRUE(g->Follow());
  ASSERT_TRUE(g->AddTrace(Track(a)));
  EXPECT_EQ(Window(*g), "01/01/23 09:53 - 01/01/23 10:08");
  // The session keeps the window shown: the next page shows it again.
  EXPECT_EQ(StartKeyValue(*g), std::to_string(At(1, 1, 9, 53, 0)));
  NewPage();
  // Now is 22 minutes later, but the stored start wins over following the samples, so the window
  // must not move.
  THTMLCtrlGrphHTML* again = Graph(At(1, 1, 10, 30, 0));
  again->AddTrace(Track(a));
  EXPECT_FALSE(again->Follow());
  EXPECT_EQ(Window(*again), "01/01/23 09:53 - 01/01/23 10:08");
}

// Each case sets a start and kind in the session, reloads with one query pair and compares the
// resulting window.
TEST_F(TrendGraph, NavigationMovesTheWindow) {
  struct TCase {
    const char* name;
    int32_t start;  // the session's window start
    uint8_t kind;
    std::string query;  // after the key
    int32_t now;
    const char* window;
  };
  const int32_t now = At(6, 15, 12, 0, 0);
  // A start is aligned down to the step of its kind, so 08:00 becomes 00:00 for kind 6. A move
  // past now is held back: 11:50 plus 900 would end at 12:20, so the window ends at 12:00. GrScale
  // gives the clicked offset in seconds, negative to zoom out. For -300 the click is 11:05, half
  // an hour before is 10:35, and the ten-minute step gives 10:30. For 1800 the click is 11:30,
  // less 450 seconds is 11:22:30, aligned to 11:22.
  const TCase cases[] = {
      {"one month on from December", At(12, 20, 8, 0, 0) - 365 * 86400, 6, "_GBp=2678400",
       At(12, 31, 0, 0, 0), "20/01/23 00:00 - 20/02/23 00:00"},
      {"one month back from January", At(1, 20, 8, 0, 0), 6, "_GBp=-2678400", now,
       "20/12/22 00:00 - 20/01/23 00:00"},
      {"a move past now", At(6, 15, 11, 50, 0), 1, "_GBp=900", now,
       "15/06/23 11:45 - 15/06/23 12:00"},
      {"one step back", At(6, 15, 11, 0, 0), 1, "_GBp=-60", now,
       "15/06/23 10:59 - 15/06/23 11:14"},
      {"zoom out around a click", At(6, 15, 11, 0, 0), 1, "GrScale=-300", now,
       "15/06/23 10:30 - 15/06/23 11:30"},
      {"zoom in around a click", At(6, 15, 11, 0, 0), 2, "GrScale=1800", now,
       "15/06/23 11:22 - 15/06/23 11:37"},
      {"another kind", At(6, 15, 11, 7, 0), 1, "_GSql=2", now,
       "15/06/23 11:00 - 15/06/23 12:00"},
  };
  for (const TCase& c : cases) {
    NewPage();
    // The control id is known once a control exists: make one to learn it.
    THTMLCtrlGrphHTML* probe = Graph(now, c.kind);
    const std::string id = probe->ControlId();
    const std::string start_key = probe->StartKey();
    const std::string kind_key = probe->KindKey();
    page->SetSessVarInt(start_key, c.start);
    page->SetSessVarInt(kind_key, c.kind);
    const bool keyed = c.query[0] == '_';
    // Pairs starting with an underscore belong to one control and need its id in front; GrScale is
    // sent without an id.
    NewPage((keyed ? id : std::string()) + c.query);
    THTMLCtrlGrphHTML* g = Graph(c.now, c.kind);
    // The session keys are made from the id, so the second control finds the prepared values only
    // if it gets the same id as the probe.
    EXPECT_EQ(g->ControlId(), id);
    EXPECT_EQ(Window(*g), c.window) << c.name;
    // The move pair must be gone from the query once the control has applied it.
    EXPECT_FALSE(page->HasQueryParam(id + "_GBp")) << c.name;
  }
}

TEST_F(TrendGraph, ModeKeysChooseTheOldestOrTheNewestSamples) {
  auto* a = AnalogTrace("A");
  Sample(a, At(3, 1, 6, 20, 0), "1");
  Sample(a, At(3, 1, 11, 0, 0), "2");
  const int32_t now = At(3, 2, 12, 0, 0);
  THTMLCtrlGrphHTML* probe = Graph(now, 2);
  const std::string id = probe->ControlId();
  // A start a month before the samples shows that the mode key, not the session, decides the
  // window.
  page->SetSessVarInt(probe->StartKey(), At(2, 1, 0, 0, 0));
  NewPage(id + "_GBpl=0");
  THTMLCtrlGrphHTML* g = Graph(now, 2);
  EXPECT_TRUE(g->FromFirst());
  // The window is checked only after the track is added, because the oldest sample is known only
  // once a block is loaded.
  g->AddTrace(Track(a));
  EXPECT_EQ(FormatSecs(g->Start(), 1), "01/03/23 06:20");
  NewPage(id + "_GBpl=1");
  g = Graph(now, 2);
  g->AddTrace(Track(a));
  // The newest sample lies exactly on a ten-minute step at 11:00, yet the end is 11:10, one step
  // further, so the sample falls inside the window and not on its edge.
  EXPECT_EQ(Window(*g), "01/03/23 10:10 - 01/03/23 11:10");
}

TEST_F(TrendGraph, TracksAreRefusedPastTwentyAndWithoutPath) {
  auto* a = AnalogTrace("A");
  THTMLCtrlGrphHTML* g = Graph(At(1, 1, 12, 0, 0));
  TrackDescriptor none;
  EXPECT_FALSE(g->AddTrace(none));
  EXPECT_FALSE(g->AddTrace(Track(nullptr)));
  TrackDescriptor threshold;
  threshold.Kind = kTrackThreshold;
  // Thresholds need no path. Nineteen of them and one trace fill the 20 places, so the next trace
  // is refused for the count alone.
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(g->AddTrace(threshold)) << i;
  EXPECT_TRUE(g->AddTrace(Track(a)));
  EXPECT_FALSE(g->AddTrace(Track(a)));
  EXPECT_EQ(g->TrackCount(), 20);
}

TEST_F(TrendGraph, SamplesMergeIntoOnePointPerColumn) {
  auto* a = AnalogTrace("A");
  const int32_t t0 = At(1, 1, 11, 0, 0);
  // Kind 1 at width 900: one second per pixel.
  Sample(a, t0 + 100, "3");
  Sample(a, t0 + 200, "5");
  Sample(a, t0 + 200 + 0, "9");  // same time: refused by the store
  THTMLCtrlGrphHTML* g = Graph(At(1, 1, 12, 0, 0));
  page->SetSessVarInt(g->StartKey(), t0);
  NewPage();
  g = Graph(At(1, 1, 12, 0, 0));
  // The columns below are offsets from t0, so they hold only if the stored start was taken over
  // unchanged.
  ASSERT_EQ(g->Start(), t0);
  g->AddTrace(Track(a));
  // This refers to the track's own vector, so the merge made by AddPoint below shows up in it.
  const auto& points = g->Track(0)->Points();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].X, 100);
  EXPECT_EQ(points[1].X, 200);
  // Two samples in one column: first, last, the bar between them.
  THCGTrace& t = *g->Track(0);
  // AddPoint is called directly because the store refuses a second sample at the same time.
  t.AddPoint(t0 + 200, 8);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].First, 5);
  EXPECT_EQ(points[1].Last, 8);
  EXPECT_EQ(points[1].Max, 8);
  EXPECT_EQ(points[1].Min, 5);
  EXPECT_EQ(points[1].Count, 2);
  std::string out;
  t.Draw(1, "#FFFFFF", out);
  // Auto scale over 3..8: margin 1, so 2..9; the bar spans rows of 8 and 5.
  EXPECT_EQ(t.Descriptor().Minimum, 2);
  EXPECT_EQ(t.Descriptor().Maximum, 9);
  // The line arrives at the column's first value, then the bar runs from its maximum to its
  // minimum. The rows are computed after Draw, when the fitted limits are in place.
  EXPECT_NE(out.find("100," + std::to_string(t.ValueToY(3)) + ",200," +
                     std::to_string(t.ValueToY(5)) + ",200," + std::to_string(t.ValueToY(8)) +
                     ",200," + std::to_string(t.ValueToY(5)) + "));"),
            std::string::npos)
      << out;
}

// Equal samples leave no range to scale, so one unit is added on each side: 5 gives 4..6 and lies
// at row 200 of 400. A value above the maximum is held at row 0.
TEST_F(TrendGraph, AConstantTraceIsScaledAroundItsValue) {
  auto* a = AnalogTrace("A");
  const int32_t t0 = At(1, 1, 11, 50, 0);
  Sample(a, t0, "5");
  Sample(a, t0 + 60, "5");
  THTMLCtrlGrphHTML* g = Graph(At(1, 1, 12, 0, 0));
  g->AddTrace(Track(a));
  std::string out;
  g->Track(0)->Draw(1, "#FFFFFF", out);
  EXPECT_EQ(g->Track(0)->Descriptor().Minimum, 4);
  EXPECT_EQ(g->Track(0)->Descriptor().Maximum, 6);
  EXPECT_EQ(g->Track(0)->ValueToY(5), 200);
  EXPECT_EQ(g->Track(0)->ValueToY(100), 0);
}

// The samples outside the window become points on its edges. At t0, halfway between 0 and 10, the
// value is 5; at column 900, 800 of the 900 seconds from 10 to 100 have passed, which gives 90.
TEST_F(TrendGraph, EdgePointsLieOnTheLineBetweenTheSamples) {
  auto* a = AnalogTrace("A");
  const int32_t t0 = At(1, 1, 11, 0, 0);
  Sample(a, t0 - 100, "0");
  Sample(a, t0 + 100, "10");
  Sample(a, t0 + 1000, "100");
  THTMLCtrlGrphHTML* g = Graph(At(1, 1, 12, 0, 0));
  page->SetSessVarInt(g->StartKey(), t0);
  NewPage();
  g = Graph(At(1, 1, 12, 0, 0));
  g->AddTrace(Track(a));
  const auto& p = g->Track(0)->Points();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].X, 0);
  EXPECT_DOUBLE_EQ(p[0].Last, 5);
  EXPECT_EQ(p[2].X, 900);
  EXPECT_DOUBLE_EQ(p[2].Last, 10 + 90.0 * 800 / 900);
}

TEST_F(TrendGraph, ADigitalLaneRunsToThePresent) {
  auto* d = DigitalTrace("D");
  const int32_t t0 = At(1, 1, 11, 0, 0);
  Sample(d, t0 + 100, "1");
  Sample(d, t0 + 300, "0");
  THTMLCtrlGrphHTML* g = Graph(t0 + 600);
  page->SetSessVarInt(g->StartKey(), t0);
  NewPage();
  g = Graph(t0 + 600);
  g->AddTrace(Track(d, kTrackDigital));
  const auto& p = g->Track(0)->Points();
  // Two samples and a closing point at now, 600 seconds into the window. The on state fills
  // columns 100 to 300, and the off state is drawn from 300 only as far as 600, not to the
  // window's end.
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].X, 600);
  std::string out;
  g->Track(0)->Draw(1, "#FFFFFF", out);
  // Lane 1 of 20 at height 400: base 380, top 370.
  EXPECT_EQ(out,
            "jg.setColor(\"#FF0000\");\rjg.setStroke(1);\r"
            "jg.dL(0,379,900,379);\r"
            "jg.fillRect(100,370,200,10);\r"
            "jg.dL(300,379,600,379);\r");
}

// A lane keeps every sample: one with more samples than the graph has
// columns is still drawn to the end of the window, not cut at the width.
TEST_F(TrendGraph, ALaneOfMoreSamplesThanColumnsReachesTheWindowsEnd) {
  auto* d = DigitalTrace("D");
  d->SetChildLong(TNodFnctTrace::kPropStep, 2000);
  const int32_t t0 = At(1, 1, 11, 0, 0);
  // The value flips every ten samples, so samples 1190 to 1199 are on and the trace ends in the on
  // state.
  for (int i = 0; i < 1200; ++i) Sample(d, t0 + 3 * i, (i / 10) % 2 != 0 ? "1" : "0");
  // Were samples dropped by the block itself, the point count below would say nothing about the
  // graph.
  ASSERT_EQ(d->SampleCount(), 1200);
  THTMLCtrlGrphHTML* g = Graph(t0 + 3600, 2);
  page->SetSessVarInt(g->StartKey(), t0);
  NewPage();
  // Kind 2 at width 900 is four seconds per column. With samples three seconds apart some share a
  // column, and a lane must still keep them separate.
  g = Graph(t0 + 3600, 2);
  ASSERT_TRUE(g->AddTrace(Track(d, kTrackDigital)));
  ASSERT_EQ(g->Start(), t0);
  const auto& p = g->Track(0)->Points();
  ASSERT_EQ(p.size(), 1201u) << "every sample, then the present";
  EXPECT_EQ(p[1199].X, g->TimeToX(t0 + 3 * 1199));
  EXPECT_GT(p[1199].X, 890);
  std::string out;
  g->Track(0)->Draw(1, "#FFFFFF", out);
  // The last change (on at sample 1190) is filled up to the present.
  EXPECT_NE(out.find("jg.fillRect(" + std::to_string(g->TimeToX(t0 + 3 * 1199))), std::string::npos)
      << out.substr(out.size() > 300 ? out.size() - 300 : 0);
}

// In 300 columns a month gets about 25 and its name is shortened; in 800 it gets about 66 and is
// written in full.
TEST_F(TrendGraph, TheTimeAxisLabelsFollowTheKind) {
  THTMLCtrlGrphHTML* g = Graph(At(3, 1, 0, 0, 0), 7, 300);
  const std::string year = g->DrawingScript();
  EXPECT_NE(year.find("jg.dS(\"Jan.\""), std::string::npos) << year;
  EXPECT_EQ(year.find("January"), std::string::npos);
  NewPage();
  store.vars.clear();  // a fresh session each time
  g = Graph(At(3, 1, 0, 0, 0), 7, 800);
  EXPECT_NE(g->DrawingScript().find("jg.dS(\"January\""), std::string::npos);
  NewPage();
  store.vars.clear();  // a fresh session each time
  g = Graph(At(1, 2, 0, 0, 0), 5, 800);  // a Monday
  const std::string week = g->DrawingScript();
  EXPECT_NE(week.find("jg.dL(0,400,799,400);"), std::string::npos);
  EXPECT_NE(week.find("Tuesday 27"), std::string::npos) << week;
  // The tick at column 0 shows that the week's window starts on a day boundary. Ticks run from row
  // 400 down to 420, below the plot.
  EXPECT_NE(week.find("jg.dL(0,400,0,420);"), std::string::npos);
}

// Level 25 on a scale of 0..100 lies a quarter up from the bottom, which is row 300 of 400.
TEST_F(TrendGraph, ThresholdsAndGridsDrawTheirLines) {
  THTMLCtrlGrphHTML* g = Graph(At(1, 1, 12, 0, 0), 1, 900, true, 400);
  TrackDescriptor threshold;
  threshold.Kind = kTrackThreshold;
  threshold.Maximum = 100;
  threshold.Minimum = 0;
  threshold.Level = 25;
  // The literal is split because a hex escape takes in every hex digit that follows, and C is one.
  threshold.Unit = "\xB0" "C";
  g->AddTrace(threshold);
  std::string out;
  g->Track(0)->Draw(1, "#FFFFFF", out);
  EXPECT_EQ(out.substr(0, 45), "jg.Tw(\"#000000\",1,new Array(0,300,900,300));\r");
  EXPECT_NE(out.find("jg.dS(\" 25 "), std::string::npos);
  // A grid with step 0 draws only its time lines; a tiny step is bounded.
  TrackDescriptor grid;
  grid.Kind = kTrackGrid;
  grid.Maximum = 1000;
  grid.Minimum = 0;
  g->AddTrace(grid);
  out.clear();
  g->Track(1)->Draw(2, "#FFFFFF", out);
  EXPECT_EQ(out.find("jg.dS"), std::string::npos);
  // Time lines for kind 1 are a minute apart, 60 columns here, each drawn from the bottom row to
  // the top.
  EXPECT_NE(out.find("new Array(60,400,60,0,120,400,120,0"), std::string::npos) << out;
  // Level is the value step of a grid. A step of 0.001 over 1000 would mean a million lines, so
  // the output is held to a line and a label per pixel row, plus the time grid.
  grid.Level = 0.001;
  g->AddTrace(grid);
  out.clear();
  g->Track(2)->Draw(3, "#FFFFFF", out);
  EXPECT_LE(std::count(out.begin(), out.end(), '\r'), 1 + 2 * 400);
}

TEST_F(TrendGraph, RenderWritesTheDrawingAndEscapesTreeTexts) {
  auto* a = AnalogTrace("A");
  const int32_t now = At(1, 1, 12, 0, 0);
  Sample(a, now - 120, "1.5");
  Sample(a, now - 60, "2");
  THTMLCtrlGrphHTML* g = Graph(now);
  g->SetExtraQuery("MoTRA=12");
  TrackDescriptor d = Track(a);
  d.Label = "it's <b>";
  g->AddTrace(d);
  g->Render();
  const std::string out = Out();
  EXPECT_NE(page->Features & kFeatureDrawGraph, 0u);
  EXPECT_NE(out.find("var jg = new jsGraphics(\"" + g->ControlId() + "\");"), std::string::npos);
  EXPECT_NE(out.find("jg.setFont(\"arial\",\"10px\",Font.PLAIN);"), std::string::npos);
  EXPECT_NE(out.find("jg.paint();\rjg.TextID='MyText_0';"), std::string::npos);
  // Columns run from 0 to 900 inclusive, so the division is one pixel wider than the graph.
  EXPECT_NE(out.find("height:400px;width:901px;"), std::string::npos);
  // The label comes from the tree, so neither its tag nor its apostrophe may appear raw anywhere
  // in the output.
  EXPECT_EQ(out.find("<b>"), std::string::npos);
  EXPECT_EQ(out.find("it's"), std::string::npos);
  EXPECT_NE(out.find("MoTRA=12&" + g->ControlId() + "_GBpl=0&GrWidth="), std::string::npos);
  EXPECT_NE(out.find("<Input type=hidden Id=\"MyTimeScale\" value=900>"), std::string::npos);
  EXPECT_NE(out.find("<option value=\"1\" selected"), std::string::npos) << out;
}

// The browser size replaces the constructor's, less 40 in width and 118 in height: 1240 by 818
// gives 1200 by 700. GrWidth=10 falls below the minimum and gives 50 even though 10000 was passed;
// without GrHeight, the passed height of 1 is raised to 50.
TEST_F(TrendGraph, TheWindowSizeFollowsTheBrowserWindow) {
  NewPage("GrWidth=1240&GrHeight=818");
  THTMLCtrlGrphHTML* g = Graph(At(1, 1, 12, 0, 0));
  EXPECT_EQ(g->Width(), 1200);
  EXPECT_EQ(g->Height(), 700);
  NewPage("GrWidth=10");
  g = Graph(At(1, 1, 12, 0, 0), 1, 10000, true, 1);
  EXPECT_EQ(g->Width(), 50);
  EXPECT_EQ(g->Height(), 50);
}

}  // namespace
