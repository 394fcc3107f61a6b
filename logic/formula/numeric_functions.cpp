/*
 * Keeps one-argument formula functions finite where the library could return NaN or an infinity,
 * and maps function indexes to function pointers. Sine, cosine and logarithm turn NaN into 0 and
 * an infinity into the largest double of its sign.
 */
#include "logic/formula/numeric_functions.h"

#include <cfloat>
#include <cmath>

#include "kernel/lib/guarded_math.h"

namespace {

// The plain library functions, made finite.
double Finite(double x) {
  if (std::isnan(x)) return 0.0;
  if (std::isinf(x)) return x > 0 ? DBL_MAX : -DBL_MAX;
  return x;
}

}  // namespace

double NumSin(double x) { return Finite(std::sin(x)); }
double NumCos(double x) { return Finite(std::cos(x)); }
double NumArcTan(double x) { return FloatArcTan(x); }
// The test also fails for NaN, so NaN gives 0 just like zero and negative input.
double NumLn(double x) { return x > 0 ? Finite(std::log(x)) : 0.0; }
double NumSquareRoot(double x) { return x > 0 ? std::sqrt(x) : 0.0; }
double NumAbsolute(double x) { return std::fabs(x); }

// Callers must test for nullptr, which every index without a case gives, for example 108 and 109.
TNumUnary NumericUnaryForm(uint8_t index) {
  switch (index) {
    case 28: return NumSquareRoot;
    case 29: return NumAbsolute;
    case 91: return DegToRad;
    case 92: return RadToDeg;
    case 93: return GradToRad;
    case 94: return RadToGrad;
    case 95: return NumSin;
    case 96: return NumCos;
    case 97: return FloatTan;
    case 98: return FloatArcSin;
    case 99: return FloatArcCos;
    case 100: return NumArcTan;
    case 101: return FloatSinh;
    case 102: return FloatCosh;
    case 103: return FloatTanh;
    case 104: return FloatArcSinh;
    case 105: return FloatArcCosh;
    case 106: return FloatArcTanh;
    case 107: return FloatCotan;
    case 110: return FloatLog2;
    case 111: return FloatLog10;
    default: return nullptr;
  }
}
