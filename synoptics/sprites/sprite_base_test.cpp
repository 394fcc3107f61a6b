// The sprites' drawing vocabulary: the scale geometry at its edges and the
// markup of the pictures, labels, displays and gauges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kernel/lib/file_ids.h"
#include "synoptics/sprites/sprite_bool.h"
#include "web/toolkit/page_test_support.h"

namespace {

// NaN compares false against both ends of a scale and has no defined conversion to an integer, so
// the table includes it as a value of its own; the cursor is expected at 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the geometry table, filled by position. max stands before min, as in the ScaleZones
// parameters, and both are plain doubles, so a swapped pair would still compile.
struct TZoneCase {
  const char* name;
  int32_t width;
  double value, max, min, low, high;
  // Expected result in the order Cursor, Low, Middle, High; -1 means the zone and its separator
  // are both absent.
  TScaleZones want;
};

// Zones and one-pixel separators together fill the width. With thresholds 20 and 80 on 0..100 over
// 200 pixels, the positions are 40 and 160: low is 40 - 1 = 39, middle 160 - 40 - 1 = 119, high
// 200 - 160 = 40, and 39 + 1 + 119 + 1 + 40 = 200.
TEST(ScaleZones, Edges) {
  // Equal thresholds at 50 share one separator: 99 + 1 + 100, with the middle at -1. In the tank
  // row positions truncate: low 12 on 10..20 over 23 pixels gives 4.6, so 4, and a zone of 3. With
  // a zero span the minimum wins a tie, so value 10 on 10..10 gives cursor 0 while 10.5 gives the
  // full width. The 1e300 entries would not fit an int32_t once scaled, and must land on the ends.
  const TZoneCase cases[] = {
      {"middle value", 200, 50, 100, 0, 20, 80, {100, 39, 119, 40}},
      {"value at the minimum", 200, 0, 100, 0, 20, 80, {0, 39, 119, 40}},
      {"value below the minimum", 200, -5, 100, 0, 20, 80, {0, 39, 119, 40}},
      {"value at the maximum", 200, 100, 100, 0, 20, 80, {200, 39, 119, 40}},
      {"value above the maximum", 200, 1e300, 100, 0, 20, 80, {200, 39, 119, 40}},
      {"value not a number", 200, kNaN, 100, 0, 20, 80, {0, 39, 119, 40}},
      {"both thresholds below the scale", 200, 50, 100, 0, -20, -10, {100, -1, 200, -1}},
      {"high threshold at the minimum", 200, 50, 100, 0, -20, 0, {100, -1, 200, -1}},
      {"low threshold at the width", 200, 50, 100, 0, 100, 120, {100, -1, 200, -1}},
      {"thresholds around the scale", 200, 50, 100, 0, -10, 110, {100, -1, 200, -1}},
      {"low threshold below the scale", 200, 50, 100, 0, -10, 50, {100, -1, 99, 100}},
      {"high threshold above the scale", 200, 50, 100, 0, 50, 150, {100, 99, 100, -1}},
      {"equal thresholds", 200, 50, 100, 0, 50, 50, {100, 99, -1, 100}},
      {"zero span, below", 200, 5, 10, 10, 0, 0, {0, -1, 200, -1}},
      {"zero span, at the minimum", 200, 10, 10, 10, 0, 0, {0, -1, 200, -1}},
      {"zero span, above", 200, 10.5, 10, 10, 0, 0, {200, -1, 200, -1}},
      {"tank width, offset scale", 23, 15, 20, 10, 12, 18, {11, 3, 13, 5}},
      {"thresholds saturate", 200, 50, 100, 0, -1e300, 1e300, {100, -1, 200, -1}},
  };
  for (const TZoneCase& c : cases) {
    // Puts the row's name into each failure message, since the expectations below are shared by
    // every row.
    SCOPED_TRACE(c.name);
    const TScaleZones z = ScaleZones(c.width, c.value, c.max, c.min, {c.low, c.high});
    EXPECT_EQ(z.Cursor, c.want.Cursor);
    EXPECT_EQ(z.Low, c.want.Low);
    EXPECT_EQ(z.Middle, c.want.Middle);
    EXPECT_EQ(z.High, c.want.High);
  }
}

// A sprite of the plain Boolean family stands for the base: the vocabulary
// is the same for every family.
class SpriteVocabulary : public page_test::PageFixture {
 protected:
  // The fixture's own SetUp runs first because folder and page come from it. A fatal failure here
  // keeps the test body from running, so the tests use sprite without checking it again.
  void SetUp() override {
    PageFixture::SetUp();
    sprite = NodCast<TNodSpriteBool>(folder->AddChild(TNodSpriteBool::StaticClass(), "Sprite", true));
    ASSERT_NE(sprite, nullptr);
    // Drops whatever setup wrote, so that tests comparing the whole of Out() see just their own
    // drawing.
    ClearOut();
  }
  // The address a built-in picture is expected to have in the markup, from its file id.
  std::string Pic(uint32_t id) { return "/WEB/LIB.gif-" + std::to_string(id); }
  TNodSpriteBool* sprite = nullptr;
};

TEST_F(SpriteVocabulary, PicturesAndLabels) {
  // The last two texts become the left and right margins in pixels, and the quote in the title
  // must be escaped to stay inside its attribute.
  sprite->ImageHint(*page, kSpriteLinkUp, "a\"b", "3", "0");
  EXPECT_EQ(Out(), "<img style=\"border:0px;margin-left:3px;margin-right:0px;\" src=\"" +
                       Pic(kSpriteLinkUp) + "\"  title=\"a&quot;b\">");
  ClearOut();
  sprite->ImageHintCell(*page, 0, "nothing");
  EXPECT_EQ(Out(), "<td></td>");  // picture 0 draws nothing
  ClearOut();
  sprite->LabelCell(*page, "<b>");
  EXPECT_EQ(Out(),
            "<td><span style=\"font-size:12px;font-weight:Bold;margin-left:3px;margin-right:3px;\">"
            "&lt;b&gt;</span></td>");
  ClearOut();
  // A height of 0 writes no height declaration, and the cell is left open for the caller to fill
  // and close.
  sprite->OpenCell(*page, 204, 0);
  EXPECT_EQ(Out(), "<td style=\"width:204px;padding-left:3px;padding-right:3px;\">");
}

TEST_F(SpriteVocabulary, PopupPicture) {
  sprite->ImagePopup(*page, kSpriteLinkUp, {}, "T", "3", "3");
  EXPECT_NE(Out().find("cursor:pointer"), std::string::npos);
  EXPECT_NE(Out().find("title=\"T\""), std::string::npos);
  EXPECT_EQ(Out().find("OnClick"), std::string::npos);  // no URL, no click script
  ClearOut();
  sprite->ImagePopup(*page, kSpriteLinkUp, "/x?a='1\"", {}, "3", "3");
  const std::string out = Out();
  // Fatal, because the slicing below needs the marker: a failed find returns npos, and adding 6
  // would wrap to offset 5.
  ASSERT_NE(out.find("OnClick='window.open(\""), std::string::npos);
  // The URL cannot end the script string or the attribute.
  const std::string url = out.substr(out.find("open(\"") + 6);
  // Looks at the text up to the quote and comma that end the script's first argument. The URL
  // passed in holds both kinds of quote, so an unescaped one would show up here.
  EXPECT_EQ(url.substr(0, url.find("\",")).find_first_of("'\"<>"), std::string::npos);
}

TEST_F(SpriteVocabulary, TwoColourMeterHidesTheSeparator) {
  sprite->CharDisplay(*page, "12,34", "#FF0000", "#00FF00", true, true);
  const std::string out = Out();
  // Digits before the comma keep white on black; those after it take the colours passed in.
  const std::string white = "background-color:#000000;color:#FFFFFF;";
  const std::string mine = "background-color:#FF0000;color:#00FF00;";
  size_t cells = 0;
  for (size_t at = out.find("<td style=\"border:1px"); at != std::string::npos;
       at = out.find("<td style=\"border:1px", at + 1))
    ++cells;
  EXPECT_EQ(cells, 4u);  // five characters in, four cells out
  EXPECT_NE(out.find(white + "\">1</td>"), std::string::npos);
  EXPECT_NE(out.find(white + "\">2</td>"), std::string::npos);
  EXPECT_NE(out.find(mine + "\">3</td>"), std::string::npos);
  EXPECT_NE(out.find(mine + "\">4</td>"), std::string::npos);
  EXPECT_EQ(out.find(","), std::string::npos);
}

TEST_F(SpriteVocabulary, DisplaysEscapeTheirCharacters) {
  sprite->CharDisplay(*page, "<&", "", "", false, false);
  EXPECT_NE(Out().find(">&lt;</td>"), std::string::npos);
  EXPECT_NE(Out().find(">&amp;</td>"), std::string::npos);
  ClearOut();
  sprite->SegmentDisplay(*page, "1:x");
  const std::string out = Out();
  EXPECT_NE(out.find(Pic(kSpriteSeg1)), std::string::npos);
  EXPECT_NE(out.find(Pic(kSpriteSegColon)), std::string::npos);
  // An unknown character leaves its black cell empty.
  EXPECT_NE(out.find("<td style=\"border:0px;background-color:#000000;\"></td>"), std::string::npos);
}

TEST_F(SpriteVocabulary, StyledTextKeepsSettingsOutOfTheStyle) {
  // The border setting is no readable colour, so it becomes transparent, yet the two-pixel border
  // still takes up its space.
  sprite->StyledText(*page, "a<b", "#112233", "#445566", "red;background:url(x)", true, true, true,
                     true);
  const std::string out = Out();
  EXPECT_NE(out.find("color:#112233;font-weight:bold;font-style:italic;background-color:#445566;"
                     "border:2px solid transparent;height:19px;\">a&lt;b</span>"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("url("), std::string::npos);
  ClearOut();
  // With "---" as text colour and the other styles off, padding must be followed directly by the
  // border, with no declaration between them.
  sprite->StyledText(*page, "t", "---", "", "#ABCDEF", false, false, false, true);
  EXPECT_NE(Out().find("padding-right:3px;border:2px solid #ABCDEF;height:19px;\">t<"),
            std::string::npos)
      << Out();
}

TEST_F(SpriteVocabulary, BarWithEqualThresholds) {
  // Value 75 on 0..100 over 200 pixels puts the cursor at 150, written as left:147px. Both
  // thresholds fall at 100, so the middle zone is missing and its colour #00FF00 appears nowhere
  // in the markup.
  sprite->HorizontalBar(*page, "#0000FF", "#00FF00", "#FF0000", 75, 1, 100, 0, 1, {50, 50});
  EXPECT_EQ(Out(),
            "<td style=\"width:204px;padding-left:3px;padding-right:3px;\"><div style=\"z-index:2;"
            "position:absolute;margin-top:3px;\"><table cellspacing=\"0\" cellpadding=\"0\" "
            "style=\"width:200px;height:19px;border:2px solid #FF0000;table-layout:fixed;\"><tr>"
            "<td style=\"width:99px;background-color:#0000FF;\"></td>"
            "<td style=\"width:1px;background-color:#000000;\">"
            "<td style=\"width:100px;background-color:#FF0000;\"></td>"
            "</tr></table></div><div style=\"left:147px;width:5px;height:25px;z-index:3;"
            "position:relative;\"><img align=\"middle\" src=\"" +
                Pic(kSpriteCursorBar) + "\" Border=\"0\" ></div></td>");
}

TEST_F(SpriteVocabulary, TankAndThermometerInAlarm) {
  // Above the high threshold in alarm: the high colour, a red border.
  sprite->Tank(*page, "#0000FF", "#00FF00", "#FF0000", 90, 100, 0, 1, {20, 80});
  std::string out = Out();
  // Value 90 lies above the high threshold of 80, so the fill takes the third colour.
  EXPECT_NE(out.find("height:21px;overflow:hidden;margin-top:3px;background-color:#FF0000;"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("border:2px solid #FF0000;border-top:0px;"), std::string::npos);
  // Rows top to bottom: high 5, line, middle 13, line, low 3 (23 pixels).
  EXPECT_NE(out.find("<tr><td style=\"height:5px;\"></td></tr><tr><td style=\"height:1px;"
                     "background-color:#000000;\"></td></tr><tr><td style=\"height:13px;\"></td>"
                     "</tr><tr><td style=\"height:1px;background-color:#000000;\"></td></tr><tr>"
                     "<td style=\"height:3px;\"></td></tr>"),
            std::string::npos)
      << out;
  ClearOut();
  // Below the low threshold: the low colour and the red bulb.
  sprite->Thermometer(*page, {}, "#0000FF", "#00FF00", "#FF0000", 5, 100, 0, 2, {20, 80});
  out = Out();
  EXPECT_NE(out.find("background-color:#0000FF;\"></div>"), std::string::npos) << out;
  EXPECT_NE(out.find(Pic(kSpriteThermoBulbAlarm)), std::string::npos);
  ClearOut();
  // Between the thresholds the second colour is used, and state 0 brings the ordinary bulb, where
  // state 2 above gave the alarm one.
  sprite->Thermometer(*page, {}, "#0000FF", "#00FF00", "#FF0000", 50, 100, 0, 0, {20, 80});
  EXPECT_NE(Out().find("background-color:#00FF00;\"></div>"), std::string::npos);
  EXPECT_NE(Out().find(Pic(kSpriteThermoBulb)), std::string::npos);
}

TEST_F(SpriteVocabulary, LevelPictureAndLinkBox) {
  // Both thresholds are inclusive: 20 already counts as low and 80 as high, while 21 is neutral.
  struct {
    double value;
    uint32_t picture;
  } cases[] = {{20, kSpriteLevelLow}, {21, kSpriteLevelNeutral}, {80, kSpriteLevelHigh}};
  for (const auto& c : cases) {
    // Without this, a picture from an earlier pass would still be in the output and could satisfy
    // the search.
    ClearOut();
    sprite->ThresholdImageCell(*page, {20, 80}, c.value);
    EXPECT_NE(Out().find(Pic(c.picture)), std::string::npos) << c.value;
  }
  ClearOut();
  sprite->LinkStateBox(*page, "Module", false);
  EXPECT_NE(Out().find(Pic(kSpriteLinkDown)), std::string::npos);
  EXPECT_NE(Out().find("title=\"Unconnected\""), std::string::npos);
  // The label's span must open the first cell of the grey box.
  EXPECT_NE(Out().find("background-color:#CACACA;\"><tr><td><span"), std::string::npos);
}

}  // namespace
