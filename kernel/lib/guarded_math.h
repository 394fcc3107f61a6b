// Guarded real functions for formulas and dimming curves.
//
// A formula runs over live values, so it must never stop on a bad input: an
// argument outside a function's domain gives 0 (or the fixed value stated
// below) instead of an error. The work is done in long double (x87 extended
// precision on this target) and rounded to double on return.
//
// On top of the domain guards every function returns a finite double: a
// result that would be infinite (an overflow, or a pole such as 0 to a
// negative power) is the largest finite double of that sign, and a result
// that would not be a number is 0.
#pragma once

#include <cstdint>

// Angle conversions.
double DegToRad(double x);
double RadToDeg(double x);
double GradToRad(double x);
double RadToGrad(double x);

// The angle of the point (x, y), -pi .. pi.
double FloatArcTan2(double y, double x);
double FloatArcTan(double x);
// |x| > 1 gives 0.
double FloatArcSin(double x);
double FloatArcCos(double x);
double FloatTan(double x);
// x = 0 gives 0.
double FloatCotan(double x);
// sqrt(a^2 + b^2) without overflow in the squares.
double FloatHypot(double a, double b);

double FloatCosh(double x);
double FloatSinh(double x);
// Above 5678.22249441322 (or NaN) gives 1, below its negative -1.
double FloatTanh(double x);
// x <= 1 (or NaN) gives 0.
double FloatArcCosh(double x);
// x = 0 gives 0.
double FloatArcSinh(double x);
// x = 0 gives 0; |x| >= 1 gives 99999999999999 with the sign of x.
double FloatArcTanh(double x);

// ln(1 + x), precise for small x; x <= 0 gives 0.
double FloatLnXP1(double x);
// x <= 0 gives 0.
double FloatLog10(double x);
double FloatLog2(double x);
// log of x in base `base`; x <= 0, or a base whose FloatLog2 is 0, gives 0.
double FloatLogN(double base, double x);
// x to the integer n by repeated squaring; n = 0 gives 1.
double FloatIntPower(double x, int32_t n);
// base to the exponent: 1 for exponent 0, 0 for base 0, whole exponents by
// FloatIntPower (so (-2)^3 = -8), exp(e ln b) for a positive base (the
// library's pow, in double precision), and 0
// for a negative base with a fractional exponent.
double FloatPower(double base, double exponent);
