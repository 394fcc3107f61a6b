// Index and Select (246-247).
#include "logic/formula/function_table.h"

namespace {

// The position of the first argument equal to Value, Arg0 counting 1.
void FnIndex(TEvalCall& c) {
  if (!c.NextArg()) return;
  const TEvalArg& value = c.Arg();
  int position = 0;
  while (c.NextArg()) {
    ++position;
    if (ValCompare(value, c.Arg()) == 0) {
      c.Out.SetNumber(position);
      return;
    }
  }
  c.Out.SetNumber(0);
}

// The argument at position Index (Arg0 is 0) with its own kind; outside the
// arguments, Arg0.
void FnSelect(TEvalCall& c) {
  if (!c.NextArg()) return;
  const int32_t index = ValLong(c.Arg());
  if (!c.NextArg()) return;
  const TEvalArg* arg0 = &c.Arg();
  const TEvalArg* chosen = arg0;
  for (int32_t i = 1; i <= index && c.NextArg(); ++i) {
    if (i == index) chosen = &c.Arg();
  }
  c.Out = *chosen;
}

constexpr TEvalFnImpl kOthersImpls[] = {{246, FnIndex}, {247, FnSelect}};

}  // namespace

void RegisterOtherFunctions() { RegisterEvalFunctions(kOthersImpls); }
