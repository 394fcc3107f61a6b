// Digital (14-23) and analog (24-31) functions.
#include <algorithm>
#include <cmath>

#include "kernel/lib/guarded_math.h"
#include "kernel/lib/number_text.h"
#include "logic/formula/function_table.h"
#include "logic/formula/numeric_functions.h"

namespace {

// Without an argument the result is not touched, so the call keeps the initial error; the other
// functions here do the same.
void FnNot(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetBool(!ValBool(c.Arg()));
}

// Integer;NoBit: false when the first argument is missing.
bool IntAndBit(TEvalCall& c, uint32_t& value, int& bit) {
  if (!c.NextArg()) return false;
  // Unsigned, so that bit 31 is handled like the others and no sign gets in the way of the shifts.
  value = uint32_t(ValLong(c.Arg()));
  bit = c.NextArg() ? ValSmall(c.Arg()) : 0;
  return true;
}

// A bit outside 0 to 31 answers False.
void FnBitTest(TEvalCall& c) {
  uint32_t v;
  int bit;
  if (IntAndBit(c, v, bit)) c.Out.SetBool(bit >= 0 && bit <= 31 && TestBit32(v, bit));
}

// A bit outside 0 to 31 returns the value unchanged.
template <uint32_t (*Op)(uint32_t, int)>
void FnBitOp(TEvalCall& c) {
  uint32_t v;
  int bit;
  if (!IntAndBit(c, v, bit)) return;
  if (bit >= 0 && bit <= 31) v = Op(v, bit);
  // Read back as signed: setting bit 31 of 0 gives -2147483648.
  c.Out.SetNumber(int32_t(v));
}

// A count of 32 shifts every bit out (C++ leaves it undefined).
void FnBitShiftL(TEvalCall& c) {
  uint32_t v;
  int n;
  if (!IntAndBit(c, v, n)) return;
  // A negative count becomes 0 and shifts nothing.
  n = std::clamp(n, 0, 32);
  c.Out.SetNumber(int32_t(n == 32 ? 0u : v << n));
}

void FnBitShiftR(TEvalCall& c) {
  uint32_t v;
  int n;
  if (!IntAndBit(c, v, n)) return;
  n = std::clamp(n, 0, 32);
  // Stays unsigned, unlike the left shift: -1 shifted by 0 gives 4294967295, by 28 gives 15.
  c.Out.SetNumber(double(n == 32 ? 0u : v >> n));
}

// Kind 0 is and, 1 is or, 2 is exclusive or: 12 and 10 give 8, 14 and 6.
template <int Kind>
void FnBitwise(TEvalCall& c) {
  if (!c.NextArg()) return;
  uint32_t acc = uint32_t(ValLong(c.Arg()));
  while (c.NextArg()) {
    const uint32_t v = uint32_t(ValLong(c.Arg()));
    acc = Kind == 0 ? (acc & v) : Kind == 1 ? (acc | v) : (acc ^ v);
  }
  c.Out.SetNumber(int32_t(acc));
}

// The first argument is the starting best, so a single argument returns itself.
template <bool Largest>
void FnMinMax(TEvalCall& c) {
  if (!c.NextArg()) return;
  double best = ValFloat(c.Arg());
  while (c.NextArg()) {
    const double v = ValFloat(c.Arg());
    if (Largest ? v > best : v < best) best = v;
  }
  c.Out.SetNumber(best);
}

void FnOdd(TEvalCall& c) {
  // Testing the lowest bit also works below zero, where -3 % 2 would be -1.
  if (c.NextArg()) c.Out.SetBool((ValLong(c.Arg()) & 1) != 0);
}

// Exp(x) is x squared: the exponent defaults to 2.
void FnExp(TEvalCall& c) {
  if (!c.NextArg()) return;
  const double x = ValFloat(c.Arg());
  const double e = c.NextArg() ? ValFloat(c.Arg()) : 2.0;
  c.Out.SetNumber(FloatPower(x, e));
}

// Halves to the even neighbour.
void FnRound(TEvalCall& c) {
  if (!c.NextArg()) return;
  const double x = SanitizeDouble(ValFloat(c.Arg()));
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  c.Out.SetNumber(std::nearbyint(x));
}

void FnRoundHalfUp(TEvalCall& c) {
  if (!c.NextArg()) return;
  const double x = ValFloat(c.Arg());
  // Negative decimals count as 0.
  const int decimals = c.NextArg() ? std::clamp(ValLong(c.Arg()), 0, 65535) : 0;
  c.Out.SetNumber(RoundFloat(decimals, x));
}

// Pairs each function number with its code; Min and Max, like the bit operations, are one template
// with different parameters.
constexpr TEvalFnImpl kDigitalAnalogImpls[] = {
    {14, FnNot},
    {15, FnBitTest},
    {16, FnBitOp<SetBit32>},
    {17, FnBitOp<ClearBit32>},
    {18, FnBitOp<ToggleBit32>},
    {19, FnBitShiftL},
    {20, FnBitShiftR},
    {21, FnBitwise<0>},
    {22, FnBitwise<1>},
    {23, FnBitwise<2>},
    {24, FnMinMax<false>},
    {25, FnMinMax<true>},
    {26, FnOdd},
    {27, FnExp},
    {28, FnUnary<NumSquareRoot>},
    {29, FnUnary<NumAbsolute>},
    {30, FnRound},
    {31, FnRoundHalfUp},
};

}  // namespace

void RegisterDigitalAnalogFunctions() { RegisterEvalFunctions(kDigitalAnalogImpls); }
