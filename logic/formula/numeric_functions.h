// The one-argument numeric functions, shared by their families and by the
// direct form of formulas (eval_tree.cpp), which calls them itself when a
// formula only computes numbers: both must give the same bits.
#pragma once

#include <cstdint>

using TNumUnary = double (*)(double);

// The numeric form of function `index` taking one number; nil for the
// functions that have none.
TNumUnary NumericUnaryForm(uint8_t index);

double NumSin(double x);
double NumCos(double x);
double NumArcTan(double x);
// Natural logarithm; 0 for x <= 0.
double NumLn(double x);
// 0 for a negative value.
double NumSquareRoot(double x);
double NumAbsolute(double x);
