// The trend-graph renderer: a page control that draws up to 20 tracks of
// trace blocks (plus threshold lines and value grids) over a time window.
//
// A caller makes a THTMLCtrlGrphHTML while a page is written, adds one
// TrackDescriptor per track (a trace track is loaded at once from its block)
// and renders it; the page frees the control at its end (or the caller frees
// it earlier). Render writes the legend, a drawing division with a script
// function DrawFct that draws through the built-in DrawGraph.js (a jsGraphics
// object) and the navigation bar.
//
// The window (start time and period kind) lives in the web session under
// keys made of the control id, so the navigation images, the period select
// and a double click in the drawing move or zoom the window by reloading the
// page with a query pair. Times are local kernel seconds.
//
// Every text written into the script or a URL goes through the escape of its
// context (labels, units and the extra query come from the tree).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/toolkit/html_frame.h"

class TGridActorContext;
class TNod;
class TNodFnctTrace;
class THTMLCtrlGrph;

inline constexpr int kTrendTracksMax = 20;
inline constexpr int32_t kTrendPointsMax = 17000;
inline constexpr int32_t kTrendSizeMin = 50;
inline constexpr int32_t kTrendSizeMax = 2000;
inline constexpr uint8_t kPeriodKindCount = 8;
// The longest label of a track.
inline constexpr size_t kTrackLabelMax = 31;

// Track kinds.
enum : uint8_t {
  kTrackThreshold = 1,
  kTrackGrid = 2,
  kTrackDigital = 3,
  kTrackAnalog = 4,
};

// Span of a period kind in seconds (86400 for an unknown kind).
int32_t PeriodSeconds(int kind);
// Navigation step of a period kind (86400 for kinds 5, 6 and unknown).
int32_t PeriodStep(int kind);
// 0..7; anything else gives 4 (the day).
uint8_t ClampPeriodKind(int32_t kind);
// The caption of the kind as the period select shows it.
std::string PeriodCaption(int kind);

struct TrackDescriptor {
  uint8_t Kind = 0;
  int32_t Offset = 0;
  std::string Path;   // 127
  std::string Label;  // 31
  std::string Unit;   // 15
  int32_t Colour = 0;
  int32_t Stroke = 1;
  double Maximum = 0;
  double Minimum = 0;  // equal to Maximum: automatic scale
  double Level = 0;
};

// One pixel column's samples merged.
struct TTrendPoint {
  double First = 0;
  double Last = 0;
  double Max = 0;
  double Min = 0;
  int32_t Count = 0;
  int32_t X = 0;
};

// One track of a graph, owned by its control.
class THCGTrace {
 public:
  THCGTrace(THTMLCtrlGrph* owner, const TrackDescriptor& descriptor);

  const TrackDescriptor& Descriptor() const { return d_; }
  // A grid or threshold without a unit of its own reads in the unit of the
  // curves it is drawn over.
  void TakeUnitWhenNone(std::string_view unit) {
    if (d_.Unit.empty()) d_.Unit = std::string(unit.substr(0, 15));
  }
  const std::vector<TTrendPoint>& Points() const { return points_; }
  double OverallMin() const { return overall_min_; }
  double OverallMax() const { return overall_max_; }
  bool KeepEverySample() const { return keep_every_; }

  // The block the path names (from the control's node); nil when missing.
  TNodFnctTrace* Block() const;
  // Fills the points from the block over the control's window.
  void Load(int32_t limit);
  // False when 17000 points are held.
  bool AddPoint(int32_t t, double v);
  // The oldest sample's time when it is earlier than the control's earliest
  // so far (which it becomes); false otherwise.
  bool TakeEarliestStart(int32_t& t);
  // The same with the newest sample and the control's latest.
  bool TakeLatestEnd(int32_t& t);
  // Appends the drawing calls of track number i (1-based).
  void Draw(int i, std::string_view background, std::string& out);
  // Row of a value on the current scale (0 at the top).
  int32_t ValueToY(double v) const;

 private:
  void FitScale();
  void DrawThreshold(std::string_view background, std::string& out);
  void DrawGrid(std::string_view background, std::string& out);
  void WriteTimeGrid(std::string& out);
  void DrawAnalog(std::string& out);
  void DrawSingle(std::string& out);
  void DrawLane(int i, std::string& out);
  std::string SeriesOpen() const;
  // The value at the plot edge between the last point and a new sample.
  double EdgeValue(const TTrendPoint& p, int32_t x, double y, int32_t edge) const;

  THTMLCtrlGrph* owner_;
  TrackDescriptor d_;
  bool keep_every_ = false;
  bool digital_ = false;
  std::vector<TTrendPoint> points_;
  double overall_min_ = 0;
  double overall_max_ = 0;
};

class THTMLCtrlGrph : public THTMLControl {
 public:
  // node: the node whose page shows the graph (paths resolve from it);
  // context: the synoptic actor showing it, or nil; source: the
  // preparation or folder it belongs to (kept only).
  THTMLCtrlGrph(THTMLBuffer* page, TNod* node, TGridActorContext* context, TNod* source,
                int32_t width, int32_t height, int32_t now, uint8_t default_kind,
                std::string_view background, uint8_t font_size, bool legend, bool navigation);
  ~THTMLCtrlGrph() override;

  virtual int32_t TimeToX(int32_t t) const {
    (void)t;
    return 0;
  }
  virtual void WriteLegend();
  virtual void WriteToolbar(int32_t top, int32_t left, bool with_dates, int32_t width);
  // False when 20 tracks are held, for kind 0, or for a trace kind without
  // path.
  virtual bool AddTrace(const TrackDescriptor& descriptor);

  int32_t AlignTime(int32_t t) const;
  int32_t WindowStartFor(int32_t t) const;
  std::string FormatTime(int32_t t) const;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Start() const { return start_; }
  int32_t Now() const { return now_; }
  uint8_t Kind() const { return kind_; }
  int32_t Span() const { return PeriodSeconds(kind_); }
  double SecondsPerPixel() const { return secs_per_pixel_; }
  int32_t Background() const { return background_; }
  bool FromFirst() const { return from_first_; }
  bool Follow() const { return follow_; }
  int TrackCount() const { return int(tracks_.size()); }
  THCGTrace* Track(int i) const { return tracks_[size_t(i)].get(); }
  int32_t PointLimit() const { return point_limit_; }
  TGridActorContext* ActorContext() const { return actor_; }
  const std::string& StartKey() const { return start_key_; }
  const std::string& KindKey() const { return kind_key_; }
  const std::string& MoveKey() const { return move_key_; }
  const std::string& ModeKey() const { return mode_key_; }

  // Added to the URLs of the navigation images (255).
  void SetExtraQuery(std::string_view query) { extra_query_ = std::string(query.substr(0, 255)); }
  // The z-order number of the synoptic actor that shows the graph.
  void SetActorNumber(int32_t n) { actor_number_ = n; }

  // The earliest first and latest last sample seen while loading.
  int32_t& EarliestSeen() { return earliest_; }
  int32_t& LatestSeen() { return latest_; }

 protected:
  void SetupStart();
  void HandleQuery();
  void WriteNavButton(uint32_t picture, std::string_view key, int32_t value);
  void WriteScaleSelect();
  void StoreStart();

  TNod* source_ = nullptr;
  TGridActorContext* actor_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t start_ = 0;
  int32_t now_ = 0;
  uint8_t kind_ = 4;
  bool legend_ = false;
  bool navigation_ = false;
  uint8_t font_size_ = 10;
  int32_t background_ = -1;
  std::string extra_query_;
  std::string move_key_, mode_key_, kind_key_, start_key_;
  double secs_per_pixel_ = 0;
  std::vector<std::unique_ptr<THCGTrace>> tracks_;
  int32_t point_limit_ = 0;
  bool from_first_ = false;
  bool follow_ = false;
  int32_t earliest_ = 0;
  int32_t latest_ = 0;
  int32_t actor_number_ = 0;
};

class THTMLCtrlGrphHTML : public THTMLCtrlGrph {
 public:
  THTMLCtrlGrphHTML(THTMLBuffer* page, TNod* node, TGridActorContext* context, TNod* source,
                    int32_t width, int32_t height, int32_t now, uint8_t default_kind,
                    std::string_view background, uint8_t font_size, bool legend, bool navigation);

  void Render() override;
  int32_t TimeToX(int32_t t) const override;
  // The script of DrawFct's body (axis and tracks), as Render writes it.
  std::string DrawingScript();

 private:
  void DrawTimeAxis(std::string& out);
};

// The script calls the renderer writes (each ends with CR).
std::string JgLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
std::string JgDrawString(std::string_view text, int32_t x, int32_t y, std::string_view background);
std::string JgFillRect(int32_t x, int32_t y, int32_t w, int32_t h);
// Appends one segment to an open series.
void JgSegment(std::string& out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
