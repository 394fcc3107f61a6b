// The curve of a transfer law: at most ten points, linear between them, the
// end values held outside. Its text form has ten "|"-separated fields, one
// per point, "x;y" with an "L" after a locked coordinate ("0L;5L"), an
// empty field for an unused point: "-10;-10|||||||||30;20".
//
// Invariants the parser and the editors keep: a curve that has point 1
// has point 10 when its text gives it; used points have strictly
// increasing x; y lies within the law's Y range.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct TCurvePoint {
  bool Used = false;
  double X = 0;
  double Y = 0;
  bool XLocked = false;
  bool YLocked = false;

  bool operator==(const TCurvePoint&) const = default;
};

struct TTransferCurve {
  static constexpr int kPoints = 10;
  std::array<TCurvePoint, kPoints> Points{};  // points 1..10 at 0..9

  TCurvePoint& At(int n) { return Points[size_t(n - 1)]; }
  const TCurvePoint& At(int n) const { return Points[size_t(n - 1)]; }
  bool operator==(const TTransferCurve&) const = default;

  // The used point with the largest index below n (1 when none), and the
  // used point with the smallest index above n (10 when none).
  int PreviousUsed(int n) const;
  int NextUsed(int n) const;
};

// The curve of a text; y is clamped into y_min..y_max (an empty y gives
// half the span, unclamped). A bounded walk: at most ten fields are read.
TTransferCurve ParseTransferCurve(std::string_view text, double y_min, double y_max);
// The text of a curve (at most 255 characters).
std::string FormatTransferCurve(const TTransferCurve& curve);

// Y for X along the curve; previous when the neighbours share one x.
double TransferCurveY(const TTransferCurve& curve, double x, double previous);

// Edits of one point, with the neighbour rule: an x must stay strictly
// between the previous and the next used points' x. Each answers whether
// the curve changed.
bool CurveSetUsed(TTransferCurve& curve, int n, bool used);
bool CurveSetX(TTransferCurve& curve, int n, double x);
bool CurveSetY(TTransferCurve& curve, int n, double y, double y_min, double y_max);
