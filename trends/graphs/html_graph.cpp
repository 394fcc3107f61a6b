/*
 * Turns a graph and its curves into an HTML element and a series of script calls that draw it in
 * the browser. A graph holds its curves in the queue curves_, and each curve packs its points into
 * a byte buffer until PointsText turns them into text. Render writes the element into the page and
 * adds the result of ScriptText to its onLoad script, so curves, points and position have to be
 * set before Render. GraphPointFromText goes the other way and reads a point from its text form.
 */
#include "trends/graphs/html_graph.h"

#include <cstring>

#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The decimal mark has to be a dot here: a comma would split one number into two script arguments.
std::string Real(double v) { return FloatToTextTrimDot(v); }
std::string Int(int64_t v) { return std::to_string(v); }

}  // namespace

std::string GraphTextArg(std::string_view text) {
  // Escaped for a string inside a script block: quotes, backslashes, "/"
  // (so "</script>" cannot close the block) and every byte outside ASCII.
  return "\"" + StrEscapeJsonFull(text) + "\"";
}

bool GraphPointFromText(std::string_view text, double& x, double& y) {
  x = 0;
  y = 0;
  if (text.empty()) return false;
  // Fields count from 1. "1,5|2.25" gives 1.5 and 2.25, and "3|" gives 3 and 0, so true says only
  // that the text was not empty.
  x = TextToFloatLoose(StrField(text, 1, '|'));
  y = TextToFloatLoose(StrField(text, 2, '|'));
  return true;
}

// ---------------------------------------------------------------------------
// Curves

THTMLGraphCurve::THTMLGraphCurve(THTMLGraph* graph, std::string_view name, int16_t row_base,
                                 int16_t column, std::string_view colour, uint8_t weight,
                                 uint8_t edit_mode)
    : graph_(graph),
      name_(Cut(name, 127)),
      row_base_(row_base),
      column_(column),
      colour_(Cut(colour, 31)),
      weight_(weight),
      edit_mode_(edit_mode) {
  // Link returns the head of the queue, which has to be stored back. Curves keep the order in
  // which they were added. Without a graph the curve stands alone.
  if (graph_ != nullptr) graph_->curves_ = Link(graph_->curves_, true);
}

THTMLGraphCurve::~THTMLGraphCurve() {
  // Storing the returned head keeps the graph from pointing at a destroyed curve, and it is what
  // lets the loop in the graph's destructor come to an end.
  if (graph_ != nullptr) graph_->curves_ = Unlink(graph_->curves_);
}

void THTMLGraphCurve::AddPoint(uint8_t flags, int32_t cell, double x, double y) {
  // The fields lie at offsets 0, 8, 16 and 20, and PointsText reads them at the same places. With
  // records of 21 bytes the doubles are mostly unaligned, hence memcpy on both sides instead of a
  // cast.
  uint8_t point[kPointSize];
  std::memcpy(point, &x, 8);
  std::memcpy(point + 8, &y, 8);
  std::memcpy(point + 16, &cell, 4);
  point[20] = flags;
  points_.AppendBytes(point, kPointSize);
}

void THTMLGraphCurve::SetReference(std::string_view name, std::string_view colour, uint8_t weight,
                                   double x_offset, double y_offset) {
  // A curve that never gets a reference sends empty texts and zeros in these places, because the
  // script call has a fixed list of arguments.
  ref_name_ = Cut(name, 127);
  ref_colour_ = Cut(colour, 31);
  ref_weight_ = weight;
  ref_x_ = x_offset;
  ref_y_ = y_offset;
}

std::string THTMLGraphCurve::PointsText() const {
  std::string text;
  for (uint32_t at = 0; at + kPointSize <= points_.Count(); at += kPointSize) {
    const uint8_t* p = points_.Data() + at;
    double x = 0, y = 0;
    int32_t cell = 0;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, p + 8, 8);
    std::memcpy(&cell, p + 16, 4);
    text += Int(p[20]) + "|" + Real(x) + "|" + Real(y);
    // Cell 0 means the point has no cell, and the field is left out: flags 4 at (-20, 70.25) gives
    // "4|-20|70.25;", while cell 4 adds a fourth field, as in "5|20|0.125|4;".
    if (cell != 0) text += "|" + Int(cell);
    text += ";";
  }
  return text;
}

std::string THTMLGraphCurve::CallText(std::string_view element_id) const {
  // The arguments are positional, so their order must match the script function. The 3D offsets
  // come from virtual methods, which lets a 3D curve use this same call with its own values.
  return "WGraphAddCurve(" + GraphTextArg(element_id) + "," + GraphTextArg(name_) + "," +
         Int(row_base_) + "," + Int(column_) + "," + GraphTextArg(colour_) + "," + Int(weight_) +
         "," + Int(edit_mode_) + "," + GraphTextArg(ref_name_) + "," + GraphTextArg(ref_colour_) +
         "," + Int(ref_weight_) + "," + Real(ref_x_) + "," + Real(ref_y_) + "," +
         Int(OffsetX3D()) + "," + Int(OffsetY3D()) + "," + GraphTextArg(PointsText()) + ");";
}

// ---------------------------------------------------------------------------
// The graph

THTMLGraph::THTMLGraph(THTMLBuffer* page, TNod* node, TActCallCtx* context,
                       std::string_view element_id, uint32_t point_picture,
                       uint32_t background_picture, const TGraphArea& area,
                       std::string_view x_legend, std::string_view y_legend,
                       std::string_view x_unit, std::string_view y_unit, uint8_t precision)
    : THTMLControl(page, node, context),
      element_id_(Cut(element_id, 127)),
      point_picture_(point_picture),
      background_picture_(background_picture),
      area_(area),
      x_legend_(Cut(x_legend, 255)),
      y_legend_(Cut(y_legend, 255)),
      x_unit_(Cut(x_unit, 255)),
      y_unit_(Cut(y_unit, 255)),
      precision_(precision) {}

// Each delete runs the curve's destructor, which moves curves_ on to the rest of the queue.
// Pointers returned by AddCurve end here.
THTMLGraph::~THTMLGraph() {
  while (curves_ != nullptr) delete static_cast<THTMLGraphCurve*>(curves_);
}

THTMLGraphCurve* THTMLGraph::AddCurve(std::string_view name, int16_t row_base, int16_t column,
                                      std::string_view colour, uint8_t weight,
                                      uint8_t edit_mode) {
  // The constructor links the curve into the graph, which then owns it; the caller uses the
  // pointer to fill the curve.
  return new THTMLGraphCurve(this, name, row_base, column, colour, weight, edit_mode);
}

std::string THTMLGraph::ElementText() const {
  // The id is escaped for an attribute here and as a script string in ScriptText; both must come
  // from element_id_ so that the script finds the table.
  return "<TABLE id=\"" + HtmlAttrEscapeRaw(element_id_) + "\" TableLeft=" + Int(left_) +
         " TableTop=" + Int(top_) + " class=\"no-select\"></TABLE>";
}

std::string THTMLGraph::ScriptText() const {
  const TGraphArea& a = area_;
  std::string text = "WGraphCreate(" + GraphTextArg(element_id_) + "," + Int(point_picture_) +
                     "," + Int(a.PointSize) + "," + Int(background_picture_) + "," + Int(a.Width) +
                     "," + Int(a.Height) + "," + Int(a.X) + "," + Int(a.Y) + "," +
                     Int(a.AreaWidth) + "," + Int(a.AreaHeight) + "," + Real(a.XStart) + "," +
                     Real(a.XEnd) + "," + Real(a.YStart) + "," + Real(a.YEnd) + "," +
                     Real(a.XStep) + "," + Real(a.YStep) + "," + GraphTextArg(x_legend_) + "," +
                     GraphTextArg(y_legend_) + "," + GraphTextArg(x_unit_) + "," +
                     GraphTextArg(y_unit_) + "," + Int(precision_) + ");\r\n";
  // The curve calls stand between the create and the start call and repeat the element id, which
  // tells the script the graph they belong to.
  for (const TObjQueue* c = curves_; c != nullptr; c = c->Next())
    text += static_cast<const THTMLGraphCurve*>(c)->CallText(element_id_) + "\r\n";
  text += "WGraphStart(" + GraphTextArg(element_id_) + ");\r\n";
  return text;
}

void THTMLGraph::Render() {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  page->WriteMarkup(ElementText());
  page->NeedScripts(kFeatureGraph);
  page->AddOnLoad(ScriptText());
}
