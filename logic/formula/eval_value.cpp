/*
 * Works out formula operators on records of mixed kinds. ApplyOperator chooses by operator code
 * how both operands are read: as floats for arithmetic, as Booleans for logic, through ValCompare
 * for relations, as texts for joining. The conversions underneath keep no state between calls, and
 * text is built in fixed buffers, apart from the string ValTextString returns. Since out may be an
 * operand, an operand's value has to be taken before out is rewritten.
 */
#include "logic/formula/eval_value.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/guarded_math.h"
#include "kernel/lib/number_text.h"

// A text of 300 characters keeps its first 255, so the length fits the byte len_. An empty view
// may hold a null pointer, which memmove must not be given.
void TShortText::Assign(std::string_view text) {
  const size_t n = std::min(text.size(), kShortTextMax);
  // The text may lie inside this one (a record assigned from itself).
  if (n != 0) std::memmove(chars_, text.data(), n);
  len_ = uint8_t(n);
}

void TShortText::Append(std::string_view text) {
  // With 250 characters held, a text of 10 adds its first 5; a full text takes nothing.
  const size_t n = std::min(text.size(), Room());
  if (n != 0) std::memmove(chars_ + len_, text.data(), n);
  len_ = uint8_t(len_ + n);
}

void FloatToTextTrimInto(double value, TShortText& out) {
  char buf[kFloatTextBufSize];
  out.Assign(FloatToTextView(value, 8, ',', true, buf));
}

bool ValBool(const TEvalArg& a) {
  switch (a.Kind) {
    case kArgBoolean: return a.Code != 0;
    case kArgNumber: return FloatToBool(SanitizeDouble(a.Number));
    case kArgText:
    case kArgTextDq: return TextToBoolLoose(a.Text.View());
    default: return false;
  }
}

int32_t ValLong(const TEvalArg& a) {
  switch (a.Kind) {
    case kArgBoolean: return a.Code != 0 ? 1 : 0;
    case kArgNumber: return FloatToIntSat(a.Number);
    case kArgText:
    case kArgTextDq: return TextToIntLoose(a.Text.View());
    default: return 0;
  }
}

// Clamps instead of casting: 300 becomes 127, where a cast to eight bits would give 44.
int32_t ValSmall(const TEvalArg& a) { return std::clamp(ValLong(a), -128, 127); }

int32_t ValShort(const TEvalArg& a) { return std::clamp(ValLong(a), -32768, 32767); }

double ValFloat(const TEvalArg& a) {
  switch (a.Kind) {
    case kArgBoolean: return a.Code != 0 ? 1.0 : 0.0;
    case kArgNumber: return a.Number;
    case kArgText:
    case kArgTextDq: return TextToFloatLoose(a.Text.View());
    default: return 0.0;
  }
}

// Only a number writes to scratch. The view may point into the record or scratch, so neither may
// change while it is in use.
std::string_view ValText(const TEvalArg& a, TShortText& scratch) {
  switch (a.Kind) {
    case kArgBoolean: return a.Code != 0 ? "True" : "False";
    case kArgNumber:
      FloatToTextTrimInto(a.Number, scratch);
      return scratch.View();
    case kArgText:
    case kArgTextDq: return a.Text.View();
    default: return {};
  }
}

void AppendValText(const TEvalArg& a, TShortText& out) {
  switch (a.Kind) {
    case kArgBoolean: out.Append(a.Code != 0 ? "True" : "False"); break;
    case kArgNumber: {
      char buf[kFloatTextBufSize];
      out.Append(FloatToTextView(a.Number, 8, ',', true, buf));
      break;
    }
    case kArgText:
    case kArgTextDq: out.Append(a.Text.View()); break;
    default: break;
  }
}

std::string ValTextString(const TEvalArg& a) {
  TShortText scratch;
  return std::string(ValText(a, scratch));
}

char ValChar(const TEvalArg& a) {
  TShortText scratch;
  const std::string_view t = ValText(a, scratch);
  return t.empty() ? '\0' : t[0];
}

int ValCompare(const TEvalArg& a, const TEvalArg& b) {
  // The Boolean test comes first, so True against 5 is equal, because 5 reads as true; as numbers,
  // 1 and 5 would differ.
  if (a.Kind == kArgBoolean || b.Kind == kArgBoolean) return CompareBool(ValBool(a), ValBool(b));
  if (a.Kind == kArgNumber || b.Kind == kArgNumber) {
    // Sanitizing makes infinities finite, so two equal infinities differ by 0. Unsanitized, their
    // difference would be NaN and fall through to 2.
    const double d = SanitizeDouble(ValFloat(a)) - SanitizeDouble(ValFloat(b));
    return d == 0 ? 0 : d > 0 ? 1 : 2;
  }
  TShortText sa, sb;
  const std::string_view ta = ValText(a, sa);
  const std::string_view tb = ValText(b, sb);
  const size_t n = std::min(ta.size(), tb.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, byte 0xE9 is 233 and sorts after 'z' (122); as a signed char it would be -23 and
    // sort before.
    const auto ca = static_cast<unsigned char>(ta[i]);
    const auto cb = static_cast<unsigned char>(tb[i]);
    if (ca != cb) return ca > cb ? 1 : 2;
  }
  if (ta.size() == tb.size()) return 0;
  return ta.size() > tb.size() ? 1 : 2;
}

void ApplyOperator(uint8_t code, const TEvalArg& left, const TEvalArg& right, TEvalArg& out) {
  switch (code) {
    case kOpPower: out.SetNumber(FloatPower(ValFloat(left), ValFloat(right))); return;
    case kOpMul: out.SetNumber(ValFloat(left) * ValFloat(right)); return;
    case kOpDiv: {
      const double r = ValFloat(right);
      // A zero divisor gives 0 rather than an infinity or NaN.
      out.SetNumber(r == 0 ? 0.0 : ValFloat(left) / r);
      return;
    }
    case kOpAdd: out.SetNumber(ValFloat(left) + ValFloat(right)); return;
    case kOpSub: out.SetNumber(ValFloat(left) - ValFloat(right)); return;
    case kOpOr: out.SetBool(ValBool(left) || ValBool(right)); return;
    case kOpXor: out.SetBool(ValBool(left) != ValBool(right)); return;
    case kOpEq: out.SetBool(ValCompare(left, right) == 0); return;
    case kOpGt: out.SetBool(ValCompare(left, right) == 1); return;
    case kOpGe: out.SetBool(ValCompare(left, right) != 2); return;
    case kOpLt: out.SetBool(ValCompare(left, right) == 2); return;
    case kOpLe: out.SetBool(ValCompare(left, right) != 1); return;
    case kOpNe: out.SetBool(ValCompare(left, right) != 0); return;
    case kOpAnd: out.SetBool(ValBool(left) && ValBool(right)); return;
    case kOpConcat: {
      if (&out == &right) {
        // The right text must be read before out is rewritten.
        TEvalArg r(right);
        out.StartText();
        AppendValText(left, out.Text);
        AppendValText(r, out.Text);
        return;
      }
      // Here out may be the left record, which StartText would empty, so its text is set aside
      // first. With 200 characters on the left, only 55 of the right still fit.
      TShortText l;
      AppendValText(left, l);
      out.StartText();
      out.Text.Append(l.View());
      AppendValText(right, out.Text);
      return;
    }
    default: out.SetError(kEvalErrFault); return;
  }
}
