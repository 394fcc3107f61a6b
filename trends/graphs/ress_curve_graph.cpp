/*
 * Draws the curves of the resource pages with the point-graph control. WriteCurve builds a graph
 * for one curve, fills in its points and renders it at once; InstallRessCurveGraphs registers the
 * object the resource pages call.
 */
#include "trends/graphs/ress_curve_graph.h"

#include "resources/pages/ress_page_hooks.h"
#include "trends/graphs/html_graph.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint16_t kPointSize = 8;
constexpr uint8_t kCurveWeight = 2;

class TRessCurveGraphsImpl final : public TRessCurveGraphs {
 public:
  void WriteCurve(THTMLBuffer& page, TNod& node, const TRessGraphCurve& c,
                  std::span<const TRessGraphPoint> points) override {
    TGraphArea area;
    area.Width = c.Width;
    area.Height = c.Height;
    area.PointSize = kPointSize;
    // The drawing area fills the whole picture: X and Y keep their default of 0.
    area.AreaWidth = static_cast<uint16_t>(c.Width);
    area.AreaHeight = static_cast<uint16_t>(c.Height);
    area.XStart = c.XStart;
    area.XEnd = c.XEnd;
    area.YStart = c.YStart;
    area.YEnd = c.YEnd;
    // No grid of its own: the resource draws its grid underneath.
    // The control is made for the page being written, which owns it.
    auto* graph =
        new THTMLGraph(&page, &node, nullptr, c.Element, 0, 0, area, {}, {}, {}, {}, c.Precision);
    THTMLGraphCurve* curve = graph->AddCurve(c.Name, c.RowBase, c.Column, c.Colour, kCurveWeight,
                                             c.Editable ? kGraphEditXY : kGraphEditNone);
    // The points have to be in the curve before Render, which turns them into script text.
    for (const TRessGraphPoint& p : points) curve->AddPoint(p.Flags, p.Cell, p.X, p.Y);
    graph->Render();
  }
};

}  // namespace

void InstallRessCurveGraphs() {
  // The static object outlives the call, as the registered pointer needs, and repeated calls
  // register the same address.
  static TRessCurveGraphsImpl graphs;
  SetRessCurveGraphs(&graphs);
}
