// THCGTrace: one track of a trend graph (trend_graph.h): loading the
// samples of its trace block into at most one point per pixel column, and
// its drawing calls.
#include <algorithm>

#include "kernel/lib/number_text.h"
#include "trends/graphs/trend_graph.h"
#include "trends/graphs/trend_script_text.h"
#include "trends/traces/trace_blocks.h"
#include "web/toolkit/html_text.h"

namespace {


// (N, E) of the vertical time lines of a grid, by period kind.
struct TTimeGrid {
  // n is the number of equal parts across the whole width, every the step in parts from one line
  // to the next. {60, 10} on a width of 600 puts lines at 100, 200, 300, 400 and 500; those on the
  // two edges are left out by WriteTimeGrid.
  int n, every;
};
constexpr TTimeGrid kTimeGrids[kPeriodKindCount] = {{60, 10}, {60, 4},   {60, 10}, {48, 4},
                                                    {96, 4},  {168, 24}, {62, 2},  {12, 1}};

// The two strokes of a cross as bare coordinates: x 10, y 20 gives 8,20 to 13,20 and 10,18 to
// 10,23. The text has no comma at either end, so a caller that chains crosses puts one between
// them.
std::string Cross(int32_t x, int32_t y) {
  std::string s;
  JgSegment(s, x - 2, y, x + 3, y);
  s += ',';
  s += Num(x) + "," + Num(y - 2) + "," + Num(x) + "," + Num(y + 3);
  return s;
}

}  // namespace

// The cuts are made on the track's own copy of the descriptor. Load and FitScale later write the
// default label and the fitted bounds into that same copy.
THCGTrace::THCGTrace(THTMLCtrlGrph* owner, const TrackDescriptor& descriptor)
    : owner_(owner), d_(descriptor) {
  d_.Path = d_.Path.substr(0, 127);
  d_.Label = d_.Label.substr(0, kTrackLabelMax);
  d_.Unit = d_.Unit.substr(0, 15);
}

// The path is looked up again at each call and nothing is kept, so every caller has to cope with
// null: an empty path, an owner without node, or no trace block at that path.
TNodFnctTrace* THCGTrace::Block() const {
  if (d_.Path.empty() || owner_->Node() == nullptr) return nullptr;
  return NodCast<TNodFnctTrace>(
      owner_->Node()->FindByPathOfClass(d_.Path, TNodFnctTrace::StaticClass()));
}

// The owner holds one earliest time for its tracks, 0 while none is known. True means that this
// track moved it back: oldest samples at 500, 300 and 400 answer true, true, false and leave 300.
// t may be overwritten even when the answer is false.
bool THCGTrace::TakeEarliestStart(int32_t& t) {
  TNodFnctTrace* block = Block();
  if (block == nullptr || block->SampleCount() == 0) return false;
  t = block->OldestSampleTime();
  int32_t& seen = owner_->EarliestSeen();
  if (seen != 0 && t >= seen) return false;
  seen = t;
  return true;
}

// Mirror of TakeEarliestStart: only a later end than the shared one is taken, and a last sample
// time of 0 counts as no sample.
bool THCGTrace::TakeLatestEnd(int32_t& t) {
  TNodFnctTrace* block = Block();
  if (block == nullptr) return false;
  t = block->LastSampleTime();
  if (t == 0) return false;
  int32_t& seen = owner_->LatestSeen();
  if (seen != 0 && t <= seen) return false;
  seen = t;
  return true;
}

// Offset shifts the window that is read, and AddPoint takes it off again so that the samples land
// on the owner's axis. With Start 100000 and Offset -86400 the reading begins at 13600, and a
// sample of 14000 is drawn at 100400.
void THCGTrace::Load(int32_t limit) {
  TNodFnctTrace* block = Block();
  if (block == nullptr || block->Trace() == nullptr) return;
  TTrace* trace = block->Trace();
  if (d_.Label.empty()) d_.Label = block->Title().substr(0, kTrackLabelMax);
  digital_ = trace->IsDigital();
  keep_every_ = digital_ || d_.Kind == kTrackDigital;
  const int32_t from = owner_->Start() + d_.Offset;
  const int32_t to = from + owner_->Span();
  overall_min_ = overall_max_ = 0;
  points_.clear();
  if (!trace->SelectTimeRange(from, to, false, true)) return;
  uint8_t rec[kTraceRecordAnalog] = {};
  double last = 0;
  bool any = false;
  // A track that keeps every sample is not merged per column: cut at the
  // width it would stop short of the window's end. It takes what a point
  // list holds (AddPoint's own bound) and the drawing merges its columns.
  if (keep_every_) limit = kTrendPointsMax;
  // One allocation for what the window can give (and the present).
  points_.reserve(size_t(std::min<int64_t>(int64_t(trace->WindowCount()) + 1, int64_t(limit) + 1)));
  // limit counts points, not samples: analog samples merged into one column do not use it up. The
  // loop also ends when the reader has no more records or AddPoint refuses one.
  while (int32_t(points_.size()) < limit) {
    double v = 0;
    if (digital_) {
      if (!trace->ReadDigital(rec)) break;
      v = rec[5] != 0 ? 1 : 0;
    } else {
      if (!trace->ReadAnalog(rec)) break;
      v = TraceRecordAnalog(rec);
    }
    if (!AddPoint(TraceRecordTime(rec), v)) break;
    last = v;
    any = true;
  }
  // AddPoint leaves the first point of a track unclamped, so a lone sample right of the window
  // still has its X beyond the width and is dropped here.
  if (points_.size() == 1 && points_[0].X > owner_->Width()) points_.clear();
  // A lane (or a step trace) lasts up to the present.
  if (keep_every_ && any && !points_.empty()) AddPoint(owner_->Now(), last);
}

double THCGTrace::EdgeValue(const TTrendPoint& p, int32_t x, double y, int32_t edge) const {
  // A digital state holds until the next sample; an analog value is taken
  // on the straight line between the two samples.
  if (digital_ || d_.Kind == kTrackDigital || x == p.X) return p.Last;
  // From value 20 at X -10 to 60 at X 30, the value at edge 0 is 20 + 40 * 10 / 40 = 30. The test
  // above also keeps the divisor from being zero.
  return p.Last + (y - p.Last) * double(edge - p.X) / double(x - p.X);
}

// Turns a sample into a pixel column, cuts a step that crosses a window edge at that edge, then
// merges it or appends it. False means only that the list is full.
bool THCGTrace::AddPoint(int32_t t, double v) {
  if (points_.size() >= size_t(kTrendPointsMax)) return false;
  int32_t x = owner_->TimeToX(t - d_.Offset);
  double y = v;
  const int32_t w = owner_->Width();
  if (!points_.empty() && points_.back().X != x) {
    TTrendPoint& prev = points_.back();
    // The copy keeps the point as it was before the left edge moves it. A step from X -10 to
    // beyond the right edge needs both cuts, and the second must be reckoned from the original
    // point too.
    const TTrendPoint before = prev;
    if (prev.X < 0 && x >= 0) {
      const double at0 = EdgeValue(before, x, y, 0);
      if (!(digital_ || d_.Kind == kTrackDigital)) prev.First = prev.Last = prev.Max = prev.Min = at0;
      prev.X = 0;
    }
    if (x > w) {
      y = EdgeValue(before, x, y, w);
      x = w;
    }
  }
  // Analog samples of one column share a point: 3, 9, 5 gives First 3, Last 5, Max 9, Min 3, Count
  // 3. Once a point sits on the right edge, later samples beyond it are clamped to the same X and,
  // by EdgeValue, repeat its last value.
  if (!points_.empty() && !keep_every_ && points_.back().X >= x) {
    TTrendPoint& p = points_.back();
    p.Last = y;
    p.Max = std::max(p.Max, y);
    p.Min = std::min(p.Min, y);
    ++p.Count;
  } else {
    points_.push_back({y, y, y, y, 1, x});
  }
  // The first sample starts the overall range; folding it into the zeros set by Load would pull 0
  // into every automatic scale.
  if (points_.size() == 1 && points_[0].Count == 1) {
    overall_min_ = overall_max_ = y;
  } else {
    overall_min_ = std::min(overall_min_, y);
    overall_max_ = std::max(overall_max_, y);
  }
  return true;
}

// Equal bounds ask for an automatic scale with a tenth of the range, at least 1, as margin:
// samples from 20 to 70 give 15 to 75. The result stays in the descriptor, so a later Draw finds
// the bounds already set.
void THCGTrace::FitScale() {
  if (d_.Maximum == d_.Minimum) {
    double m = (overall_max_ - overall_min_) / 10;
    if (m < 1) m = 1;
    d_.Maximum = RoundSignificant(5, overall_max_ + m);
    d_.Minimum = RoundSignificant(5, overall_min_ - m);
  }
  // ValueToY divides by the range, so bounds that are reversed, or equal after rounding, are
  // opened: minimum 10 with maximum 4 becomes 10 to 11.
  if (d_.Maximum <= d_.Minimum) d_.Maximum = d_.Minimum + 1;
}

// Needs the bounds left by FitScale. Rows count downwards: with height 200 and bounds 0 to 100,
// one row is 0.5 and the value 25 gives 200 - 50 = 150. Values outside the bounds stick to the top
// or bottom row.
int32_t THCGTrace::ValueToY(double v) const {
  const int32_t h = owner_->Height();
  const double u = (d_.Maximum - d_.Minimum) / h;
  if (u <= 0) return h;
  return h - std::clamp(FloatToIntSat(RoundFloat(0, (v - d_.Minimum) / u)), 0, h);
}

// Leaves both the array and the call open; the caller adds the coordinates and closes them with
// "));".
std::string THCGTrace::SeriesOpen() const {
  return "jg.Tw(\"" + JSEscape(ColorToText(d_.Colour), false) + "\"," + Num(d_.Stroke) +
         ",new Array(";
}

void THCGTrace::DrawThreshold(std::string_view background, std::string& out) {
  const int32_t y = ValueToY(d_.Level);
  std::string s = SeriesOpen();
  JgSegment(s, 0, y, owner_->Width(), y);
  out += s + "));" + kCR;
  out += JgDrawString(" " + FloatToTextTrim(d_.Level) + " " + d_.Unit + " ", 35, y - 15,
                      background);
}

void THCGTrace::WriteTimeGrid(std::string& out) {
  const TTimeGrid& g = kTimeGrids[owner_->Kind() < kPeriodKindCount ? owner_->Kind() : 4];
  const int32_t w = owner_->Width();
  const int32_t h = owner_->Height();
  std::string s = SeriesOpen();
  for (int c = 0; c <= g.n; c += g.every) {
    // Multiplying first keeps the integer division exact enough: part 24 of 168 on a width of 500
    // gives 71, while 24 / 168 alone would be 0.
    const int32_t x = c * w / g.n;
    if (x > 5 && x < w - 5) JgSegment(s, x, h, x, 0);
  }
  out += s + "));" + kCR;
}

// For a grid, Level is the distance between the horizontal lines; zero or less leaves only the
// time lines. Bounds 0 to 100 with Level 25 give lines at 25, 50 and 75, none on the bounds
// themselves.
void THCGTrace::DrawGrid(std::string_view background, std::string& out) {
  WriteTimeGrid(out);
  if (d_.Level <= 0) return;
  // More lines than pixel rows would show nothing more and swell the page.
  const int32_t lines_max = owner_->Height();
  double v = d_.Minimum;
  int32_t lines = 0;
  do {
    v += d_.Level;
    const int32_t y = ValueToY(v);
    std::string s = SeriesOpen();
    JgSegment(s, 0, y, owner_->Width(), y);
    out += s + "));" + kCR;
    const std::string text = DecimalCount(v) == 0 ? FloatToTextDec(1, v) : FloatToTextTrim(v);
    out += JgDrawString(" " + text + " " + d_.Unit + " ", 0, y - 10, background);
  } while (v + d_.Level < d_.Maximum && ++lines < lines_max);
}

// Each point is joined from the previous column's last value to its own first one. A column whose
// samples differ also gets a vertical bar from Max to Min, so peaks survive the merging.
void THCGTrace::DrawAnalog(std::string& out) {
  std::string s = SeriesOpen();
  for (size_t p = 0; p < points_.size(); ++p) {
    const TTrendPoint& pt = points_[p];
    if (p > 0) {
      const TTrendPoint& prev = points_[p - 1];
      JgSegment(s, prev.X, ValueToY(prev.Last), pt.X, ValueToY(pt.First));
    }
    if (pt.First != pt.Last || pt.First != pt.Max || pt.First != pt.Min)
      JgSegment(s, pt.X, ValueToY(pt.Max), pt.X, ValueToY(pt.Min));
  }
  out += s + "));" + kCR;
}

// One point makes no line, so it is marked by a cross, or by four (first, highest, lowest, last)
// when it holds differing samples. The list must not be empty.
void THCGTrace::DrawSingle(std::string& out) {
  const TTrendPoint& pt = points_[0];
  std::string s = SeriesOpen() + Cross(pt.X, ValueToY(pt.First));
  if (pt.First != pt.Last || pt.First != pt.Max || pt.First != pt.Min) {
    s += "," + Cross(pt.X, ValueToY(pt.Max));
    s += "," + Cross(pt.X, ValueToY(pt.Min));
    s += "," + Cross(pt.X, ValueToY(pt.Last));
  }
  out += s + "));" + kCR;
}

// Lanes are a twentieth of the height, counted from the bottom: height 200 and i 1 give base 190
// and top 185. A state above 0 is a filled bar up to the next point, a state of 0 only the base
// line.
void THCGTrace::DrawLane(int i, std::string& out) {
  const int32_t h = owner_->Height();
  const int32_t lane = h / 20;
  const int32_t base = h - i * lane;
  const int32_t top = base - lane / 2;
  const int32_t w = owner_->Width();
  // Start of a run of 0 states, -1 when there is none, so that a run becomes one line. States 0,
  // 0, 1, 0 at X 0, 50, 80, 120 give a line from 0 to 80, then a bar 40 wide from 80.
  int32_t pending = -1;
  for (size_t p = 0; p < points_.size(); ++p) {
    const TTrendPoint& pt = points_[p];
    if (p == 0) {
      out += JgLine(0, base - 1, w, base - 1);
      continue;
    }
    const TTrendPoint& prev = points_[p - 1];
    const int32_t x1 = prev.X;
    if (pt.X == x1) continue;
    if (prev.First > 0) {
      out += JgFillRect(x1, top, pt.X - x1, base - top);
    } else if (pt.First > 0) {
      out += JgLine(pending >= 0 ? pending : x1, base - 1, pt.X, base - 1);
      pending = -1;
    } else {
      if (pending < 0) pending = x1;
      if (p + 1 == points_.size()) out += JgLine(pending, base - 1, pt.X, base - 1);
    }
  }
}

// The lane calls carry no colour or stroke of their own, unlike those begun by SeriesOpen, so both
// are set beforehand. FitScale has to come before any drawing that uses ValueToY.
void THCGTrace::Draw(int i, std::string_view background, std::string& out) {
  const bool step_mode = d_.Kind == kTrackDigital && Block() != nullptr;
  if (step_mode) {
    out += "jg.setColor(\"" + JSEscape(ColorToText(d_.Colour), false) + "\");" + kCR;
    out += "jg.setStroke(" + Num(d_.Stroke) + ");" + kCR;
  }
  FitScale();
  switch (d_.Kind) {
    case kTrackThreshold: DrawThreshold(background, out); return;
    case kTrackGrid: DrawGrid(background, out); return;
    default: break;
  }
  // Thresholds and grids have returned by now, as they need no samples; other tracks without
  // points draw nothing.
  if (points_.empty()) return;
  const int mode = points_.size() == 1 ? 6 : step_mode ? 3 : d_.Kind;
  if (mode == 6)
    DrawSingle(out);
  else if (mode == 3)
    DrawLane(i, out);
  else
    DrawAnalog(out);
}
