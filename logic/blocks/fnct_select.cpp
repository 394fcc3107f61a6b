/*
 * Computes blocks that route a value by index, ramp toward a target, generate waveforms, or follow
 * push buttons. Each declares its pins on kActCreate, and its Compute reads them, advances the
 * state kept in members and writes the outputs. The routing blocks and the waveform generators
 * share one body per family and pick their variant from the class id. Time is handled in two ways:
 * the ramp and the dimmer measure laps in milliseconds, while the generators and the trend
 * variable advance once per second of uptime and remember that second in last_second_.
 */
#include "logic/blocks/fnct_select.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/lib/clock.h"

using namespace virtual_prop_classes;

// The numbers given to the subclasses are the class ids tested by ValueKindOf and Wave, so a
// number changed here must be changed there too.
BRIXY_NOD_CLASS_DEFINE(TNodFnctMultiplexeur, TNodFnctDynIO)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctMultiplexeurLogic, TNodFnctMultiplexeur, 578)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctMultiplexeurAnalog, TNodFnctMultiplexeur, 580)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctMultiplexeurStr, TNodFnctMultiplexeur, 652)
BRIXY_NOD_CLASS_DEFINE(TNodFnctDemulti, TNodFnctDynIO)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctDemultiLogic, TNodFnctDemulti, 644)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctDemultiAnalog, TNodFnctDemulti, 645)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctDemultiStr, TNodFnctDemulti, 653)
BRIXY_NOD_CLASS_DEFINE(TNodFnctComBool, TNodFnctDynIO)
BRIXY_NOD_CLASS_DEFINE(TNodFnctRampe, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctGRampe, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctGenerateurs, TNodFnct)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctGSinus, TNodFnctGenerateurs, 631)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctGCarre, TNodFnctGenerateurs, 633)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctGTriangle, TNodFnctGenerateurs, 632)
BRIXY_NOD_CLASS_DEFINE(TNodFnctVTendance, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctDimmer, TNodFnct)

namespace {

// An index as an 8-bit number: truncated toward zero, within -128..127.
int Index8(double v) {
  // NaN passes through clamp unchanged and has no defined conversion to int, so it is turned into
  // 0 first. Otherwise 2.9 gives 2, -0.5 gives 0 and 300 gives 127.
  if (std::isnan(v)) return 0;
  return int(std::clamp(std::trunc(v), -128.0, 127.0));
}

// Truncates toward zero and holds the result within the 32-bit range before the cast, which would
// be undefined beyond it. Both limits are exact as doubles. NaN gives 0.
int32_t TruncClampLong(double v) {
  if (std::isnan(v)) return 0;
  return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Pins of the class's value type: Boolean, analog or text by class id.
const TNodClass& InputOfKind(int kind) {
  if (kind == 0) return TNodPropIOInBoolean::StaticClass();
  if (kind == 1) return TNodPropIOInAnalog::StaticClass();
  return TNodPropIOInString::StaticClass();
}
const TNodClass& OutputOfKind(int kind) {
  if (kind == 0) return TNodPropIOOutDigital::StaticClass();
  if (kind == 1) return TNodPropIOOutAnalog::StaticClass();
  return TNodPropIOOutString::StaticClass();
}
// Gives 0 for Boolean, 1 for analog and 2 for text, the codes InputOfKind and OutputOfKind expect.
// Text is the fallback: the ids 652 and 653 reach it without being named, and so would a new
// subclass not added here.
int ValueKindOf(int32_t id) {
  if (id == 578 || id == 644) return 0;
  if (id == 580 || id == 645) return 1;
  return 2;
}

// Copies the value of one node to another in the source's type.
void CopyValue(TNod* from, TNod* to) {
  TVODRecord rec;
  // A source that yields no value leaves the target as it was.
  if (from->GetValue(rec)) to->SetValue(rec);
}

}  // namespace

// Writes the two property methods for a class with a Props table. An index the table does not
// handle goes to Base, which must be the direct base class for its own properties to be found.
#define BRIXY_FNCT_PROPS_SERVE(Class, Base)                                \
  bool Class::GetProperty(int32_t index, TVODRecord& rec) {                \
    if (const auto served = Props().Get(*this, index, rec)) return *served; \
    return Base::GetProperty(index, rec);                                  \
  }                                                                        \
  bool Class::SetProperty(int32_t index, const TVODRecord& rec) {          \
    if (const auto served = Props().Set(*this, index, rec)) return *served; \
    return Base::SetProperty(index, rec);                                  \
  }

// ---------------------------------------------------------------------------
// Multiplexers

const TPropTable<TNodFnctMultiplexeur>& TNodFnctMultiplexeur::Props() {
  using P = TProps<TNodFnctMultiplexeur>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropIndex)).Named("Index"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctMultiplexeur> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctMultiplexeur, TNodFnctDynIO)

void TNodFnctMultiplexeur::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    const int kind = ValueKindOf(ClassID());
    DeclarePin(kPropIndex, TNodPropIOInAnalog::StaticClass(), 1);
    DeclarePin(kPropOut, OutputOfKind(kind), 3);
    // The class of the numbered pins is set before SetInputCount asks for the smallest number of
    // them. The demultiplexer and the 1 of X block keep the same order.
    SetDynPins(InputOfKind(kind), 5, 2, 3);
    SetInputCount(DynMin());
  }
}

// Copies the chosen input to Out. The index is held within the inputs present, so with 4 inputs an
// index of 0 reads the first and 9 reads the fourth. The early return also keeps clamp valid, as
// its upper limit must not be below 1.
void TNodFnctMultiplexeur::Compute() {
  if (DynCount() < 1) return;
  const int i = std::clamp(Index8(ChildDouble(kPropIndex)), 1, DynCount());
  TNodPropIO* in = InputByIndex(i);
  TNod* out = PropertyNode(kPropOut);
  if (in != nullptr && out != nullptr) CopyValue(in, out);
}

// ---------------------------------------------------------------------------
// Demultiplexers

const TPropTable<TNodFnctDemulti>& TNodFnctDemulti::Props() {
  using P = TProps<TNodFnctDemulti>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropIndex)).Named("Index"),
      P::Declared(PropByHand(kPropInput)).Named("Input"),
  };
  static constexpr TPropTable<TNodFnctDemulti> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctDemulti, TNodFnctDynIO)

void TNodFnctDemulti::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    const int kind = ValueKindOf(ClassID());
    DeclarePin(kPropIndex, TNodPropIOInAnalog::StaticClass(), 1);
    DeclarePin(kPropInput, InputOfKind(kind), 3);
    SetDynPins(OutputOfKind(kind), 5, 2, 1);
    SetDynName("Out");
    SetDynTexts(kTextFnctIn, kTextFnctAddOutput, kTextFnctRemoveOutput);
    SetInputCount(DynMin());
  }
}

// Here the numbered pins are outputs, though they are still reached through InputByIndex. The
// index is not clamped as in the multiplexer: when it finds no pin, nothing is written. Outputs
// that are not selected keep the last value they received.
void TNodFnctDemulti::Compute() {
  const int i = Index8(ChildDouble(kPropIndex));
  TNodPropIO* out = InputByIndex(i);
  TNod* in = PropertyNode(kPropInput);
  if (out != nullptr && in != nullptr) CopyValue(in, out);
}

// ---------------------------------------------------------------------------
// Control 1 of X

void TNodFnctComBool::Describe(TNodDescriptor& d) { FnctDescribe(d, 646); }

const TPropTable<TNodFnctComBool>& TNodFnctComBool::Props() {
  using P = TProps<TNodFnctComBool>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropIndex)).Named("Index"),
  };
  static constexpr TPropTable<TNodFnctComBool> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctComBool, TNodFnctDynIO)

void TNodFnctComBool::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIndex, TNodPropIOInAnalog::StaticClass(), 1);
    SetDynPins(TNodPropIOOutDigital::StaticClass(), 4, 2, 1);
    SetDynName("Out");
    SetDynTexts(kTextFnctIn, kTextFnctAddOutput, kTextFnctRemoveOutput);
    SetInputCount(DynMin());
    // Lets the first Compute switch all outputs off even if the index is out of range from the
    // start.
    clear_once_ = true;
  }
}

// Switches on the output numbered by Index and the others off. An index out of range clears them
// all once, then leaves them alone until a valid index comes back. With 4 outputs, index 2 gives
// 0100; index 7 then gives 0000 at the next call, and later calls return without writing.
void TNodFnctComBool::Compute() {
  const int k = Index8(ChildDouble(kPropIndex));
  const bool in_range = k >= 1 && k <= DynCount();
  if (!in_range && !clear_once_) return;
  for (int i = 1; i <= DynCount(); ++i) {
    if (TNodPropIO* out = InputByIndex(i)) out->SetBoolean(in_range && i == k);
  }
  clear_once_ = in_range;
}

// ---------------------------------------------------------------------------
// Ramp

void TNodFnctRampe::Describe(TNodDescriptor& d) { FnctDescribe(d, 606); }

BRIXY_FNCT_NAMES(TNodFnctRampe, TNodFnct)

const TPropTable<TNodFnctRampe>& TNodFnctRampe::Props() {
  using P = TProps<TNodFnctRampe>;
  using T = TNodFnctRampe;
  static constexpr P::Row kRows[] = {
      P::Small({kPropStepTime, kVSmall, kFnctParamFlags, 0}, &T::step_time_, 0, 2)
          .Named("StepTime"),
      P::Double({kPropVelocity, kVDouble, kFnctParamFlags, 0}, &T::velocity_).Named("Velocity"),
      P::Double(PropByHand(kPropOut), &T::out_).Named("Out"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropReset)).Named("Reset"),
  };
  static constexpr TPropTable<TNodFnctRampe> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctRampe, TNodFnct)

void TNodFnctRampe::Action(int action) {
  if (action == kActStart) {
    // Restarts the lap, so the time before the start is not counted as ramp time.
    MsTimerLap(stamp_);
    settled_ = false;
  }
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), -1);
    DeclarePin(kPropReset, TNodPropIOInBoolean::StaticClass(), -1);
    Props().Declare(*this, kPropStepTime, kPropVelocity);
    DeclarePin(kPropOut, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
  }
}

// Moves Out toward In at a speed of velocity_ per second, minute or hour. Progress depends on the
// time measured between calls, not on their number. Reset jumps straight to In.
void TNodFnctRampe::Compute() {
  double v = out_;
  const double in = ChildDouble(kPropIn);
  if (ChildBoolean(kPropReset)) {
    v = in;
  } else if (in == out_) {
    settled_ = true;
  } else if (settled_) {
    // In has just left a value Out had reached. This call only restarts the lap and the movement
    // begins at the next one; otherwise the whole time spent at rest would count as one large
    // step.
    MsTimerLap(stamp_);
    settled_ = false;
  } else {
    int32_t e = MsTimerLap(stamp_);
    // A negative lap is replaced by 65535 ms, so the step does not change direction.
    if (e < 0) e = 65535;
    const double unit = step_time_ == 1 ? 60 : step_time_ == 2 ? 3600 : 1;
    // At a velocity of 10 per second, a lap of 200 ms gives a step of 200 * 10 / 1000 = 2. Per
    // minute the divisor is 60000 and the step about 0.033.
    const double step = e * velocity_ / (unit * 1000);
    const double d = in - v;
    if (std::fabs(d) >= step) {
      v += d > 0 ? step : -step;
    } else {
      // Less than a step is left, so Out lands on In exactly. This avoids overshooting and lets
      // the equality test above find the ramp settled.
      v = in;
    }
  }
  StoreDouble(kPropOut, v, out_);
}

// ---------------------------------------------------------------------------
// Ramp generator

void TNodFnctGRampe::Describe(TNodDescriptor& d) { FnctDescribe(d, 640); }

BRIXY_FNCT_NAMES(TNodFnctGRampe, TNodFnct)

const TPropTable<TNodFnctGRampe>& TNodFnctGRampe::Props() {
  using P = TProps<TNodFnctGRampe>;
  using T = TNodFnctGRampe;
  static constexpr P::Row kRows[] = {
      P::Double({kPropMaximum, kVDouble, kFnctParamFlags, 0}, &T::maximum_, -kFnctValueLimit,
                kFnctValueLimit)
          .Named("Maximum"),
      P::Double({kPropMinimum, kVDouble, kFnctParamFlags, 0}, &T::minimum_, -kFnctValueLimit,
                kFnctValueLimit)
          .Named("Minimum"),
      P::Double({kPropOffset, kVDouble, kFnctParamFlags, 0}, &T::offset_, 0, kFnctValueLimit)
          .Named("Offset"),
      P::Declared(PropByHand(kPropRisingTime)).Named("RisingTime"),
      P::Declared(PropByHand(kPropFallingTime)).Named("FallingTime"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
      P::Declared(PropByHand(kPropReset)).Named("Reset"),
      P::Declared(PropByHand(kPropRiseFirst)).Named("RiseFirst"),
  };
  static constexpr TPropTable<TNodFnctGRampe> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctGRampe, TNodFnct)

void TNodFnctGRampe::Action(int action) {
  if (action == kActStart) {
    // Without a reset, the first ramp after a start is a falling one.
    fall_next_ = true;
    rise_next_ = false;
    value_ = 0;
  }
  TNodFnct::Action(action);
  if (action == kActCreate) {
    // Both times start at 5, so a new block ramps before anything is connected.
    DeclarePin(kPropRisingTime, TNodPropIOInAnalog::StaticClass(), 1)->SetDouble(5);
    DeclarePin(kPropFallingTime, TNodPropIOInAnalog::StaticClass(), 3)->SetDouble(5);
    Props().Declare(*this, kPropMaximum, kPropMinimum);
    DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 1);
    DeclarePin(kPropReset, TNodPropIOInBoolean::StaticClass(), 5);
    DeclarePin(kPropRiseFirst, TNodPropIOInBoolean::StaticClass(), 7);
    Props().Declare(*this, kPropOffset);
  }
}

// Alternates rising and falling ramps between Minimum and Maximum, at most one update per second
// of uptime. The level is worked out from the seconds left on timer_ rather than added up, so a
// skipped second causes no drift.
void TNodFnctGRampe::Compute() {
  const int32_t now = UptimeSecs();
  if (now == last_second_) return;
  last_second_ = now;
  // The ramps need a range above zero, so a Maximum at or below Minimum is moved to one above it
  // and the change is announced.
  if (!(minimum_ < maximum_)) {
    maximum_ = minimum_ + 1;
    NotifyChildChange(kPropMaximum);
  }
  const bool reset = ChildBoolean(kPropReset);
  const bool rise_first = ChildBoolean(kPropRiseFirst);
  if (reset) {
    // During a reset the output waits at the end from which the requested direction starts: the
    // minimum to rise, the maximum to fall.
    value_ = rise_first ? minimum_ : maximum_;
  } else {
    int32_t rising = TruncClampLong(ChildDouble(kPropRisingTime));
    int32_t falling = TruncClampLong(ChildDouble(kPropFallingTime));
    // First update after a reset is released: the direction is taken from RiseFirst and is used
    // when the timer is next found done.
    if (previous_reset_) {
      rise_next_ = rise_first;
      fall_next_ = !rise_first;
      value_ = minimum_;
    }
    // A finished ramp starts the other one. The value set in each branch is replaced further down,
    // where a full timer gives the starting end of the new ramp.
    if (SecTimerDone(timer_)) {
      if (rise_next_) {
        SecTimerStart(timer_, rising);
        fall_next_ = true, rise_next_ = false, rising_ = true, falling_ = false;
        value_ = maximum_;
      } else if (fall_next_) {
        SecTimerStart(timer_, falling);
        rise_next_ = true, fall_next_ = false, falling_ = true, rising_ = false;
        value_ = minimum_;
      }
    }
    const double left = std::max(0, timer_ - now);
    if (falling_) {
      // A time of 0 would divide by zero. With 1 as divisor and no seconds left, the ramp is at
      // its end at once.
      if (falling == 0) falling = 1;
      value_ = minimum_ + left * (maximum_ - minimum_) / falling;
    } else if (rising_) {
      if (rising == 0) rising = 1;
      // Rising from 0 to 100 in 5 s, 5 s left gives 0, 4 s left gives 20 and none left gives 100.
      // The falling formula mirrors it.
      value_ = maximum_ - left * (maximum_ - minimum_) / rising;
    }
  }
  // The offset is added on the way out only, so value_ stays on the scale of Minimum and Maximum.
  SetChildDouble(kPropOut, value_ + offset_);
  previous_reset_ = reset;
}

// ---------------------------------------------------------------------------
// Sine, square and triangle generators

BRIXY_FNCT_NAMES(TNodFnctGenerateurs, TNodFnct)

const TPropTable<TNodFnctGenerateurs>& TNodFnctGenerateurs::Props() {
  using P = TProps<TNodFnctGenerateurs>;
  static constexpr P::Row kRows[] = {
      P::Double({kPropOffset, kVDouble, kFnctParamFlags, 0}, &TNodFnctGenerateurs::offset_,
                -kFnctValueLimit, kFnctValueLimit).Named("Offset"),
      P::Declared(PropByHand(kPropGain)).Named("Gain"),
      P::Declared(PropByHand(kPropPeriod)).Named("Period"),
      P::Declared(PropByHand(kPropReset)).Named("Reset"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctGenerateurs> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctGenerateurs, TNodFnct)

void TNodFnctGenerateurs::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropGain, TNodPropIOInAnalog::StaticClass(), 0)->SetDouble(1);
    DeclarePin(kPropPeriod, TNodPropIOInInteger::StaticClass(), 2);
    DeclarePin(kPropReset, TNodPropIOInBoolean::StaticClass(), 4);
    DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 2);
    Props().Declare(*this);
  }
}

// Returns the present sample and then advances the phase. Compute calls it once per second, so n
// is the period in seconds. The meaning of phase_ depends on the class: radians for the sine, a
// count of samples for the square and the triangle.
double TNodFnctGenerateurs::Wave(int32_t n, double gain) {
  switch (ClassID()) {
    case 631: {
      const double sample = gain * std::sin(phase_);
      // With n = 4 the samples run 0, gain, 0, -gain.
      phase_ += 2 * std::numbers::pi / n;
      return sample;
    }
    case 633: {
      // Half the period is compared as a double, so an odd n gives the extra sample to the
      // positive side: n = 5 makes three high and two low.
      const double sample = n / 2.0 > phase_ ? gain : -gain;
      phase_ += 1;
      if (phase_ >= n) phase_ = 0;
      return sample;
    }
    case 632: {
      // The triangle has two equal halves of whole samples, so an odd period is raised by one and
      // written back to the pin, where the user sees the period really used.
      if (n % 2 != 0) {
        n += 1;
        SetChildLong(kPropPeriod, n);
      }
      // With n = 4 and a gain of 1, the rising half gives -1, 0 and the falling half 1, 0. The
      // halves join without repeating a peak.
      const double sample =
          falling_ ? gain - 4 * gain * phase_ / n : 4 * gain * phase_ / n - gain;
      phase_ += 1;
      if (phase_ >= n / 2) {
        phase_ = 0;
        falling_ = !falling_;
      }
      return sample;
    }
    default:
      return 0;
  }
}

void TNodFnctGenerateurs::Compute() {
  // Tested before the once-per-second gate, so a reset acts at the next call. It outputs a plain
  // 0, without the offset.
  if (ChildBoolean(kPropReset)) {
    phase_ = 0;
    SetChildDouble(kPropOut, 0);
    return;
  }
  int32_t n = ChildLong(kPropPeriod);
  // Wave divides by n, so a period below 2, such as an unset one, is replaced and written back to
  // the pin.
  if (n < 2) {
    n = 2;
    SetChildLong(kPropPeriod, 2);
  }
  const int32_t now = UptimeSecs();
  if (now == last_second_) return;
  last_second_ = now;
  SetChildDouble(kPropOut, Wave(n, ChildDouble(kPropGain)) + offset_);
}

// ---------------------------------------------------------------------------
// Trend variable

void TNodFnctVTendance::Describe(TNodDescriptor& d) { FnctDescribe(d, 641); }

BRIXY_FNCT_NAMES(TNodFnctVTendance, TNodFnct)

const TPropTable<TNodFnctVTendance>& TNodFnctVTendance::Props() {
  using P = TProps<TNodFnctVTendance>;
  using T = TNodFnctVTendance;
  static constexpr P::Row kRows[] = {
      P::Double({kPropMaximum, kVDouble, kFnctParamFlags, 0}, &T::maximum_, 0, kFnctValueLimit)
          .Named("Maximum"),
      P::Double({kPropMinimum, kVDouble, kFnctParamFlags, 0}, &T::minimum_, 0, kFnctValueLimit)
          .Named("Minimum"),
      P::Double({kPropCoef, kVDouble, kFnctParamFlags, 0}, &T::coef_, 0, kFnctValueLimit)
          .Named("Coef"),
      P::Double(PropByHand(kPropOut), &T::out_).Named("Out"),
      P::Declared(PropByHand(kPropSet)).Named("Set"),
      P::Declared(PropByHand(kPropUp)).Named("Up"),
      P::Declared(PropByHand(kPropDown)).Named("Down"),
      P::Declared(PropByHand(kPropClear)).Named("Clear"),
  };
  static constexpr TPropTable<TNodFnctVTendance> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctVTendance, TNodFnct)

void TNodFnctVTendance::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropSet, TNodPropIOInBoolean::StaticClass(), 0);
    DeclarePin(kPropUp, TNodPropIOInBoolean::StaticClass(), 2);
    DeclarePin(kPropDown, TNodPropIOInBoolean::StaticClass(), 4);
    DeclarePin(kPropClear, TNodPropIOInBoolean::StaticClass(), 6);
    Props().Declare(*this, kPropMaximum, kPropCoef);
    DeclarePin(kPropOut, TNodPropIOOutVirtualAnalog::StaticClass(), 3);
  }
}

// Reads the inputs once per second and applies the first that is on, in the order Clear, Set, Up,
// Down. An input held on acts again each second; one that goes on and off between two updates has
// no effect. With none on, the value stays.
void TNodFnctVTendance::Compute() {
  const int32_t now = UptimeSecs();
  if (now == last_second_) return;
  last_second_ = now;
  double x = out_;
  if (ChildBoolean(kPropClear)) {
    x = minimum_;
  } else if (ChildBoolean(kPropSet)) {
    x = maximum_;
  } else if (ChildBoolean(kPropUp)) {
    // The step is cut at the limit: 95 with a Coef of 10 and a Maximum of 100 gives 100.
    x = std::min(x + coef_, maximum_);
  } else if (ChildBoolean(kPropDown)) {
    x = std::max(x - coef_, minimum_);
  }
  StoreDouble(kPropOut, x, out_);
}

// ---------------------------------------------------------------------------
// Dimmer

void TNodFnctDimmer::Describe(TNodDescriptor& d) { FnctDescribe(d, 638); }

BRIXY_FNCT_NAMES(TNodFnctDimmer, TNodFnct)

const TPropTable<TNodFnctDimmer>& TNodFnctDimmer::Props() {
  using P = TProps<TNodFnctDimmer>;
  using T = TNodFnctDimmer;
  static constexpr P::Row kRows[] = {
      P::Small({kPropDelay, kVSmall, kFnctParamFlags, 0}, &T::delay_, 5, 30).Named("Delay"),
      P::Long(PropByHand(kPropOut), &T::level_, 0, 100).Named("Out"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropOn)).Named("On"),
      P::Declared(PropByHand(kPropOff)).Named("Off"),
      P::Declared(PropByHand(kPropMinimum)).Named("Minimum"),
      P::Declared(PropByHand(kPropSetPoint)).Named("SetPoint"),
  };
  static constexpr TPropTable<TNodFnctDimmer> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctDimmer, TNodFnct)

void TNodFnctDimmer::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIn, TNodPropIOInBoolean::StaticClass(), -1);
    DeclarePin(kPropOn, TNodPropIOInBoolean::StaticClass(), -1);
    DeclarePin(kPropOff, TNodPropIOInBoolean::StaticClass(), -1);
    DeclarePin(kPropMinimum, TNodPropIOInInteger::StaticClass(), -1);
    DeclarePin(kPropSetPoint, TNodPropIOInInteger::StaticClass(), -1)->SetLong(100);
    Props().Declare(*this);
    DeclarePin(kPropOut, TNodPropIOOutVirtualInteger::StaticClass(), 1);
  }
}

// Works the level from On, Off and a single push button, in that order of priority. button_
// follows the press: 0 idle, 1 pressed and waiting to see if it is long, 2 dimming, 3 lit by this
// press and waiting for release. down_ holds the direction of the next long press.
void TNodFnctDimmer::Compute() {
  int32_t l = level_;
  const int32_t min = std::clamp(ChildLong(kPropMinimum), 0, 100);
  // At least 1, so that switching on never leaves the level at 0.
  const int32_t sp = std::clamp(ChildLong(kPropSetPoint), 1, 100);
  if (ChildBoolean(kPropOn)) {
    l = sp;
    down_ = 1;
  } else if (ChildBoolean(kPropOff)) {
    l = 0;
    down_ = 0;
  } else if (ChildBoolean(kPropIn)) {
    switch (button_) {
      case 0:
        // A press on a light that is off, or below its minimum, switches it on at once. State 3
        // then ignores the button until release, so the same press can't also dim or switch off.
        if (l <= 0 || l < ChildLong(kPropMinimum)) {
          l = sp;
          down_ = 1;
          button_ = 3;
        } else {
          // A press still held after 500 ms is a long one.
          MsTimerStart(ms_timer_, 500);
          button_ = 1;
        }
        break;
      case 1:
        if (MsTimerDone(ms_timer_)) {
          button_ = 2;
          l = std::clamp(l, min, 100);
          // The level and time at the start of dimming are kept as the base for all later steps.
          start_level_ = l;
          dim_elapsed_ms_ = 0;
          MsTimerLap(dim_stamp_);
        }
        break;
      case 2: {
        const int32_t lap = MsTimerLap(dim_stamp_);
        dim_elapsed_ms_ += lap < 0 ? 65535 : lap;
        // One point takes delay_ * 10 ms, so the full 100 points take delay_ seconds. The total
        // time is divided, not each lap, so short laps are not rounded away. From 80 with a delay
        // of 10, 1500 ms moves 15 points, down to 65 or up to 95.
        const int32_t moved = dim_elapsed_ms_ / (delay_ * 10);
        l = std::clamp(down_ != 0 ? start_level_ - moved : start_level_ + moved, min, 100);
        break;
      }
      default:
        break;
    }
  } else {
    // Release decides what the press meant. Before the 500 ms it toggles: above the minimum the
    // light goes off, otherwise to the set point. After dimming it only reverses the direction, so
    // the next long press goes the other way.
    if (button_ == 1) {
      l = l > min ? 0 : sp;
      down_ = l != 0 ? 1 : 0;
    } else if (button_ == 2) {
      down_ = down_ != 0 ? 0 : 1;
    }
    button_ = 0;
  }
  // Stores and announces the level only when it differs, so a steady dimmer causes no
  // notifications.
  if (l != level_) {
    level_ = std::clamp(l, 0, 100);
    NotifyChildChange(kPropOut);
  }
}

// Shows the time base as a list to choose from, as its value is only a code for seconds, minutes
// or hours. Other cells keep the base class's form.
void TNodFnctRampe::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node->PropertyIndex() == kPropStepTime) {
    HtmlTimeBaseSelect(page, node, false);
    return;
  }
  TNodFnct::HtmlValueCell(page, node, editable);
}
