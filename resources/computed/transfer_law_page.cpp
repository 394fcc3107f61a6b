// The transfer law's page: status and thresholds (10), the coordinates
// table (11), the curve drawn as a picture (12), the parameters (13), the
// threshold fields of the witness section, and the edits posted from the
// table and the graph.
#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/lib/number_text.h"
#include "resources/computed/computed_ids.h"
#include "resources/computed/computed_page_rows.h"
#include "resources/computed/transfer_law.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

using namespace computed_rows;

namespace {

constexpr int32_t kWidth = 10;
// Second half of the keys of the table's fields. HandleToggleAction skips a posted field whose
// group differs, so the page's other fields never reach the edits.
constexpr uint16_t kGroup = 1;
constexpr int kGraphWidth = 600;
constexpr int kGraphHeight = 200;

// Text for the cells and inputs of the table. The picture uses Px instead, which also rounds to
// one decimal: 12.34 becomes 12.3.
std::string Num(double v) { return FloatToTextTrim(v); }
// SVG coordinates use ".".
std::string Px(double v) { return FloatToTextTrimDot(std::round(v * 10) / 10); }

// The content goes out as markup, without escaping, so a caller must not pass raw text that a user
// can set.
void Cell(THTMLBuffer& html, std::string_view markup) {
  html.WriteMarkup("<td>");
  html.WriteMarkup(markup);
  html.WriteMarkup("</td>");
}

}  // namespace

void TNodRessLT::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  ParametersTab(page, *this);
}

// The thresholds come first and the base class's part follows, the reverse of HtmlPageSection,
// where the base class writes first.
void TNodRessLT::HtmlWitnessSection(TRessPage& page, bool editable) {
  page.Html.PageNode = this;
  page.Html.BeginFieldsRow("Minimum threshold", 0);
  page.Html.WritePropField({}, kPropWMin, editable, false);
  page.Html.WritePropField("Maximum", kPropWMax, editable, false);
  page.Html.WritePropField("Hysteresis", kPropWHysteresis, editable, true);
  TNodRess::HtmlWitnessSection(page, editable);
}

void TNodRessLT::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool edit = page.Editable();
  switch (page.Section()) {
    case kComputedSecStatus:
      StatusRows(page, *this);
      page.ForcingRowAnalog(PropertyNode(kPropManual), PropertyNode(kPropManualVal), unite_y_);
      html.BeginFieldsRow("Minimum threshold", 0);
      html.WritePropField({}, kPropWMin, edit, false);
      html.WritePropField("Maximum", kPropWMax, edit, false);
      html.WritePropField("Hysteresis", kPropWHysteresis, edit, true);
      return;
    case kComputedSecCoordinates: {
      // Level 1 is enough to see the table and the curve; HandleToggleAction asks for level 2
      // before it applies an edit.
      if (page.UserLevel() < 1) return;
      html.WriteMarkup("<tr><td colspan=\"2\"><table id=\"LTCoordinates\" width=\"800\" "
                       "border=\"1\" style=\"border-collapse:collapse;border-color:#CCCCCC\">"
                       "<tr><th colspan=\"3\"></th><th colspan=\"2\">X</th><th colspan=\"2\">Y"
                       "</th><th colspan=\"3\"></th><th colspan=\"2\">X</th><th colspan=\"2\">Y"
                       "</th></tr>");
      for (int n = 1; n <= TTransferCurve::kPoints; ++n) {
        const TCurvePoint& p = curve_.At(n);
        // Two points share a table row: an odd point opens it and an even one closes it. This
        // needs an even kPoints, or the last row would stay open.
        if (n % 2 == 1) html.WriteMarkup("<tr>");
        // The high byte of the key is the point and the low byte the column plus 3, so keys of
        // different points cannot collide. The columns are 1 used, 2 X, 3 Y, 4 X lock and 5 Y
        // lock: the X lock of point 2 gets 2 * 256 + 4 + 3 = 519. TableEdit receives this number
        // back, so both sides must agree on the layout.
        const auto key = [n](int column) { return uint16_t(n * 256 + column + 3); };
        // The first and last points show their "used" box but do not let it be changed.
        const bool end = n == 1 || n == TTransferCurve::kPoints;
        html.WriteMarkup("<td>");
        html.WriteCheckBox(FieldKey(key(1), kGroup), {}, edit && !end, p.Used);
        html.WriteMarkup("</td>");
        Cell(html, "Point " + IntToText(n));
        // An unused point still fills four columns, a lock and a value for X and for Y, so that
        // the point beside it stays aligned.
        if (!p.Used) {
          html.WriteMarkup("<td colspan=\"4\"></td>");
        } else {
          const auto coordinate = [&](int lock_col, int value_col, bool locked, double v) {
            html.WriteMarkup("<td>");
            html.WriteCheckBox(FieldKey(key(lock_col), kGroup), {}, edit, locked);
            html.WriteLibImage(kPictureTransferLock);
            html.WriteMarkup("</td><td>");
            // A locked coordinate is written as plain text and posts no value. Its lock box stays
            // editable, so the user can unlock it and then get the input.
            if (edit && !locked)
              html.WriteLabelledInput(kWidth, false, Num(v), FieldKey(key(value_col), kGroup), {},
                                      false);
            else
              html.WriteText(Num(v));
            html.WriteMarkup("</td>");
          };
          coordinate(4, 2, p.XLocked, p.X);
          coordinate(5, 3, p.YLocked, p.Y);
        }
        if (n % 2 == 0) html.WriteMarkup("</tr>");
      }
      html.WriteMarkup("</table></td></tr>");
      return;
    }
    case kComputedSecGraphic: {
      if (page.UserLevel() < 1) return;
      // The curve over its X range and the Y limits, with the current point;
      // the interactive graph comes with the trend graphs' control.
      const double x0 = curve_.At(1).X;
      // When point 10 is unused the picture falls back to a range one unit wide, starting at the
      // first point.
      const double x1 = curve_.At(10).Used ? curve_.At(10).X : x0 + 1;
      // Pixels per unit. The floor of 1e-9 keeps the division finite when both ends of a range are
      // equal, and the scale positive when they are reversed. An X range of 0 to 100 gives 600 /
      // 100 = 6 pixels a unit.
      const double sx = kGraphWidth / std::max(x1 - x0, 1e-9);
      const double sy = kGraphHeight / std::max(max_limit_ - min_limit_, 1e-9);
      const auto gx = [&](double x) { return (x - x0) * sx; };
      // SVG counts y downwards, so the value is flipped: the minimum limit lands at 200 and the
      // maximum at 0. With limits 0 and 10, sy is 20 and a Y of 2.5 is drawn at 200 - 50 = 150.
      const auto gy = [&](double y) { return kGraphHeight - (y - min_limit_) * sy; };
      std::string svg = "<svg id=\"LTGraph\" width=\"" + IntToText(kGraphWidth) + "\" height=\"" +
                        IntToText(kGraphHeight) + "\" style=\"border:1px solid #CCCCCC\">";
      // Grid lines stand at multiples of the step counted from 0, and those before x0 are skipped:
      // with x0 = 5, x1 = 20 and a step of 10 they fall at 10 and 20. The test on the step is part
      // of the loop condition because a step of zero would never reach x1.
      for (double x = 0; step_x_ > 0 && x <= x1; x += step_x_)
        if (x >= x0) svg += "<line x1=\"" + Px(gx(x)) + "\" y1=\"0\" x2=\"" + Px(gx(x)) +
                            "\" y2=\"" + IntToText(kGraphHeight) + "\" stroke=\"" +
                            HtmlAttrEscapeRaw(color_grid_x_) + "\" stroke-dasharray=\"2,3\"/>";
      for (double y = 0; step_y_ > 0 && y <= max_limit_; y += step_y_)
        if (y >= min_limit_) svg += "<line x1=\"0\" y1=\"" + Px(gy(y)) + "\" x2=\"" +
                                    IntToText(kGraphWidth) + "\" y2=\"" + Px(gy(y)) +
                                    "\" stroke=\"" + HtmlAttrEscapeRaw(color_grid_y_) +
                                    "\" stroke-dasharray=\"2,3\"/>";
      svg += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" +
             HtmlAttrEscapeRaw(color_curve_) + "\" points=\"";
      // The line joins the used points in the order they are stored, without sorting them by X.
      for (const TCurvePoint& p : curve_.Points)
        if (p.Used) svg += Px(gx(p.X)) + "," + Px(gy(p.Y)) + " ";
      svg += "\"/>";
      for (const TCurvePoint& p : curve_.Points)
        if (p.Used)
          svg += "<circle r=\"4\" cx=\"" + Px(gx(p.X)) + "\" cy=\"" + Px(gy(p.Y)) + "\" fill=\"" +
                 HtmlAttrEscapeRaw(color_curve_) + "\"/>";
      const double x = ChildDouble(kPropX);
      // The current point is left out when it falls outside the X range or the limits, rather than
      // being drawn at the edge.
      if (x >= x0 && x <= x1 && y_ >= min_limit_ && y_ <= max_limit_)
        svg += "<circle r=\"5\" cx=\"" + Px(gx(x)) + "\" cy=\"" + Px(gy(y_)) +
               "\" fill=\"none\" stroke=\"" + HtmlAttrEscapeRaw(color_value_) + "\"/>";
      svg += "</svg>";
      html.WriteMarkup("<tr><td colspan=\"2\" style=\"padding:5px\">" + svg + "</td></tr>");
      return;
    }
    case kComputedSecParameters:
      if (page.UserLevel() < kComputedLevelInstaller) return;
      html.WriteSectionRow("Input (X)");
      html.BeginFieldsRow("Unit", 0);
      html.WritePropField({}, kPropUniteX, edit, true);
      html.WriteSectionRow("Output (Y)");
      html.BeginFieldsRow("Limit values, Minimum", 0);
      html.WritePropField({}, kPropMinLimit, edit, false);
      html.WritePropField("Maximum", kPropMaxLimit, edit, true);
      html.BeginFieldsRow("Unit", 0);
      html.WritePropField({}, kPropUniteY, edit, false);
      html.WritePropField("Number of integers", kPropInteger, edit, false);
      html.WritePropField("Number of decimals", kPropDecimal, edit, true);
      html.WriteSectionRow("Graphic");
      html.WriteColorPicker(kPropColorCurve, "Curve colour", true, false, 0, false);
      html.WriteColorPicker(kPropColorValue, "Value", false, true, 0, false);
      html.BeginFieldsRow("Graph step, for X", 0);
      html.WritePropField({}, kPropStepX, edit, false);
      html.WritePropField("for Y", kPropStepY, edit, true);
      html.WriteColorPicker(kPropColorGridX, "X grid colour", true, false, 0, false);
      html.WriteColorPicker(kPropColorGridY, "for Y", false, true, 0, false);
      html.BeginFieldsRow("Displaying of minimum threshold", 0);
      html.WritePropField({}, kPropShowMinLevel, edit, false);
      html.WritePropField("Maximum", kPropShowMaxLevel, edit, true);
      // The colour of the thresholds is offered only while at least one of them is displayed.
      if (show_min_ || show_max_)
        html.WriteColorPicker(kPropColorLevel, "Colour of the thresholds ", true, true, 0, false);
      return;
    default:
      return;
  }
}

// Applies the edits posted from the table or the graph, after the base class has had its turn.
// When the base class takes the action, the posted fields are not read here.
bool TNodRessLT::HandleToggleAction(TRessPage& page) {
  if (TNodRess::HandleToggleAction(page)) return true;
  THTMLBuffer& html = page.Html;
  const int32_t section = page.Section();
  // All the conditions are checked before a field is read: one of the two sections, level 2, a
  // POST and the session's token. A plain link therefore never changes the curve.
  if ((section != kComputedSecCoordinates && section != kComputedSecGraphic) ||
      page.UserLevel() < 2 || html.Method != kHttpPost || !html.CheckSessionToken())
    return false;
  // The fields of the table or the graph.
  const uint32_t saved = html.Position();
  // The pairs are read from the start of the buffer, so the position is saved before and put back
  // after the loop for whoever reads or writes next.
  html.Seek(0);
  std::string name, value;
  while (html.NextPair(name, value)) {
    uint16_t a = 0, b = 0;
    // A name that is not a field key, or belongs to another group, is passed over without ending
    // the loop.
    if (!ParseFieldKey(name, a, b) || b != kGroup) continue;
    if (section == kComputedSecCoordinates)
      TableEdit(a, value);
    else
      GraphEdit(a, value);
  }
  html.Seek(saved);
  // False even when edits were applied: true comes only from the base class's own action.
  return false;
}
