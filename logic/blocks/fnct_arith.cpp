/*
 * Evaluates numeric blocks: values are read from input pins, combined, and written to output pins
 * or to members that the property table serves. In Action, pins and parameters are created on
 * kActCreate, after the base class has handled the action. The four operations, F(x), the
 * minimum/maximum/average family and the limiter recompute their result in Compute from the
 * present inputs. The difference block samples in Changed, at the edge of Rise, while the timed
 * statistics use both: Changed restarts them and Compute adds samples. The two families with a
 * variable number of inputs share one Compute per family, which branches on ClassID().
 */
#include "logic/blocks/fnct_arith.h"

#include "kernel/lib/clock.h"

using namespace virtual_prop_classes;

// The number given to a subclass here is what ClassID() is compared with in Compute and for the
// count buttons, so the two must change together. An arithmetic id without a branch in Compute
// would simply output In1.
BRIXY_NOD_CLASS_DEFINE(TNodFnctArithmetic, TNodFnctDynIO)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctArithmeticPlus, TNodFnctArithmetic, 595)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctArithmeticMoins, TNodFnctArithmetic, 596)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctArithmeticMul, TNodFnctArithmetic, 597)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctArithmeticDiv, TNodFnctArithmetic, 598)
BRIXY_NOD_CLASS_DEFINE(TNodFnctF2X, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctAna, TNodFnctDynIO)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctAnaMin, TNodFnctAna, 582)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctAnaMax, TNodFnctAna, 583)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctAnaMoy, TNodFnctAna, 584)
BRIXY_NOD_CLASS_DEFINE(TNodFnctDelta, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctMMM, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctLimiteur, TNodFnct)

namespace {

// Both ends, negative and positive, of the range declared for the three statistics of TNodFnctMMM.
constexpr double kStatLimit = 99999999999999.0;

// The value of every dynamic input in turn, up to the first missing one.
template <class F>
void ForEachInput(TNodFnctDynIO& block, F&& f) {
  // Inputs count from 1 and are taken to be contiguous: a gap ends the walk, so pins behind it are
  // not read. The callback can also end it early by returning false.
  for (int i = 1; i <= TNodFnctDynIO::kDynMax; ++i) {
    TNodPropIO* pin = block.InputByIndex(i);
    if (pin == nullptr) break;
    if (!f(i, pin)) break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic

const TPropTable<TNodFnctArithmetic>& TNodFnctArithmetic::Props() {
  using P = TProps<TNodFnctArithmetic>;
  // Only Out has a row, because the number of inputs differs from one instance to the next. Table
  // and rows are static since a reference to the table is returned.
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(3)).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctArithmetic> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctArithmetic, TNodFnctDynIO)

void TNodFnctArithmetic::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 1);
    SetDynPins(TNodPropIOInAnalog::StaticClass(), 4, 2, 2);
    // Only the operations whose result does not hang on the order of the
    // inputs offer the add and remove buttons.
    ShowCountButtons(ClassID() == 595 || ClassID() == 597);
    // A new block gets its inputs at once, so it can compute before anyone sets a count.
    SetInputCount(DynMin());
  }
}

// The inputs are folded from left to right, so their order matters for subtraction and division:
// 10, 3 and 2 subtract to 10 - 3 - 2 = 5. With no input at all, Out is 0.
void TNodFnctArithmetic::Compute() {
  const int32_t id = ClassID();
  double result = 0;
  ForEachInput(*this, [&](int i, TNodPropIO* pin) {
    const double x = pin->AsDouble();
    if (i == 1) {
      // In1 seeds the result whatever the operation; starting from the initial 0 instead would
      // make every product 0.
      result = x;
    } else if (id == 595) {
      result += x;
    } else if (id == 596) {
      result -= x;
    } else if (id == 597) {
      result *= x;
    } else if (id == 598) {
      // A zero divisor sets the running result to 0 and the walk goes on, so later nonzero
      // divisors leave it at 0: 5, 0, 2 gives 0, then 0 / 2 = 0.
      result = x == 0 ? 0 : result / x;
    }
    return true;
  });
  SetChildDouble(kPropOut, result);
}

// ---------------------------------------------------------------------------
// F(x)

void TNodFnctF2X::Describe(TNodDescriptor& d) { FnctDescribe(d, 324); }

BRIXY_FNCT_NAMES(TNodFnctF2X, TNodFnct)

const TPropTable<TNodFnctF2X>& TNodFnctF2X::Props() {
  using P = TProps<TNodFnctF2X>;
  static constexpr P::Row kRows[] = {
      P::Double({kPropA, kVDouble, kFnctParamFlags, 0}, &TNodFnctF2X::a_).Named("A"),
      P::Double({kPropB, kVDouble, kFnctParamFlags, 0}, &TNodFnctF2X::b_).Named("B"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
      P::Declared(PropByHand(kPropX)).Named("X"),
  };
  static constexpr TPropTable<TNodFnctF2X> kTable(kRows);
  return kTable;
}

void TNodFnctF2X::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 1);
    DeclarePin(kPropX, TNodPropIOInAnalog::StaticClass(), 1);
  }
}

bool TNodFnctF2X::GetProperty(int32_t index, TVODRecord& rec) {
  // The table answers first, and its answer is final even when it is false. Only an index the
  // table does not serve goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctF2X::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

// With the defaults A = 1 and B = 0 the input passes through unchanged; with A = 2 and B = 1, an X
// of 3 gives 3 * 2 + 1 = 7.
void TNodFnctF2X::Compute() { SetChildDouble(kPropOut, ChildDouble(kPropX) * a_ + b_); }

// ---------------------------------------------------------------------------
// Minimum, maximum, average

const TPropTable<TNodFnctAna>& TNodFnctAna::Props() {
  using P = TProps<TNodFnctAna>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(3)).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctAna> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctAna, TNodFnctDynIO)

void TNodFnctAna::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 1);
    SetDynPins(TNodPropIOInAnalog::StaticClass(), 4, 2, 1);
    SetInputCount(DynMin());
  }
}

// One walk serves the three classes: In1 seeds the result, then 582 keeps the smaller value, 583
// the larger, and the remaining branch builds the sum that is divided afterwards.
void TNodFnctAna::Compute() {
  const int32_t id = ClassID();
  double result = 0;
  int count = 0;
  ForEachInput(*this, [&](int i, TNodPropIO* pin) {
    const double x = pin->AsDouble();
    ++count;
    if (i == 1) {
      result = x;
    } else if (id == 582) {
      if (result > x) result = x;
    } else if (id == 583) {
      // This is not the same as result < x when a NaN is involved: a comparison with NaN is false,
      // so the negation takes x. An In1 of NaN is therefore replaced by the next input, whereas
      // the minimum above would keep it.
      if (!(result >= x)) result = x;
    } else {
      result += x;
    }
    return true;
  });
  // The mean divides by the inputs really visited, as in (1 + 2 + 6) / 3 = 3. Without inputs the
  // result stays 0 and no division takes place.
  if (id == 584 && count > 0) result /= count;
  SetChildDouble(kPropOut, result);
}

// ---------------------------------------------------------------------------
// Delta

void TNodFnctDelta::Describe(TNodDescriptor& d) { FnctDescribe(d, 332); }

const TPropTable<TNodFnctDelta>& TNodFnctDelta::Props() {
  using P = TProps<TNodFnctDelta>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropRise)).Named("Rise"),
      P::Declared(PropByHand(kPropDelta)).Named("Delta"),
      P::Declared(PropByHand(kPropShot)).Named("Shot"),
  };
  static constexpr TPropTable<TNodFnctDelta> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctDelta, TNodFnct)

void TNodFnctDelta::Action(int action) {
  // The last sample is picked up from the Shot output at start, so the next difference is measured
  // from what Shot holds and not from the member's initial 0.
  if (action == kActStart) previous_ = ChildDouble(kPropShot);
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), 0);
    DeclarePin(kPropRise, TNodPropIOInBoolean::StaticClass(), 2);
    DeclarePin(kPropDelta, TNodPropIOOutAnalog::StaticClass(), 0);
    DeclarePin(kPropShot, TNodPropIOOutAnalog::StaticClass(), 2);
  }
}

void TNodFnctDelta::Changed(TNod* node) {
  // No former level of Rise is kept here: a notification from the Rise pin that finds it true
  // counts as the edge. The test on the pin's index keeps a change of In from sampling while Rise
  // is held true.
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kPropRise &&
      ChildBoolean(kPropRise)) {
    const double v = ChildDouble(kPropIn);
    // The difference must be written before previous_ moves on. Samples of 5 and then 12 give
    // Delta = 12 - 5 = 7 and Shot = 12.
    SetChildDouble(kPropDelta, v - previous_);
    SetChildDouble(kPropShot, v);
    previous_ = v;
  }
  TNodFnct::Changed(node);
}

// ---------------------------------------------------------------------------
// Minimum, maximum, average over time

void TNodFnctMMM::Describe(TNodDescriptor& d) { FnctDescribe(d, 333); }

BRIXY_FNCT_NAMES(TNodFnctMMM, TNodFnct)

const TPropTable<TNodFnctMMM>& TNodFnctMMM::Props() {
  using P = TProps<TNodFnctMMM>;
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kPropMax), &TNodFnctMMM::max_, -kStatLimit, kStatLimit)
          .Named("Maximum"),
      P::Double(PropByHand(kPropAverage), &TNodFnctMMM::average_, -kStatLimit, kStatLimit)
          .Named("Average"),
      P::Double(PropByHand(kPropMin), &TNodFnctMMM::min_, -kStatLimit, kStatLimit)
          .Named("Minimum"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropRise)).Named("Rise"),
  };
  static constexpr TPropTable<TNodFnctMMM> kTable(kRows);
  return kTable;
}

void TNodFnctMMM::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), 1);
    DeclarePin(kPropRise, TNodPropIOInBoolean::StaticClass(), 3);
    // The values of these three outputs live in max_, average_ and min_, which the property table
    // reads and writes. That is why they are updated through StoreDouble and not SetChildDouble.
    DeclarePin(kPropMax, TNodPropIOOutVirtualAnalog::StaticClass(), 0);
    DeclarePin(kPropAverage, TNodPropIOOutVirtualAnalog::StaticClass(), 2);
    DeclarePin(kPropMin, TNodPropIOOutVirtualAnalog::StaticClass(), 4);
  }
}

bool TNodFnctMMM::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctMMM::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

void TNodFnctMMM::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kPropRise &&
      ChildBoolean(kPropRise)) {
    // The present input becomes the first sample: all three statistics equal it, with a count of
    // 1. last_second_ is left alone, so a restart does not by itself allow a second sample within
    // the same second.
    const double x = ChildDouble(kPropIn);
    StoreDouble(kPropMax, x, max_);
    StoreDouble(kPropAverage, x, average_);
    StoreDouble(kPropMin, x, min_);
    count_ = 1;
    sum_ = x;
  }
  TNodFnct::Changed(node);
}

void TNodFnctMMM::Compute() {
  const int32_t now = UptimeSecs();
  // Compute may run many times a second; only the first run in a given uptime second takes a
  // sample. Without this the average would be weighted by the cycle rate.
  if (now == last_second_) return;
  last_second_ = now;
  const double x = ChildDouble(kPropIn);
  // After a restart the minimum and maximum are equal and can only move apart, so one sample never
  // has to replace both.
  if (x > max_) {
    StoreDouble(kPropMax, x, max_);
  } else if (x < min_) {
    StoreDouble(kPropMin, x, min_);
  }
  ++count_;
  sum_ += x;
  StoreDouble(kPropAverage, sum_ / count_, average_);
}

// ---------------------------------------------------------------------------
// Limit

void TNodFnctLimiteur::Describe(TNodDescriptor& d) { FnctDescribe(d, 579); }

BRIXY_FNCT_NAMES(TNodFnctLimiteur, TNodFnct)

const TPropTable<TNodFnctLimiteur>& TNodFnctLimiteur::Props() {
  using P = TProps<TNodFnctLimiteur>;
  static constexpr P::Row kRows[] = {
      P::Double({kPropMaximum, kVDouble, kFnctParamFlags, 0}, &TNodFnctLimiteur::maximum_)
          .Named("Maximum"),
      P::Double({kPropMinimum, kVDouble, kFnctParamFlags, 0}, &TNodFnctLimiteur::minimum_)
          .Named("Minimum"),
      P::Declared(PropByHand(kPropHighLimit)).Named("HighLimit"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
      P::Declared(PropByHand(kPropLowLimit)).Named("LowLimit"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
  };
  static constexpr TPropTable<TNodFnctLimiteur> kTable(kRows);
  return kTable;
}

void TNodFnctLimiteur::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropHighLimit, TNodPropIOOutDigital::StaticClass(), 0);
    DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 2);
    DeclarePin(kPropLowLimit, TNodPropIOOutDigital::StaticClass(), 4);
    // Declaration follows the property indices: the three outputs at 2 to 4, Maximum and Minimum
    // at 5 and 6, then In at 7.
    Props().Declare(*this);
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), -1);
  }
}

bool TNodFnctLimiteur::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctLimiteur::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

void TNodFnctLimiteur::Compute() {
  // Maximum wins when the limits cross, and the corrected Minimum is stored: 20 against a Maximum
  // of 10 becomes 10, and raising Maximum later does not bring 20 back. The notification makes the
  // changed parameter known.
  if (minimum_ > maximum_) {
    minimum_ = maximum_;
    NotifyChildChange(kPropMinimum);
  }
  double value = ChildDouble(kPropIn);
  bool low = false;
  bool high = false;
  // The limits are inclusive, so an input exactly on one already raises its flag. The second test
  // is separate and looks at the value already raised to Minimum: with both limits at 10, an input
  // of 3 becomes 10 and sets both flags.
  if (value <= minimum_) {
    value = minimum_;
    low = true;
  }
  if (value >= maximum_) {
    value = maximum_;
    high = true;
  }
  SetChildBoolean(kPropHighLimit, high);
  SetChildBoolean(kPropLowLimit, low);
  SetChildDouble(kPropOut, value);
}
