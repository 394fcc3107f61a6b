// THTMLGraph: a page control that shows curves of points on a background
// picture and lets the user drag them. It writes an empty table and, in the
// page's onLoad script, calls to the built-in script graph.js (page feature
// "graph"): WGraphCreate, one WGraphAddCurve per curve, WGraphStart. Every
// point with a cell index gets a hidden form field "C_" + row + column (four
// digits each) holding "x|y", so a posted form returns the moved points.
//
// Texts are written as JavaScript string literals (escaped), numbers in
// decimal or with "." and up to 8 decimals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/obj_queue.h"
#include "web/toolkit/html_frame.h"

class THTMLGraph;
struct TActCallCtx;

// Point flags the script reads.
enum : uint8_t {
  kGraphPointFixed = 1,     // does not follow the curve's movement
  kGraphPointMoveX = 2,
  kGraphPointMoveY = 4,
  kGraphPointPastX = 8,     // may pass its neighbours in x
};

// Edit modes of a curve.
enum : uint8_t { kGraphEditNone = 0, kGraphEditX = 1, kGraphEditY = 2, kGraphEditXY = 3 };

class THTMLGraphCurve : public TObjQueue {
 public:
  ~THTMLGraphCurve() override;
  // Bytes of one point in the buffer: x, y (doubles), cell index (int32),
  // flags.
  static constexpr uint32_t kPointSize = 21;

  THTMLGraphCurve(THTMLGraph* graph, std::string_view name, int16_t row_base, int16_t column,
                  std::string_view colour, uint8_t weight, uint8_t edit_mode);

  void AddPoint(uint8_t flags, int32_t cell, double x, double y);
  void SetReference(std::string_view name, std::string_view colour, uint8_t weight,
                    double x_offset, double y_offset);
  // The points argument: flags|x|y[|cell]; per point.
  std::string PointsText() const;
  // The WGraphAddCurve call (without the line end).
  std::string CallText(std::string_view element_id) const;
  uint32_t PointCount() const { return points_.Count() / kPointSize; }

  virtual uint8_t OffsetX3D() const { return 0; }
  virtual uint8_t OffsetY3D() const { return 0; }

 private:
  THTMLGraph* graph_;
  TBuffer points_;
  std::string name_;
  int16_t row_base_;
  int16_t column_;
  std::string colour_;
  uint8_t weight_;
  uint8_t edit_mode_;
  std::string ref_name_;
  std::string ref_colour_;
  uint8_t ref_weight_ = 0;
  double ref_x_ = 0;
  double ref_y_ = 0;
};

// A curve drawn with a 3D offset (the script shifts it by the pixels).
class THTMLGraphCurve3D : public THTMLGraphCurve {
 public:
  using THTMLGraphCurve::THTMLGraphCurve;
  void SetOffset3D(uint8_t x, uint8_t y) {
    x_ = x;
    y_ = y;
  }
  uint8_t OffsetX3D() const override { return x_; }
  uint8_t OffsetY3D() const override { return y_; }

 private:
  uint8_t x_ = 0;
  uint8_t y_ = 0;
};

struct TGraphArea {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t PointSize = 0;
  uint16_t X = 0;  // the drawing area inside the picture
  uint16_t Y = 0;
  uint16_t AreaWidth = 0;
  uint16_t AreaHeight = 0;
  double XStart = 0;
  double XEnd = 0;
  double YStart = 0;
  double YEnd = 0;
  double YStep = 0;
  double XStep = 0;
};

class THTMLGraph : public THTMLControl {
 public:
  // context: the synoptic actor's call that shows the page, or nil.
  THTMLGraph(THTMLBuffer* page, TNod* node, TActCallCtx* context, std::string_view element_id,
             uint32_t point_picture, uint32_t background_picture, const TGraphArea& area,
             std::string_view x_legend, std::string_view y_legend, std::string_view x_unit,
             std::string_view y_unit, uint8_t precision);
  ~THTMLGraph() override;

  THTMLGraphCurve* AddCurve(std::string_view name, int16_t row_base, int16_t column,
                            std::string_view colour, uint8_t weight, uint8_t edit_mode);
  // The actor's place on its synoptic page (0, 0 without actor).
  void SetPosition(int32_t left, int32_t top) {
    left_ = left;
    top_ = top;
  }
  void Render() override;

  // The element and the script calls, as Render writes them.
  std::string ElementText() const;
  std::string ScriptText() const;

 private:
  friend class THTMLGraphCurve;
  std::string element_id_;
  uint32_t point_picture_;
  uint32_t background_picture_;
  TGraphArea area_;
  std::string x_legend_, y_legend_, x_unit_, y_unit_;
  uint8_t precision_;
  int32_t left_ = 0;
  int32_t top_ = 0;
  TObjQueue* curves_ = nullptr;
};

// A posted point "x|y"; false (0, 0) for an empty text.
bool GraphPointFromText(std::string_view text, double& x, double& y);
// A text argument of the script calls: a JavaScript string literal.
std::string GraphTextArg(std::string_view text);
