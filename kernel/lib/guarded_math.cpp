#include "kernel/lib/guarded_math.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

using Ext = long double;

constexpr Ext kLn2 = 0.693147180559945309417232121458176568L;
// Beyond this e^(2x) leaves the extended range; tanh is +-1 long before.
constexpr Ext kTanhLimit = 5678.22249441322L;
constexpr double kArcTanhLimit = 99999999999999.0;

// Rounds an extended result to a finite double: overflow and poles give the
// largest double of their sign, a NaN gives 0.
double Finite(Ext r) {
  if (std::isnan(r)) return 0.0;
  if (r > Ext(DBL_MAX)) return DBL_MAX;
  if (r < -Ext(DBL_MAX)) return -DBL_MAX;
  return double(r);
}

Ext ArcTan2(Ext y, Ext x) { return std::atan2(y, x); }

Ext LnXP1(Ext x) {
  // ln(1 + x) is defined down to x > -1; only the pole and below answer 0.
  if (!(x > -1)) return 0;
  // Small arguments take the log(1 + x) step that keeps their precision.
  if (std::fabs(x) < 0.25L) return std::log1p(x);
  return std::log(x + 1);
}

Ext Log2(Ext x) { return x > 0 ? std::log2(x) : 0; }

Ext IntPower(Ext x, int32_t n) {
  Ext r = 1;
  Ext c = x;
  // |n| in 32 unsigned bits, so INT32_MIN has a magnitude too.
  uint32_t b = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
  while (b != 0) {
    if (b & 1u) r *= c;
    b >>= 1;
    if (b != 0) c *= c;
  }
  if (n >= 0) return r;
  if (r == 0) {
    // A pole: 1 / 0 has the sign of an odd power of a negative zero.
    const bool negative = std::signbit(x) && (uint32_t(0) - uint32_t(n)) % 2 == 1;
    return negative ? -HUGE_VALL : HUGE_VALL;
  }
  return 1 / r;
}

}  // namespace

double DegToRad(double x) { return Finite(x * 0.017453292519943295769L); }
double RadToDeg(double x) { return Finite(x * 57.295779513082320877L); }
double GradToRad(double x) { return Finite(x * 0.015707963267948966192L); }
double RadToGrad(double x) { return Finite(x * 63.661977236758134305L); }

double FloatArcTan2(double y, double x) { return Finite(ArcTan2(y, x)); }

double FloatArcTan(double x) { return Finite(ArcTan2(x, 1)); }

double FloatArcSin(double x) {
  if (x < -1 || x > 1) return 0;
  const Ext e = x;
  return Finite(ArcTan2(e, std::sqrt(1 - e * e)));
}

double FloatArcCos(double x) {
  if (x < -1 || x > 1) return 0;
  const Ext e = x;
  return Finite(ArcTan2(std::sqrt(1 - e * e), e));
}

double FloatTan(double x) { return Finite(std::tan(Ext(x))); }

double FloatCotan(double x) {
  if (x == 0) return 0;
  return Finite(1 / std::tan(Ext(x)));
}

double FloatHypot(double a, double b) {
  Ext p = std::fabs(Ext(a));
  Ext q = std::fabs(Ext(b));
  if (q > p) std::swap(p, q);
  if (q == 0) return Finite(p);
  const Ext t = q / p;
  return Finite(p * std::sqrt(t * t + 1));
}

double FloatCosh(double x) {
  const Ext half = std::exp(Ext(x)) / 2;
  return Finite(half + 0.25L / half);
}

double FloatSinh(double x) {
  const Ext half = std::exp(Ext(x)) / 2;
  return Finite(half - 0.25L / half);
}

double FloatTanh(double x) {
  if (std::isnan(x) || x > kTanhLimit) return 1;
  if (x < -kTanhLimit) return -1;
  const Ext e = std::exp(Ext(x));
  const Ext e2 = e * e;
  return Finite((e2 - 1) / (e2 + 1));
}

double FloatArcCosh(double x) {
  if (std::isnan(x) || x <= 1) return 0;
  const Ext e = x;
  if (e > 1e10L) return Finite(std::log(e) + kLn2);
  return Finite(std::log(e + std::sqrt((e - 1) * (e + 1))));
}

double FloatArcSinh(double x) {
  if (x == 0) return 0;
  const Ext a = std::fabs(Ext(x));
  Ext r;
  if (a > 1e10L) {
    r = std::log(a) + kLn2;
  } else {
    r = LnXP1(a + a * a / (std::sqrt(a * a + 1) + 1));
  }
  return Finite(x < 0 ? -r : r);
}

double FloatArcTanh(double x) {
  if (x == 0) return 0;
  if (x >= 1) return kArcTanhLimit;
  if (x <= -1) return -kArcTanhLimit;
  const Ext a = std::fabs(Ext(x));
  const Ext r = 0.5L * LnXP1(2 * a / (1 - a));
  return Finite(x < 0 ? -r : r);
}

double FloatLnXP1(double x) { return Finite(LnXP1(x)); }

double FloatLog10(double x) { return x > 0 ? Finite(std::log10(Ext(x))) : 0; }

double FloatLog2(double x) { return Finite(Log2(x)); }

double FloatLogN(double base, double x) {
  if (!(x > 0)) return 0;
  const Ext lb = Log2(base);
  if (lb == 0) return 0;
  return Finite(Log2(x) / lb);
}

double FloatIntPower(double x, int32_t n) { return Finite(IntPower(x, n)); }

double FloatPower(double base, double exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  // A whole exponent within int32: the range first, so that the conversion
  // is defined; the round trip through int32 then says whether it is whole
  // (std::trunc is a library call on the baseline x86-64 target, one per
  // power of every formula).
  if (std::fabs(exponent) <= 2147483647.0 && exponent == double(int32_t(exponent))) {
    return Finite(IntPower(base, int32_t(exponent)));
  }
  // exp(exponent ln base), through the library's pow: correctly rounded in
  // all but rare cases, and far quicker than the extended exp and log.
  if (base > 0) return Finite(std::pow(base, exponent));
  return 0;
}
