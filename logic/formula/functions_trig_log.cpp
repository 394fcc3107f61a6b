// Trigonometric (91-108) and logarithmic (109-111) functions. Every one is
// defined everywhere: the guarded maths give 0 (or the stated bound) where
// the function is not.
#include "kernel/lib/guarded_math.h"
#include "logic/formula/function_table.h"
#include "logic/formula/numeric_functions.h"

namespace {

void FnHypot(TEvalCall& c) {
  if (!c.NextArg()) return;
  const double x = ValFloat(c.Arg());
  if (!c.NextArg()) return;
  c.Out.SetNumber(FloatHypot(x, ValFloat(c.Arg())));
}

// log2(Value) / log2(Base) with a base; the natural logarithm without.
void FnLog(TEvalCall& c) {
  if (!c.NextArg()) return;
  const double x = ValFloat(c.Arg());
  if (!c.NextArg()) {
    c.Out.SetNumber(NumLn(x));
    return;
  }
  const double base = ValFloat(c.Arg());
  c.Out.SetNumber(x <= 0 || base <= 0 || base == 1 ? 0.0 : FloatLogN(base, x));
}

constexpr TEvalFnImpl kTrigLogImpls[] = {
    {91, FnUnary<DegToRad>},      {92, FnUnary<RadToDeg>},      {93, FnUnary<GradToRad>},
    {94, FnUnary<RadToGrad>},     {95, FnUnary<NumSin>},           {96, FnUnary<NumCos>},
    {97, FnUnary<FloatTan>},      {98, FnUnary<FloatArcSin>},   {99, FnUnary<FloatArcCos>},
    {100, FnUnary<NumArcTan>},         {101, FnUnary<FloatSinh>},    {102, FnUnary<FloatCosh>},
    {103, FnUnary<FloatTanh>},    {104, FnUnary<FloatArcSinh>}, {105, FnUnary<FloatArcCosh>},
    {106, FnUnary<FloatArcTanh>}, {107, FnUnary<FloatCotan>},   {108, FnHypot},
    {109, FnLog},                 {110, FnUnary<FloatLog2>},    {111, FnUnary<FloatLog10>},
};

}  // namespace

void RegisterTrigLogFunctions() { RegisterEvalFunctions(kTrigLogImpls); }
