// Event (1-6) and conversion (7-13) functions.
#include "kernel/lib/vod_record.h"
#include "logic/formula/function_table.h"

namespace {

// OnInit: the first evaluation after the script was compiled.
void FnOnInit(TEvalCall& c) {
  c.Out.SetBool(c.Context.Script != nullptr && c.Context.Script->TakeOnInit());
}

// OnDrawBack .. OnClick: the display script runs for the event whose code is
// the function's own number.
void FnOnEvent(TEvalCall& c) {
  c.Out.SetBool(c.Context.Script != nullptr && c.Context.Script->EventCode() == c.Index);
}

void FnBoolean(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetBool(ValBool(c.Arg()));
}
void FnSmall(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetNumber(ValSmall(c.Arg()));
}
void FnShort(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetNumber(ValShort(c.Arg()));
}
void FnLong(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetNumber(ValLong(c.Arg()));
}
void FnSingle(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetNumber(RoundToSingle(ValFloat(c.Arg())));
}
void FnDouble(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetNumber(ValFloat(c.Arg()));
}
void FnString(TEvalCall& c) {
  if (!c.NextArg()) return;
  const TEvalArg& a = c.Arg();
  c.Out.StartText();
  AppendValText(a, c.Out.Text);
}

constexpr TEvalFnImpl kEventConversionImpls[] = {
    {1, FnOnInit},  {2, FnOnEvent}, {3, FnOnEvent},  {4, FnOnEvent}, {5, FnOnEvent},
    {6, FnOnEvent}, {7, FnBoolean}, {8, FnSmall},    {9, FnShort},   {10, FnLong},
    {11, FnSingle}, {12, FnDouble}, {13, FnString},
};

}  // namespace

void RegisterEventConversionFunctions() { RegisterEvalFunctions(kEventConversionImpls); }
