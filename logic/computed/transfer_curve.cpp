/*
 * Turns the text of a curve into ten numbered points and back, works out y for an x by linear
 * interpolation, and applies edits of single points. Parsing settles the two end points first and
 * then admits inner points only between them, which gives evaluation and editing their strictly
 * increasing x. The edits look up the nearest used neighbours and refuse a value that would break
 * that order, leaving the curve as it was. No state is kept between calls beyond the curve the
 * caller holds.
 */
#include "logic/computed/transfer_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

struct TFieldPoint {
  bool HasX = false;
  TCurvePoint Point;
};

// A number of the text; one that is no finite number reads as 0.
double Finite(std::string_view text) {
  const double v = TextToFloatLoose(text);
  // A NaN would slip through the order tests of ParseTransferCurve, as comparisons with it are
  // false, and std::clamp would hand it back unchanged.
  return std::isfinite(v) ? v : 0;
}

// "x[L];y[L]": a missing y gives half the span.
TFieldPoint ParseField(std::string_view field, double y_min, double y_max) {
  TFieldPoint out;
  if (field.size() <= 2) return out;
  const size_t semi = field.find(';');
  const std::string_view xs = field.substr(0, semi);
  const std::string_view ys = semi == std::string_view::npos ? std::string_view{}
                                                             : field.substr(semi + 1);
  if (xs.empty()) return out;
  out.HasX = true;
  out.Point.Used = true;
  out.Point.X = Finite(xs);
  out.Point.XLocked = xs.back() == 'L';
  if (!ys.empty()) {
    out.Point.Y = std::clamp(Finite(ys), y_min, y_max);
    out.Point.YLocked = ys.back() == 'L';
  } else {
    out.Point.Y = (y_max - y_min) / 2;
  }
  return out;
}

}  // namespace

// The fallback 1 comes back even when point 1 is unused or n is 1 itself, so callers must check
// Used and compare the result with n. NextUsed does the same with point 10.
int TTransferCurve::PreviousUsed(int n) const {
  for (int i = n - 1; i >= 1; --i)
    if (At(i).Used) return i;
  return 1;
}

int TTransferCurve::NextUsed(int n) const {
  for (int i = n + 1; i <= kPoints; ++i)
    if (At(i).Used) return i;
  return kPoints;
}

TTransferCurve ParseTransferCurve(std::string_view text, double y_min, double y_max) {
  TTransferCurve curve;
  std::array<std::string_view, TTransferCurve::kPoints> fields{};
  int count = 0;
  for (size_t start = 0; count < TTransferCurve::kPoints;) {
    const size_t bar = text.find('|', start);
    fields[size_t(count++)] = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  const TFieldPoint first = ParseField(fields[0], y_min, y_max);
  if (!first.HasX) return curve;
  curve.At(1) = first.Point;
  // Fewer than ten fields leave no field for point 10: point 1 alone is kept and the inner fields
  // are ignored.
  if (count < TTransferCurve::kPoints) return curve;
  TFieldPoint last = ParseField(fields[9], y_min, y_max);
  if (!last.HasX) return curve;
  if (last.Point.X <= first.Point.X) {
    // One past point 1; for an x so large that adding 1 changes nothing,
    // the next number up (none past the largest: no point 10).
    last.Point.X = first.Point.X + 1;
    if (last.Point.X <= first.Point.X)
      last.Point.X = std::nextafter(first.Point.X, std::numeric_limits<double>::infinity());
    if (!std::isfinite(last.Point.X)) return curve;
  }
  curve.At(10) = last.Point;
  double previous_x = first.Point.X;
  for (int n = 2; n <= 9; ++n) {
    const TFieldPoint p = ParseField(fields[size_t(n - 1)], y_min, y_max);
    // A point out of order is dropped and does not move previous_x: with ends at 0 and 10 and
    // inner x of 5, 3 and 7, the 3 is lost and the 7 still fits after the 5.
    if (!p.HasX || p.Point.X <= previous_x || p.Point.X >= last.Point.X) continue;
    curve.At(n) = p.Point;
    previous_x = p.Point.X;
  }
  return curve;
}

std::string FormatTransferCurve(const TTransferCurve& curve) {
  std::string text;
  for (int n = 1; n <= TTransferCurve::kPoints; ++n) {
    // The separator is written before the test of Used, so an unused point leaves an empty field
    // and later points keep their numbers.
    if (n > 1) text += '|';
    const TCurvePoint& p = curve.At(n);
    if (!p.Used) continue;
    text += FloatToTextTrim(p.X);
    if (p.XLocked) text += 'L';
    text += ';';
    text += FloatToTextTrim(p.Y);
    if (p.YLocked) text += 'L';
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

double TransferCurveY(const TTransferCurve& curve, double x, double previous) {
  const TCurvePoint& first = curve.At(1);
  const TCurvePoint& last = curve.At(10);
  if (!first.Used) return previous;
  if (x < first.X) return first.Y;
  if (last.Used && x > last.X) return last.Y;
  int lower = 1;
  for (int n = 1; n <= TTransferCurve::kPoints; ++n)
    if (curve.At(n).Used && curve.At(n).X <= x) lower = n;
  int upper = TTransferCurve::kPoints;
  for (int n = lower + 1; n <= TTransferCurve::kPoints; ++n) {
    if (curve.At(n).Used && curve.At(n).X > x) {
      upper = n;
      break;
    }
  }
  const TCurvePoint& l = curve.At(lower);
  const TCurvePoint& u = curve.At(upper);
  if (lower == upper || !u.Used) return l.Y;
  if (u.X == l.X) return previous;
  // With -10;-10 and 30;20, x = 10 gives -10 + 20 * 30 / 40 = 5. At x = 30 lower and upper are
  // both 10, and the value was returned above.
  return l.Y + (x - l.X) * (u.Y - l.Y) / (u.X - l.X);
}

bool CurveSetUsed(TTransferCurve& curve, int n, bool used) {
  if (n < 1 || n > TTransferCurve::kPoints) return false;
  TCurvePoint& p = curve.At(n);
  if (p.Used == used) return false;
  if (!used) {
    p.Used = false;
    return true;
  }
  // A new point sits halfway between its neighbours (halves added, so
  // that the sum of two large values does not overflow); neighbours too
  // close for a number between them take none.
  const int before = curve.PreviousUsed(n);
  const int after = curve.NextUsed(n);
  const TCurvePoint& a = curve.At(before);
  const TCurvePoint& b = curve.At(after);
  // Switching on point 2 between -10;-10 and 30;20 puts it at x = -5 + 15 = 10, y = -5 + 10 = 5.
  const double x = a.X / 2 + b.X / 2;
  if (before != n && a.Used && !(x > a.X)) return false;
  if (after != n && b.Used && !(x < b.X)) return false;
  // The whole record is replaced: coordinates and locks from an earlier use are not restored.
  p = TCurvePoint{true, x, a.Y / 2 + b.Y / 2, false, false};
  return true;
}

bool CurveSetX(TTransferCurve& curve, int n, double x) {
  if (n < 1 || n > TTransferCurve::kPoints) return false;
  TCurvePoint& p = curve.At(n);
  if (!p.Used || p.XLocked || !std::isfinite(x) || p.X == x) return false;
  const int prev = curve.PreviousUsed(n);
  const int next = curve.NextUsed(n);
  if (n > 1 && prev != n && curve.At(prev).Used && x <= curve.At(prev).X) return false;
  if (n < TTransferCurve::kPoints && next != n && curve.At(next).Used && x >= curve.At(next).X)
    return false;
  p.X = x;
  return true;
}

bool CurveSetY(TTransferCurve& curve, int n, double y, double y_min, double y_max) {
  if (n < 1 || n > TTransferCurve::kPoints) return false;
  TCurvePoint& p = curve.At(n);
  // The range test is negated as a whole so that a NaN is refused too. A y out of range is
  // refused, not clamped as in parsing.
  if (!p.Used || p.YLocked || !(y >= y_min && y <= y_max) || p.Y == y) return false;
  p.Y = y;
  return true;
}
