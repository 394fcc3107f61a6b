/*
 * Checks the guarded real functions through tables that pair an already evaluated call with its
 * expected double, one comparing loop to a table, and through single checks where a row would not
 * do. The tests go from domain guards and ordinary values to overflow, extended-precision
 * intermediates and the edges of ln(1 + x) and of whole exponents. Fixed answers are compared
 * exactly; computed ones mostly get the few units in the last place that rounding costs. No state
 * is shared, so the tests can run in any order.
 */
#include "kernel/lib/guarded_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "kernel/lib/nonfinite_test_support.h"

namespace {

using nonfinite::kInf;
using nonfinite::kNaN;
constexpr double kPi = std::numbers::pi;

// One row: the text for the failure message, the result and the expected value. The call runs
// while its table is being built, so every call of a table is finished before the first
// comparison.
struct TGuardCase {
  const char* name;
  double got;
  double want;
};

// Arguments outside a function's domain give the stated fixed value.
TEST(GuardedMath, DomainGuards) {
  // LogN(1, 8) would divide by log2(1) = 0, and base -2 lands in the same guard because Log2
  // answers 0 for it. Power(0, 0) is 1 because FloatPower looks at the exponent before the base.
  // Power(-8, 1/3) is neither a whole power nor one of a positive base, so it falls through to the
  // final 0.
  const TGuardCase cases[] = {
      {"ArcCos(1.5)", FloatArcCos(1.5), 0},
      {"ArcSin(-1.0001)", FloatArcSin(-1.0001), 0},
      {"Cotan(0)", FloatCotan(0), 0},
      {"ArcTanh(1)", FloatArcTanh(1), 99999999999999.0},
      {"ArcTanh(-2)", FloatArcTanh(-2), -99999999999999.0},
      {"ArcTanh(0)", FloatArcTanh(0), 0},
      {"Tanh(6000)", FloatTanh(6000), 1},
      {"Tanh(-6000)", FloatTanh(-6000), -1},
      {"Tanh(NaN)", FloatTanh(kNaN), 1},
      {"ArcCosh(1)", FloatArcCosh(1), 0},
      {"ArcCosh(0.5)", FloatArcCosh(0.5), 0},
      {"ArcCosh(NaN)", FloatArcCosh(kNaN), 0},
      {"ArcSinh(0)", FloatArcSinh(0), 0},
      {"Log10(0)", FloatLog10(0), 0},
      {"Log2(-1)", FloatLog2(-1), 0},
      {"LnXP1(0)", FloatLnXP1(0), 0},
      {"LnXP1(-1)", FloatLnXP1(-1), 0},
      {"LogN(1, 8)", FloatLogN(1, 8), 0},
      {"LogN(-2, 8)", FloatLogN(-2, 8), 0},
      {"LogN(2, 0)", FloatLogN(2, 0), 0},
      {"Power(0, 0)", FloatPower(0, 0), 1},
      {"Power(0, 2)", FloatPower(0, 2), 0},
      {"Power(-8, 1/3)", FloatPower(-8, 1.0 / 3), 0},
      {"IntPower(5, 0)", FloatIntPower(5, 0), 1},
  };
  // Exact comparison fits here because the guards return constants; it does count 0 and -0 as
  // equal.
  for (const TGuardCase& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(GuardedMath, Values) {
  // Several rows are chosen for the branch they take. ArcCosh(2e10) and ArcSinh(1e12) lie above
  // 1e10, where the result is ln x + ln 2; LnXP1(1e-10) goes through log1p, LnXP1(1) through the
  // plain log. IntPower with INT_MIN needs the magnitude 2^31, which int32 cannot hold.
  const TGuardCase cases[] = {
      {"ArcSin(1)", FloatArcSin(1), kPi / 2},
      {"ArcCos(-1)", FloatArcCos(-1), kPi},
      {"ArcTan(1)", FloatArcTan(1), kPi / 4},
      {"ArcTan2(-1, -1)", FloatArcTan2(-1, -1), -3 * kPi / 4},
      {"Tan(pi/4)", FloatTan(kPi / 4), 1},
      {"Cotan(pi/4)", FloatCotan(kPi / 4), 1},
      {"Hypot(3, -4)", FloatHypot(3, -4), 5},
      {"Hypot(0, 0)", FloatHypot(0, 0), 0},
      {"Hypot(0, -7)", FloatHypot(0, -7), 7},
      {"Cosh(1)", FloatCosh(1), std::cosh(1.0)},
      {"Sinh(-2)", FloatSinh(-2), std::sinh(-2.0)},
      {"Tanh(0.5)", FloatTanh(0.5), std::tanh(0.5)},
      {"ArcCosh(2)", FloatArcCosh(2), std::acosh(2.0)},
      {"ArcCosh(2e10)", FloatArcCosh(2e10), std::log(2e10) + std::log(2.0)},
      {"ArcSinh(-3)", FloatArcSinh(-3), std::asinh(-3.0)},
      {"ArcSinh(1e12)", FloatArcSinh(1e12), std::asinh(1e12)},
      {"ArcTanh(0.5)", FloatArcTanh(0.5), std::atanh(0.5)},
      {"ArcTanh(-0.25)", FloatArcTanh(-0.25), std::atanh(-0.25)},
      {"LnXP1(1e-10)", FloatLnXP1(1e-10), std::log1p(1e-10)},
      {"LnXP1(1)", FloatLnXP1(1), std::log(2.0)},
      {"Log10(1000)", FloatLog10(1000), 3},
      {"Log2(8)", FloatLog2(8), 3},
      {"LogN(2, 8)", FloatLogN(2, 8), 3},
      {"LogN(10, 0.01)", FloatLogN(10, 0.01), -2},
      {"Power(2, -2)", FloatPower(2, -2), 0.25},
      {"Power(-2, 3)", FloatPower(-2, 3), -8},
      {"Power(-2, 2)", FloatPower(-2, 2), 4},
      {"Power(4, 0.5)", FloatPower(4, 0.5), 2},
      {"Power(2, 0.5)", FloatPower(2, 0.5), std::sqrt(2.0)},
      {"IntPower(-3, 3)", FloatIntPower(-3, 3), -27},
      {"IntPower(2, -3)", FloatIntPower(2, -3), 0.125},
      {"IntPower(1, INT_MIN)", FloatIntPower(1, INT32_MIN), 1},
      {"IntPower(-1, INT_MIN)", FloatIntPower(-1, INT32_MIN), 1},
      {"DegToRad(180)", DegToRad(180), kPi},
      {"RadToDeg(pi)", RadToDeg(kPi), 180},
      {"GradToRad(200)", GradToRad(200), kPi},
      {"RadToGrad(pi)", RadToGrad(kPi), 200},
  };
  // EXPECT_DOUBLE_EQ accepts a distance of 4 units in the last place. The expected values are
  // rounded doubles themselves, so exact equality could fail on a correct result.
  for (const TGuardCase& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.name;
}

// What would be infinite or not a number comes back as a finite double, so
// a formula never meets a trap or carries an infinity further.
TEST(GuardedMath, PolesAndOverflowGiveFiniteValues) {
  // An odd negative power keeps the sign of zero, hence DBL_MAX for 0 and -DBL_MAX for -0.0.
  // IntPower(0.5, INT_MIN) underflows to 0 in the product and then takes the same pole branch. In
  // Cosh(-20000) the exponential is 0 even in extended precision, so 0.25 / half is infinite and
  // Finite cuts it to DBL_MAX.
  const TGuardCase cases[] = {
      {"Power(0, -2)", FloatPower(0, -2), DBL_MAX},
      {"Power(0, -3)", FloatPower(0, -3), DBL_MAX},
      {"Power(-0.0, -3)", FloatPower(-0.0, -3), -DBL_MAX},
      {"Power(0, -0.5)", FloatPower(0, -0.5), 0},  // negative base rule: not a whole power
      {"IntPower(0, -1)", FloatIntPower(0, -1), DBL_MAX},
      {"IntPower(0.5, INT_MIN)", FloatIntPower(0.5, INT32_MIN), DBL_MAX},
      {"IntPower(10, 400)", FloatIntPower(10, 400), DBL_MAX},
      {"IntPower(-10, 401)", FloatIntPower(-10, 401), -DBL_MAX},
      {"Power(10, 400.5)", FloatPower(10, 400.5), DBL_MAX},
      {"Power(2, 1e300)", FloatPower(2, 1e300), DBL_MAX},
      {"Power(2, inf)", FloatPower(2, kInf), DBL_MAX},
      {"Power(2, NaN)", FloatPower(2, kNaN), 0},
      {"Cosh(800)", FloatCosh(800), DBL_MAX},
      {"Cosh(-800)", FloatCosh(-800), DBL_MAX},
      {"Cosh(20000)", FloatCosh(20000), DBL_MAX},
      {"Cosh(-20000)", FloatCosh(-20000), DBL_MAX},
      {"Sinh(800)", FloatSinh(800), DBL_MAX},
      {"Sinh(-800)", FloatSinh(-800), -DBL_MAX},
      {"Sinh(-20000)", FloatSinh(-20000), -DBL_MAX},
      {"Cosh(NaN)", FloatCosh(kNaN), 0},
      {"Hypot(DBL_MAX, DBL_MAX)", FloatHypot(DBL_MAX, DBL_MAX), DBL_MAX},
      {"Cotan(1e-320)", FloatCotan(1e-320), DBL_MAX},
      {"ArcCosh(inf)", FloatArcCosh(kInf), DBL_MAX},
      {"DegToRad(inf)", DegToRad(kInf), DBL_MAX},
      {"ArcTan(NaN)", FloatArcTan(kNaN), 0},
  };
  for (const TGuardCase& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// The extended precision keeps large arguments exact where double would
// already have overflowed in an intermediate step.
TEST(GuardedMath, ExtendedIntermediates) {
  // ln(DBL_MAX) is about 709.78, so this argument sits just below the point where e^x leaves the
  // double range.
  EXPECT_DOUBLE_EQ(FloatCosh(709.5), std::cosh(709.5));
  // e^400 squared is about 3e347: too large for a double but not for the extended type, so the
  // quotient comes out as 1 and not as inf / inf.
  EXPECT_DOUBLE_EQ(FloatTanh(400), 1.0);
  EXPECT_DOUBLE_EQ(FloatTanh(-400), -1.0);
  // Equal legs give the ratio t = 1 and the result p * sqrt(2), so 1e300 itself is never squared.
  EXPECT_DOUBLE_EQ(FloatHypot(1e300, 1e300), 1e300 * std::sqrt(2.0));
  // 1e155 squared passes DBL_MAX only inside the computation; its inverse
  // is a (denormal) double.
  EXPECT_NEAR(FloatIntPower(1e155, -2) / 1e-310, 1.0, 1e-3);
  // 10^400 fits the extended range; its inverse 1e-400 is below the smallest denormal double, and
  // the cast in Finite rounds it to 0.
  EXPECT_EQ(FloatIntPower(10, -400), 0.0);  // underflow is quietly 0
}

// ln(1 + x) between -1 and 0 is a real value, not the guard's 0; at and
// below the pole the guard answers 0.
TEST(GuardedMath, LnXP1BetweenMinusOneAndZero) {
  // |x| = 0.25 is not below the log1p limit, so this runs log(0.75) and must agree with log1p
  // where the two paths meet.
  EXPECT_DOUBLE_EQ(FloatLnXP1(-0.25), std::log1p(-0.25));
  EXPECT_DOUBLE_EQ(FloatLnXP1(-0.5), std::log(0.5));
  // The true value is about -1e-12 - 5e-25, within the tolerance. Doubles near 1 lie about 1e-16
  // apart, so taking the log of a sum rounded to double would miss it by far.
  EXPECT_NEAR(FloatLnXP1(-1e-12), -1e-12, 1e-24);
  EXPECT_EQ(FloatLnXP1(-1), 0);
  EXPECT_EQ(FloatLnXP1(-2), 0);
}

// Whether an exponent is whole decides between the repeated product and
// pow; at the edges of int32 and for non-finite exponents the decision
// gives the same bits as the reference (whole by trunc, within int32).
TEST(GuardedMath, PowerWholeExponentEdges) {
  // Restates FloatPower's rules with std::trunc. The range test stands before the cast in its
  // condition because converting a double outside int32 is undefined, and the last line repeats
  // what Finite does to NaN and overflow.
  auto reference = [](double base, double e) {
    if (e == 0) return 1.0;
    if (base == 0 && e > 0) return 0.0;
    if (e == std::trunc(e) && std::fabs(e) <= 2147483647.0) return FloatIntPower(base, int32_t(e));
    if (!(base > 0)) return 0.0;
    const double r = std::pow(base, e);
    return std::isnan(r) ? 0.0 : r > DBL_MAX ? DBL_MAX : r < -DBL_MAX ? -DBL_MAX : r;
  };
  // 2147483646.5 is within range but comes back from int32 as 2147483646, so it goes to pow.
  // -2147483648 fits int32, yet its magnitude exceeds the limit 2147483647, so it goes to pow too.
  // NaN fails the range test, and -0.0 equals 0 and gives 1.
  const double exponents[] = {2147483647.0, -2147483647.0, 2147483648.0, -2147483648.0,
                              2147483646.5, 1e300,         -1e300,       kInf,
                              -kInf,        kNaN,          -0.0,         0.5,
                              3.0000000001, -3.0,          31.0,         1.5,
                              2.5};
  // Bases close to 1 keep the huge exponents finite: 1.0000001 to the 2147483647 is about 1e93.
  // There the repeated product and pow can differ in the last bits, which the exact comparison
  // would show.
  const double bases[] = {1.0000001, 0.9999999, 2.0, -2.0, 1.5, -0.5, 0.0};
  for (double e : exponents) {
    for (double b : bases) {
      const double got = FloatPower(b, e), want = reference(b, e);
      EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
          << b << " ^ " << e << ": " << got << " against " << want;
    }
  }
}

}  // namespace
