// The transfer law's page: status and thresholds (10), the coordinates
// table (11), the curve drawn as a picture (12), the parameters (13), the
// threshold fields of the witness section, and the edits posted from the
// table and the graph.
#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/lib/lang_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/computed_page_rows.h"
#include "logic/computed/transfer_law.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

using namespace computed_rows;

namespace {

// Captions of the sections and rows.
constexpr TLangText kTextInputX{94769};
constexpr TLangText kTextOutputY{94791};
constexpr TLangText kTextGraphic{94814};
constexpr TLangText kTextCurveColour{94833};
constexpr TLangText kTextGraphStepX{94868};
constexpr TLangText kTextForY{94907};
constexpr TLangText kTextGridColourX{94919};
constexpr TLangText kTextShowMinThreshold{94957};
constexpr TLangText kTextThresholdColour{95017};
constexpr TLangText kTextMinThreshold{14354};
constexpr TLangText kTextMaximum{107575};
constexpr TLangText kTextHysteresis{96742};
constexpr TLangText kTextLimitValues{208040};
constexpr TLangText kTextValueColour{94132};

// Group half of the field keys that both the table and the graph write on the law's own page.
// HandleToggleAction drops posted fields of another group, so the writers and that check must use
// the same value.
constexpr uint16_t kGroup = 1;

// Gives numbers in the form shown to the user, for labels and table cells. Coordinates inside the
// SVG go through Px instead, since SVG accepts no decimal comma.
std::string Num(double v) { return FloatToTextTrim(v); }
// SVG coordinates use ".".
std::string Px(double v) { return FloatToTextTrimDot(std::round(v * 10) / 10); }

}  // namespace

namespace {

// Lines every step from 0 outwards within low..high, at most 200.
template <class F>
void EachStep(double low, double high, double step, F f) {
  // A zero step would divide by zero below and a negative one would run the wrong way, so both
  // draw nothing, as does a reversed range.
  if (step <= 0 || high < low) return;
  // Index of the first multiple of step at or above low: for low -7 and step 5, ceil(-1.4) is -1,
  // so the first line falls on -5. Each position is then multiplied out from its index, not
  // summed, so rounding errors do not pile up along the axis.
  const double first = std::ceil(low / step);
  for (int i = 0; i <= 200 && (first + i) * step <= high; ++i) f((first + i) * step);
}

// Builds one SVG line, with its coordinates rounded to a tenth of a pixel. The colour comes from
// property text and is escaped so that a quote in it cannot end the attribute.
std::string SvgLine(double x1, double y1, double x2, double y2, std::string_view colour,
                    int width, bool dotted) {
  return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) +
         "\" stroke=\"" + HtmlAttrEscapeRaw(colour) + "\" stroke-width=\"" + IntToText(width) + "\"" +
         (dotted ? " stroke-dasharray=\"2,3\"" : "") + "/>";
}

std::string SvgLabel(double x, double y, std::string_view anchor, double value) {
  return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" font-size=\"9\" text-anchor=\"" +
         std::string(anchor) + "\">" + HtmlEscapeText(Num(value)) + "</text>";
}

}  // namespace

// Fills in only the law's own colours and steps; Id, Width, Height and Background keep the
// defaults of TTransferGraphLook. An actor's look can therefore replace these values without
// touching the law.
TTransferGraphLook TNodRessLT::OwnGraphLook() const {
  TTransferGraphLook look;
  look.Curve = color_curve_;
  look.Value = color_value_;
  look.GridX = color_grid_x_;
  look.GridY = color_grid_y_;
  look.Level = color_level_;
  look.StepX = step_x_;
  look.StepY = step_y_;
  return look;
}

std::string TNodRessLT::TransferGraph(double x, bool with_curve) const {
  return TransferGraph(x, OwnGraphLook(), with_curve);
}

// Builds the picture from back to front, since later SVG elements cover earlier ones: grid, axes
// with labels, thresholds, the curve if asked for, then the current point. The x argument is the
// input to mark; the matching output is read from y_.
std::string TNodRessLT::TransferGraph(double x, const TTransferGraphLook& look,
                                      bool with_curve) const {
  // The X range runs from point 1 to point 10. While point 10 is unused the range is one unit
  // wide, so there is still something to scale. WriteCurveGraph repeats this rule for the control
  // laid over the picture, and the two must stay equal.
  const double x0 = curve_.At(1).X;
  const double x1 = curve_.At(10).Used ? curve_.At(10).X : x0 + 1;
  const double w = look.Width, h = look.Height;
  // Pixels per unit. The 1e-9 floor avoids a division by zero when both ends of a range coincide.
  const double sx = w / std::max(x1 - x0, 1e-9);
  const double sy = h / std::max(max_limit_ - min_limit_, 1e-9);
  // With X from 0 to 40 over 600 px, sx is 15 and x = 10 lands at pixel 150.
  const auto gx = [&](double v) { return (v - x0) * sx; };
  // SVG y grows downwards, so the value is subtracted from the height. With limits -5 to 15 over
  // 200 px, sy is 10 and y = 0 lands at pixel 150.
  const auto gy = [&](double v) { return h - (v - min_limit_) * sy; };
  std::string svg = "<svg id=\"" + HtmlAttrEscapeRaw(look.Id) + "\" width=\"" +
                    IntToText(look.Width) + "\" height=\"" + IntToText(look.Height) +
                    "\" style=\"border:1px solid #CCCCCC";
  if (!look.Background.empty()) svg += ";background-color:" + HtmlAttrEscapeRaw(look.Background);
  svg += "\">";
  EachStep(x0, x1, look.StepX, [&](double v) { svg += SvgLine(gx(v), 0, gx(v), h, look.GridX, 1, true); });
  EachStep(min_limit_, max_limit_, look.StepY,
           [&](double v) { svg += SvgLine(0, gy(v), w, gy(v), look.GridY, 1, true); });
  // The axes where 0 lies in the ranges, else the edges, with their labels
  // kept apart (20 px along X, 10 px along Y).
  const bool x_axis = min_limit_ <= 0 && max_limit_ >= 0;
  const bool y_axis = x0 <= 0 && x1 >= 0;
  // ax is the pixel height of the X axis and ay the pixel column of the Y axis. Ticks, labels and
  // the current point's guide lines all start from them, so they fall back to the bottom and left
  // edges when 0 is out of range.
  const double ax = x_axis ? gy(0) : h;
  const double ay = y_axis ? gx(0) : 0;
  if (x_axis) svg += SvgLine(0, ax, w, ax, look.GridX, 2, false);
  if (y_axis) svg += SvgLine(ay, 0, ay, h, look.GridY, 2, false);
  // Starts far to the left so that the first label passes the distance test.
  double last = -1e9;
  EachStep(x0, x1, look.StepX, [&](double v) {
    // Skips tick and label together, while the grid line stays. With 6 px between lines, the
    // labels come at 0, 24, 48 px, which is every fourth line.
    if (gx(v) - last < 20) return;
    last = gx(v);
    svg += SvgLine(gx(v), ax - 3, gx(v), ax + 3, "#000000", 1, false);
    // The label goes under the axis, or above it when fewer than 12 px remain below. With h = 200
    // and the axis at the bottom edge, the text sits at 196.
    svg += SvgLabel(gx(v) + 2, ax > h - 12 ? ax - 4 : ax + 11, "start", v);
  });
  // Rising values move up the picture and gy falls, so this pass starts from a large number and
  // measures the distance the other way round.
  last = 1e9;
  EachStep(min_limit_, max_limit_, look.StepY, [&](double v) {
    if (last - gy(v) < 10) return;
    last = gy(v);
    svg += SvgLine(ay - 3, gy(v), ay + 3, gy(v), "#000000", 1, false);
    // Labels stand to the left of the axis, but to its right when the axis is within 30 px of the
    // left edge and the text would be cut off.
    svg += SvgLabel(ay < 30 ? ay + 5 : ay - 5, gy(v) - 2, ay < 30 ? "start" : "end", v);
  });
  // A threshold outside the Y limits would be drawn beyond the picture, so it is left out even
  // when its display is switched on.
  if (show_min_ && thresholds_.Low >= min_limit_ && thresholds_.Low <= max_limit_)
    svg += SvgLine(0, gy(thresholds_.Low), w, gy(thresholds_.Low), look.Level, 1, true);
  if (show_max_ && thresholds_.High >= min_limit_ && thresholds_.High <= max_limit_)
    svg += SvgLine(0, gy(thresholds_.High), w, gy(thresholds_.High), look.Level, 1, true);
  if (with_curve) {
    svg += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" +
           HtmlAttrEscapeRaw(look.Curve) + "\" points=\"";
    // Unused points are passed over, so the line joins the nearest used neighbours directly.
    for (const TCurvePoint& p : curve_.Points)
      if (p.Used) svg += Px(gx(p.X)) + "," + Px(gy(p.Y)) + " ";
    svg += "\"/>";
    for (const TCurvePoint& p : curve_.Points)
      if (p.Used)
        svg += "<circle r=\"4\" cx=\"" + Px(gx(p.X)) + "\" cy=\"" + Px(gy(p.Y)) + "\" fill=\"" +
               HtmlAttrEscapeRaw(look.Curve) + "\"/>";
  }
  // The current X and Y, from the axes.
  if (x >= x0 && x <= x1 && y_ >= min_limit_ && y_ <= max_limit_) {
    // Two dotted guides lead from the axes to the working point. They are drawn only when both X
    // and Y are in range, so the marker never leaves the picture.
    svg += SvgLine(gx(x), ax, gx(x), gy(y_), look.Value, 1, true);
    svg += SvgLine(ay, gy(y_), gx(x), gy(y_), look.Value, 1, true);
    svg += "<circle r=\"5\" cx=\"" + Px(gx(x)) + "\" cy=\"" + Px(gy(y_)) +
           "\" fill=\"none\" stroke=\"" + HtmlAttrEscapeRaw(look.Value) + "\"/>";
  }
  return svg + "</svg>";
}

// Lists the used points with the moves each one allows. The end points keep their X whatever their
// lock says, because they set the X range; when editable and not locked in Y they get 5.
std::vector<TRessGraphPoint> TNodRessLT::GraphPoints(bool editable) const {
  std::vector<TRessGraphPoint> points;
  for (int n = 1; n <= TTransferCurve::kPoints; ++n) {
    const TCurvePoint& p = curve_.At(n);
    if (!p.Used) continue;
    // 1 fixed, 3 along X only, 5 along Y only, 6 free; every point fixed
    // on a page that does not edit.
    const bool x_fixed = p.XLocked || n == 1 || n == TTransferCurve::kPoints;
    uint8_t kind = 6;
    if (!editable || (p.YLocked && x_fixed)) {
      kind = 1;
    } else if (x_fixed) {
      kind = 5;
    } else if (p.YLocked) {
      kind = 3;
    }
    // n is the point's own number, not its place in the list. With only points 1 and 10 used, the
    // second entry still carries 10, which RowBase 3 turns into field 13.
    points.push_back({kind, n, p.X, p.Y});
  }
  return points;
}

// Writes two points per row. Each point takes six columns: switch, name, X lock, X, Y lock, Y. The
// field names written here are the ones HandleToggleAction parses and passes to TableEdit.
void TNodRessLT::WriteCoordinatesTable(THTMLBuffer& html, const TTransferTableLook& look) const {
  // Cells framed in the frame colour, on the background colour when one.
  std::string cell_style = "border:1px solid " + HtmlAttrEscapeRaw(look.Frame);
  if (!look.Background.empty()) cell_style += ";background-color:" + HtmlAttrEscapeRaw(look.Background);
  const std::string td = "<td style=\"" + cell_style + "\"";
  html.WriteMarkup("<table id=\"" + HtmlAttrEscapeRaw(look.Id) +
                   "\" width=\"800\" style=\"border-collapse:collapse\"><tr>");
  for (int half = 0; half < 2; ++half)
    html.WriteMarkup(td + " colspan=\"2\"></td>" + td + " colspan=\"2\">X</td>" + td +
                     " colspan=\"2\">Y</td>");
  html.WriteMarkup("</tr>");
  for (int n = 1; n <= TTransferCurve::kPoints; ++n) {
    const TCurvePoint& p = curve_.At(n);
    if (n % 2 == 1) html.WriteMarkup("<tr>");
    // The point number goes in the high byte and the column plus 3 in the low byte; columns are 1
    // used, 2 X, 3 Y, 4 X lock, 5 Y lock. The Y of point 10 is 10 * 256 + 3 + 3 = 2566. Graph
    // fields are just the number plus 3, so the two sets do not overlap.
    const auto key = [&](int column) { return FieldKey(uint16_t(n * 256 + column + 3), look.Group); };
    // The end points cannot be switched off, since the curve's X range is taken from them.
    const bool end = n == 1 || n == TTransferCurve::kPoints;
    html.WriteMarkup(td + ">");
    html.WriteCheckBox(key(1), {}, look.Editable && !end, p.Used);
    html.WriteMarkup("</td>" + td + ">");
    html.WriteText("Point " + IntToText(n));
    html.WriteMarkup("</td>");
    if (!p.Used) {
      // An unused point has no values to show; this one cell spans the four lock and value columns
      // to keep the row width.
      html.WriteMarkup(td + " colspan=\"4\"></td>");
    } else {
      const auto coordinate = [&](int lock_col, int value_col, bool locked, double v) {
        html.WriteMarkup(td + ">");
        html.WriteCheckBox(key(lock_col), {}, look.Editable, locked);
        html.WriteLibImage(kPictureTransferLock);
        html.WriteMarkup("</td>" + td + ">");
        // A locked coordinate is plain text, not an input, so the form posts no value for it. The
        // lock box itself remains editable and can release it.
        if (look.Editable && !locked)
          html.WriteLabelledInput(kValueWidth, false, Num(v), key(value_col), {}, false);
        else
          html.WriteText(Num(v));
        html.WriteMarkup("</td>");
      };
      coordinate(4, 2, p.XLocked, p.X);
      coordinate(5, 3, p.YLocked, p.Y);
    }
    // Rows open on odd points and close on even ones, which relies on an even number of points.
    if (n % 2 == 0) html.WriteMarkup("</tr>");
  }
  html.WriteMarkup("</table>");
}

void TNodRessLT::WriteCurveGraph(THTMLBuffer& html, const TTransferGraphLook& look,
                                 std::string_view curve_id, uint16_t group, bool editable) {
  // The grid, thresholds and current point over the X range and the Y
  // limits; the curve over them as a control whose points the user drags
  // (they come back as the graph's posted fields), or drawn in the picture
  // when no such control is registered.
  TRessCurveGraphs* graphs = RessCurveGraphs();
  // The picture includes the curve only when no control is registered; otherwise the curve would
  // appear twice, and the drawn copy would stay behind while a point is dragged.
  const std::string svg = TransferGraph(ChildDouble(kPropX), look, graphs == nullptr);
  if (graphs == nullptr) {
    html.WriteMarkup(svg);
    return;
  }
  const std::string id = HtmlAttrEscapeRaw(curve_id);
  // The control must cover the picture pixel for pixel, so table spacing and cell padding are
  // removed. The outer box is 2 px larger for the picture's 1 px border on each side, and the
  // control is shifted by 1 px to start inside that border.
  html.WriteMarkup("<style>#" + id + "{border-collapse:collapse;border-spacing:0}#" + id +
                   " td{padding:0}#" + id + " svg{overflow:visible}</style>"
                   "<div style=\"position:relative;width:" + IntToText(look.Width + 2) +
                   "px;height:" + IntToText(look.Height + 2) + "px\">" + svg +
                   "<div style=\"position:absolute;left:1px;top:1px\">");
  TRessGraphCurve c;
  c.Element = curve_id;
  c.Name = "Transfert law";
  c.Colour = look.Curve;
  c.Width = look.Width;
  c.Height = look.Height;
  // The same ranges as in TransferGraph. If they differed, the dragged points would no longer
  // match the grid beneath them.
  c.XStart = curve_.At(1).X;
  c.XEnd = curve_.At(10).Used ? curve_.At(10).X : c.XStart + 1;
  c.YStart = min_limit_;
  c.YEnd = max_limit_;
  c.RowBase = 3;  // a point's field: its number + 3
  // Carries the group into the posted field names, so that an edit comes back to the table or
  // graph that wrote it when several stand on one page.
  c.Column = int16_t(group);
  c.Editable = editable;
  const std::vector<TRessGraphPoint> points = GraphPoints(editable);
  graphs->WriteCurve(html, *this, c, points);
  html.WriteMarkup("</div></div>");
}

void TNodRessLT::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  ParametersTab(page, *this);
}

void TNodRessLT::HtmlWitnessSection(TRessPage& page, bool editable) {
  page.Html.PageNode = this;
  page.Html.BeginFieldsRow(kTextMinThreshold, 0);
  page.Html.WritePropField({}, kPropWMin, editable, false);
  page.Html.WritePropField(kTextMaximum, kPropWMax, editable, false);
  page.Html.WritePropField(kTextHysteresis, kPropWHysteresis, editable, true);
  TNodRess::HtmlWitnessSection(page, editable);
}

// The base class writes its part first, then the section number picks the law's own rows. PageNode
// is set again after the base call, before any of the law's property fields are written.
void TNodRessLT::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool edit = page.Editable();
  switch (page.Section()) {
    case kComputedSecStatus:
      page.StatusRow(*this);
      page.ForcingRowAnalog(PropertyNode(kPropManual), PropertyNode(kPropManualVal), unite_y_);
      html.BeginFieldsRow(kTextMinThreshold, 0);
      html.WritePropField({}, kPropWMin, edit, false);
      html.WritePropField(kTextMaximum, kPropWMax, edit, false);
      html.WritePropField(kTextHysteresis, kPropWHysteresis, edit, true);
      return;
    case kComputedSecCoordinates:
      if (page.UserLevel() < 1) return;
      html.WriteMarkup("<tr><td colspan=\"2\">");
      WriteCoordinatesTable(html, {"LTCoordinates", kGroup, edit, "#CCCCCC", {}});
      html.WriteMarkup("</td></tr>");
      return;
    case kComputedSecGraphic:
      if (page.UserLevel() < 1) return;
      html.WriteMarkup("<tr><td colspan=\"2\" style=\"padding:5px\">");
      // Dragging needs level 2 as well as an editable page, the same level HandleToggleAction asks
      // for before it applies a post. A level 1 user sees the curve with all points fixed.
      WriteCurveGraph(html, OwnGraphLook(), "LTCurve", kGroup, edit && page.UserLevel() >= 2);
      html.WriteMarkup("</td></tr>");
      return;
    case kComputedSecParameters:
      if (page.UserLevel() < kComputedLevelInstaller) return;
      html.WriteSectionRow(kTextInputX);
      html.BeginFieldsRow(kTextUnit, 0);
      html.WritePropField({}, kPropUniteX, edit, true);
      html.WriteSectionRow(kTextOutputY);
      html.BeginFieldsRow(kTextLimitValues, 0);
      html.WritePropField({}, kPropMinLimit, edit, false);
      html.WritePropField(kTextMaximum, kPropMaxLimit, edit, true);
      html.BeginFieldsRow(kTextUnit, 0);
      html.WritePropField({}, kPropUniteY, edit, false);
      html.WritePropField(kTextIntegers, kPropInteger, edit, false);
      html.WritePropField(GetLangText(29419)  /* "Nombre de décimales" */, kPropDecimal, edit, true);
      html.WriteSectionRow(kTextGraphic);
      html.WriteColorPicker(kPropColorCurve, kTextCurveColour, true, false, 0, false);
      html.WriteColorPicker(kPropColorValue, kTextValueColour, false, true, 0, false);
      html.BeginFieldsRow(kTextGraphStepX, 0);
      html.WritePropField({}, kPropStepX, edit, false);
      html.WritePropField(kTextForY, kPropStepY, edit, true);
      html.WriteColorPicker(kPropColorGridX, kTextGridColourX, true, false, 0, false);
      html.WriteColorPicker(kPropColorGridY, kTextForY, false, true, 0, false);
      html.BeginFieldsRow(kTextShowMinThreshold, 0);
      html.WritePropField({}, kPropShowMinLevel, edit, false);
      html.WritePropField(kTextMaximum, kPropShowMaxLevel, edit, true);
      // The threshold colour matters only when at least one threshold line is displayed, so its
      // picker appears only then.
      if (show_min_ || show_max_)
        html.WriteColorPicker(kPropColorLevel, kTextThresholdColour, true, true, 0, false);
      return;
    default:
      return;
  }
}

// Gives the base class the first chance, then applies posted table or graph fields. The edits need
// one of the two sections, level 2, a POST and a valid session token. The result is false even
// after edits were applied; true comes only from the base class.
bool TNodRessLT::HandleToggleAction(TRessPage& page) {
  if (TNodRess::HandleToggleAction(page)) return true;
  THTMLBuffer& html = page.Html;
  const int32_t section = page.Section();
  if ((section != kComputedSecCoordinates && section != kComputedSecGraphic) ||
      page.UserLevel() < 2 || html.Method != kHttpPost || !html.CheckSessionToken())
    return false;
  // The fields of the table or the graph.
  const uint32_t saved = html.Position();
  // The pairs are read from the start of the buffer, and the position is put back afterwards so
  // that later readers carry on where they were.
  html.Seek(0);
  std::string name, value;
  while (html.NextPair(name, value)) {
    uint16_t a = 0, b = 0;
    // Other fields of the form, and those of another group, are passed over without ending the
    // loop.
    if (!ParseFieldKey(name, a, b) || b != kGroup) continue;
    // The section decides how the number is read, because table and graph number their fields
    // differently: 13 is point 10 on the graph, but in the table's scheme its high byte names no
    // point.
    if (section == kComputedSecCoordinates)
      TableEdit(a, value);
    else
      GraphEdit(a, value);
  }
  html.Seek(saved);
  return false;
}
