// The transfer law: its curve text (parsed, formatted, kept in order), Y
// along the curve, the limits, the thresholds and the editors' edits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "logic/computed/computed_test_fixture.h"
#include "logic/computed/transfer_curve.h"
#include "logic/computed/transfer_law.h"
#include "logic/computed/transfer_law_panel.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/toolkit/html_buffer.h"
#include "tree/values/pins.h"

namespace {

using computed_test::ComputedFixture;
using L = TNodRessLT;

TEST(TransferCurve, TextIsParsedIntoAnOrderedCurve) {
  struct Case {
    const char* text;
    const char* formatted;
  };
  const Case cases[] = {
      {"-10;-10|||||||||30;20", "-10;-10|||||||||30;20"},
      {"0;0|5;10||||||||10;0", "0;0|5;10||||||||10;0"},
      {"0L;5L|||||||||10;1L", "0L;5L|||||||||10;1L"},
      // A middle point out of order is dropped; so is one past point 10.
      {"0;0|5;1|3;2|||||||10;0", "0;0|5;1||||||||10;0"},
      {"0;0|12;1||||||||10;0", "0;0|||||||||10;0"},
      // Point 10 not after point 1: one past it.
      {"1;0|||||||||1;1", "1;0|||||||||2;1"},
      // y clamped into the limits; an empty y is half the span (15).
      {"0;99|||||||||10;", "0;20|||||||||10;15"},
      // Too short a first field: no curve at all.
      {"0|||||||||10;0", "|||||||||"},
      {"", "|||||||||"},
      // Fewer than ten fields: only point 1.
      {"0;1|5;5", "0;1|||||||||"},
      // A point 10 one past a point 1 too large for adding 1 is the next
      // number up; past the largest number there is none.
      {"1e300;0|||||||||5;2", "1E+300;0|||||||||1E+300;2"},
      {"1e999;nan|||||||||5;2", "1,7976931348623E+308;0|||||||||"},
      {"0,5;1,25|||||||||10;2", "0,5;1,25|||||||||10;2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(FormatTransferCurve(ParseTransferCurve(k.text, -10, 20)), k.formatted);
  }
}

TEST(TransferCurve, YAlongTheCurve) {
  struct Case {
    const char* curve;
    double x;
    double y;
  };
  const Case cases[] = {
      {"-10;-10|||||||||30;20", 10, 5},   {"-10;-10|||||||||30;20", -20, -10},
      {"-10;-10|||||||||30;20", 50, 20},  {"-10;-10|||||||||30;20", 30, 20},
      {"0;0|5;10||||||||10;0", 5, 10},    {"0;0|5;10||||||||10;0", 7.5, 5},
      {"0;0|5;10||||||||10;0", 2.5, 5},   {"0;0|2;2|4;4|||||||10;-10", 7, -3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.curve) + " at " + std::to_string(k.x));
    EXPECT_DOUBLE_EQ(TransferCurveY(ParseTransferCurve(k.curve, -10, 20), k.x, -99), k.y);
  }
}

TEST(TransferCurve, EditsKeepTheOrder) {
  TTransferCurve c = ParseTransferCurve("0;0|5;10||||||||10;0", -10, 20);
  EXPECT_FALSE(CurveSetX(c, 2, 10));  // not before point 10
  EXPECT_FALSE(CurveSetX(c, 2, 0));   // not after point 1
  EXPECT_TRUE(CurveSetX(c, 2, 6));
  EXPECT_FALSE(CurveSetY(c, 2, 25, -10, 20));  // outside the limits
  EXPECT_TRUE(CurveSetUsed(c, 5, true));      // halfway between 2 and 10
  EXPECT_EQ(FormatTransferCurve(c), "0;0|6;10|||8;5|||||10;0");
  c.At(5).XLocked = true;
  EXPECT_FALSE(CurveSetX(c, 5, 7));
  EXPECT_TRUE(CurveSetUsed(c, 5, false));
  // Halfway between two large x, without overflow; no point between two
  // neighbours with no number between them.
  TTransferCurve big = ParseTransferCurve("-1e308;0|||||||||1,5e308;0", -10, 20);
  big.At(1).X = 1e308;
  big.At(10).X = 1.6e308;
  EXPECT_TRUE(CurveSetUsed(big, 5, true));
  EXPECT_DOUBLE_EQ(big.At(5).X, 1.3e308);
  // No number is no place.
  EXPECT_FALSE(CurveSetX(c, 2, std::nan("")));
  EXPECT_FALSE(CurveSetY(c, 2, std::nan(""), -10, 20));
  TTransferCurve tight = ParseTransferCurve("0;0|||||||||1;0", -10, 20);
  tight.At(10).X = std::nextafter(0.0, 1.0);
  EXPECT_FALSE(CurveSetUsed(tight, 5, true));
  EXPECT_FALSE(tight.At(5).Used);
}

class TransferLaw : public ComputedFixture {
 protected:
  void SetUp() override {
    ComputedFixture::SetUp();
    law = Make<L>();
    ASSERT_NE(law, nullptr);
  }
  double YFor(double x) {
    SetD(law, L::kPropX, x);
    Cycle();
    return law->Y();
  }
  L* law = nullptr;
};

TEST_F(TransferLaw, DefaultCurveThresholdsAndManual) {
  EXPECT_EQ(Text(law, L::kPropCurve), "-10;-10|||||||||30;20");
  EXPECT_EQ(YFor(10), 5);
  EXPECT_EQ(YFor(-20), -10);
  EXPECT_TRUE(law->ChildBoolean(L::kPropMinLevel));  // below WMin -5
  EXPECT_EQ(law->ActiveChar(), '-');
  EXPECT_TRUE(law->RawWitness());
  // WMax 15, hysteresis 1.
  SetText(law, L::kPropCurve, "0;0|||||||||100;20");
  struct Step {
    double x;  // Y = x / 5
    bool max;
  };
  for (const Step s : {Step{77.5, true}, Step{72.5, true}, Step{69.5, false}}) {
    YFor(s.x);
    EXPECT_EQ(law->ChildBoolean(L::kPropMaxLevel), s.max) << s.x;
  }
  Set(law, L::kPropManual, 1);
  SetD(law, L::kPropManualVal, 7);
  EXPECT_EQ(YFor(90), 7);
  EXPECT_NE(law->ValueText().find("(Manual)"), std::string::npos) << law->ValueText();
}

TEST_F(TransferLaw, LimitsKeepTheirOrderAndClampTheCurve) {
  SetText(law, L::kPropCurve, "0;-10|5;20||||||||10;0");
  SetD(law, L::kPropMaxLimit, 10);
  EXPECT_EQ(Text(law, L::kPropCurve), "0;-10|5;10||||||||10;0");
  SetD(law, L::kPropMaxLimit, -20);
  EXPECT_EQ(law->MaxLimit(), -9);  // MinLimit + 1
  EXPECT_EQ(Text(law, L::kPropCurve), "0;-10|5;-9||||||||10;-9");
}

TEST_F(TransferLaw, TableAndGraphEdits) {
  // Point 5, column 1 (used), 2 (x), 3 (y): field point x 256 + column + 3.
  EXPECT_TRUE(law->TableEdit(5 * 256 + 1 + 3, "1"));
  EXPECT_EQ(Text(law, L::kPropCurve), "-10;-10||||10;5|||||30;20");
  EXPECT_TRUE(law->TableEdit(5 * 256 + 2 + 3, "20"));
  EXPECT_FALSE(law->TableEdit(5 * 256 + 2 + 3, "40"));  // past point 10
  EXPECT_TRUE(law->TableEdit(5 * 256 + 3 + 3, "0"));
  EXPECT_FALSE(law->TableEdit(1 * 256 + 1 + 3, "0"));  // the end points stay
  EXPECT_FALSE(law->TableEdit(11 * 256 + 2 + 3, "1"));
  EXPECT_TRUE(law->GraphEdit(5 + 3, "25|2"));
  EXPECT_EQ(Text(law, L::kPropCurve), "-10;-10||||25;2|||||30;20");
  Cycle();
  EXPECT_EQ(YFor(27.5), 11);
}

// The small-screen panel: the automatic/manual choice with the manual
// value and both thresholds editable, the hysteresis only shown; nothing
// editable on a page that does not edit.
TEST_F(TransferLaw, CommandPanelOffersModeAndThresholds) {
  RegisterTransferLawCommandPanel();
  auto field = [&](int32_t n) { return "name=\"" + law->PropertyNode(n)->FullPath() + "\""; };
  for (const bool edit : {true, false}) {
    SCOPED_TRACE(edit);
    THTMLBuffer page;
    page.CanEdit = edit;
    page.UserLevel = 3;
    HtmlRessCommandPanel(*law, page);
    const std::string html(page.View());
    for (int32_t n : {L::kPropManual, L::kPropWMax, L::kPropWMin}) {
      EXPECT_EQ(html.find(field(n)) != std::string::npos, edit) << n << html;
    }
    EXPECT_EQ(html.find(field(L::kPropWHysteresis)), std::string::npos) << html;
    EXPECT_NE(html.find("Hyst"), std::string::npos) << html;
  }
}

}  // namespace
