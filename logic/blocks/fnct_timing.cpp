/*
 * Turns inputs and elapsed time into switching outputs: free-running and calendar-aligned pulses,
 * a retriggerable hold and a toggling breaker, edge and sample delays, a stopwatch and a
 * percentage-to-on-time converter. The blocks declare their pins and parameters in Action on
 * creation, and a static property table serves their fields before the base class is asked.
 * Compute never waits: it reads the pins, compares timers or clock values kept from earlier
 * passes, and publishes the output. Writes that affect derived state, such as the top period, the
 * offset or the sample buffer, recompute it at once, and some of that work is put off until the
 * block starts, when its parameters have been loaded.
 */
#include "logic/blocks/fnct_timing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/lib/clock.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodFnctGPulse, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctGPulseSync, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctTemporisateur, TNodFnctDynIO)
BRIXY_NOD_CLASS_DEFINE(TNodFnctTeleBreaker, TNodFnctTemporisateur)
BRIXY_NOD_CLASS_DEFINE(TNodFnctTriggerDigital, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctDelayAbstract, TNodFnct)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctDelayDigital, TNodFnctDelayAbstract, 642)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctDelayAnalog, TNodFnctDelayAbstract, 643)
BRIXY_NOD_CLASS_DEFINE(TNodFnctChrono, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctChronoProp, TNodFnct)

namespace {

// The parent is compared as well as the index, because a property index is only meaningful within
// its own block.
bool IsPinOf(const TNod* self, const TNod* node, int32_t index) {
  return node != nullptr && node->Parent() == self && node->PropertyIndex() == index;
}

}  // namespace

// An empty table result means that the index is not in the table, and only then does the base
// class get it. A result that is present but false is final and is returned as it is.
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
// Impulse generator

void TNodFnctGPulse::Describe(TNodDescriptor& d) { FnctDescribe(d, 325); }

BRIXY_FNCT_NAMES(TNodFnctGPulse, TNodFnct)

const TPropTable<TNodFnctGPulse>& TNodFnctGPulse::Props() {
  using P = TProps<TNodFnctGPulse>;
  static constexpr P::Row kRows[] = {
      P::Long({kPropTempoTrue, kVLong, kFnctParamFlags, 0}, &TNodFnctGPulse::tempo_true_, 1,
              1000000000).Named("TempoTrue"),
      P::Long({kPropTempoFalse, kVLong, kFnctParamFlags, 0}, &TNodFnctGPulse::tempo_false_, 1,
              1000000000).Named("TempoFalse"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
      P::Declared(PropByHand(kPropReset)).Named("Reset"),
  };
  static constexpr TPropTable<TNodFnctGPulse> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctGPulse, TNodFnct)

void TNodFnctGPulse::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    DeclarePin(kPropOut, TNodPropIOOutDigital::StaticClass(), 1);
    DeclarePin(kPropReset, TNodPropIOInBoolean::StaticClass(), 1);
  }
}

// While Reset is held the low phase is restarted on each pass, so the first pulse comes a full
// TempoFalse after the release. With TempoTrue 2 and TempoFalse 3 the output is then off for 3 s,
// on for 2 s, off for 3 s. A changed duration applies from the next timer start, as the running
// timer is left alone.
void TNodFnctGPulse::Compute() {
  if (ChildBoolean(kPropReset)) {
    state_ = false;
    SecTimerStart(timer_, tempo_false_);
  } else if (SecTimerDone(timer_)) {
    // The state flips first, so the duration chosen below is that of the phase now beginning.
    state_ = !state_;
    SecTimerStart(timer_, state_ ? tempo_true_ : tempo_false_);
  }
  SetChildBoolean(kPropOut, state_);
}

// ---------------------------------------------------------------------------
// Synchronised generator

void TNodFnctGPulseSync::Describe(TNodDescriptor& d) { FnctDescribe(d, 675); }

BRIXY_FNCT_NAMES(TNodFnctGPulseSync, TNodFnct)

int32_t TNodFnctGPulseSync::TopValueOf(int8_t unit, int8_t choice) {
  // Each entry divides 60, so a minute or an hour holds a whole number of periods and the tops
  // keep their places in it. Choices count from 1: choice 7 is 10, with tops at 0, 10, 20 and so
  // on.
  static constexpr int32_t kSixty[] = {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30};
  // The same rule for hours: each entry divides 24.
  static constexpr int32_t kDay[] = {1, 2, 3, 4, 6, 8, 12};
  if (unit == 1 || unit == 2) {
    return choice >= 1 && choice <= 11 ? kSixty[choice - 1] : 0;
  }
  if (unit == 3) return choice >= 1 && choice <= 7 ? kDay[choice - 1] : 0;
  return 0;
}

bool TNodFnctGPulseSync::SetPeriod(TNodFnctGPulseSync& self, int32_t index,
                                   const TVODRecord& rec) {
  // The pulse has to end before the next top, so a top every 10 s allows a Period of 1 to 9. The
  // clamping calls take the upper bound first and the lower one second, the reverse of the table
  // rows.
  if (self.top_unit_ != 0) {
    self.PutLongClamped(index, rec, self.period_, self.top_period_ - 1, 1);
  } else {
    self.PutLong(index, rec, self.period_);
  }
  return true;
}

bool TNodFnctGPulseSync::SetTopUnit(TNodFnctGPulseSync& self, int32_t index,
                                    const TVODRecord& rec) {
  if (self.PutSmallClamped(index, rec, self.top_unit_, 6, 0)) {
    // A choice beyond the hour table (left over from seconds or minutes)
    // becomes its last entry, so the page and the tops agree.
    if (self.top_unit_ == 3 && self.top_value_ > 7) {
      // For example choice 10, which meant 20 seconds, becomes 7, which means 12 hours. Left at
      // 10, TopValueOf would return 0 and UpdateTop would fall back to a period of one second.
      self.top_value_ = 7;
      self.NotifyChildChange(kPropTopValue);
    }
    self.UpdateTop(self.State() == kNodRunning);
  }
  return true;
}

bool TNodFnctGPulseSync::SetTopValue(TNodFnctGPulseSync& self, int32_t index,
                                     const TVODRecord& rec) {
  // Days, months and years have no table of choices, so a write is refused for them.
  if (self.top_unit_ >= 4) return false;
  const int32_t high = self.top_unit_ == 3 ? 7 : 11;
  if (self.PutSmallClamped(index, rec, self.top_value_, high, 1)) {
    self.UpdateTop(self.State() == kNodRunning);
  }
  return true;
}

const TPropTable<TNodFnctGPulseSync>& TNodFnctGPulseSync::Props() {
  using P = TProps<TNodFnctGPulseSync>;
  using T = TNodFnctGPulseSync;
  // These rows carry no bounds of their own, because the limits depend on other fields; the
  // setters apply them.
  static constexpr P::Row kRows[] = {
      P::Long({kPropPeriod, kVLong, kFnctParamFlags, 0}, &T::period_).WrittenBy(&T::SetPeriod)
          .Named("Period"),
      P::Small({kPropTopUnit, kVSmall, kFnctParamFlags, 0}, &T::top_unit_)
          .WrittenBy(&T::SetTopUnit).Named("TopUnit"),
      P::Small({kPropTopValue, kVSmall, kFnctParamFlags, 0}, &T::top_value_)
          .WrittenBy(&T::SetTopValue).Named("TopValue"),
      P::Declared(PropByHand(kPropReset)).Named("Reset"),
      P::Declared(PropByHand(kPropOffset)).Named("Offset"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctGPulseSync> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctGPulseSync, TNodFnct)

void TNodFnctGPulseSync::Action(int action) {
  // Runs ahead of the base class so that the top period, Period and the offset agree before the
  // block is started.
  if (action == kActStart) {
    clock_changed_ = false;
    UpdateTop(true);
    MsTimerStop(ms_timer_);
  }
  if (action == kActClockChanged) clock_changed_ = true;
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropReset, TNodPropIOInBoolean::StaticClass(), 0);
    DeclarePin(kPropOffset, TNodPropIOInAnalog::StaticClass(), 2);
    Props().Declare(*this);
    DeclarePin(kPropOut, TNodPropIOOutDigital::StaticClass(), 1);
  }
}

// Derives top_period_, in seconds, from the unit and the choice, then brings back into line what
// depends on it: Period, the offset and the remembered wait.
void TNodFnctGPulseSync::UpdateTop(bool lower_period) {
  switch (top_unit_) {
    case 1: top_period_ = TopValueOf(1, top_value_); break;
    case 2: top_period_ = TopValueOf(2, top_value_) * 60; break;
    case 3: top_period_ = TopValueOf(3, top_value_) * 3600; break;
    case 4: top_period_ = 86400; break;
    // 28 days, the shortest month, and below it 365 days, the shortest year. These two values only
    // bound Period and the offset, so both fit in any month or year; WaitUntilTop works with the
    // real lengths.
    case 5: top_period_ = 2419200; break;
    case 6: top_period_ = 31536000; break;
    default: break;
  }
  // WaitUntilTop divides by this value, so it must not be 0, which is what an invalid choice
  // yields.
  if (top_period_ < 1) top_period_ = 1;
  // While the tree loads, Period may arrive before the unit: it is checked
  // once everything is read (at start).
  if (lower_period && top_unit_ != 0 && top_period_ < period_) {
    // With a top every 10 s a Period of 30 becomes 9. A top of one second leaves 1, since a length
    // of 0 would be no pulse.
    period_ = top_period_;
    if (period_ > 1) period_ -= 1;
    NotifyChildChange(kPropPeriod);
  }
  // The offset is limited by top_period_, so this has to follow the switch above. The old wait was
  // measured against the former period and can't be compared with a new one.
  ApplyOffset();
  last_wait_ = kNoWait;
}

void TNodFnctGPulseSync::ApplyOffset() {
  const double in = ChildDouble(kPropOffset);
  int32_t o = FnctTruncLong(in);
  // Keeps the shift under one full period in both directions: with a top every 60 s an input of 75
  // becomes 59 and -75 becomes -59.
  if (top_unit_ != 0) o = std::clamp(o, 1 - top_period_, top_period_ - 1);
  offset_ = o;
  auto* pin = NodCast<TNodPropIOIn>(PropertyNode(kPropOffset));
  // The corrected value is shown on the pin only when no link feeds it, as a linked pin takes its
  // value from the source. Writing only on a difference also ends the round trip through Changed,
  // which calls this method again.
  if (pin != nullptr && !pin->IsLinked() && in != double(o)) SetChildDouble(kPropOffset, o);
}

void TNodFnctGPulseSync::Changed(TNod* node) {
  if (IsPinOf(this, node, kPropReset)) {
    if (ChildBoolean(kPropReset)) MsTimerStop(ms_timer_);
  } else if (IsPinOf(this, node, kPropOffset)) {
    const int32_t before = offset_;
    ApplyOffset();
    // A moved offset changes the wait without a top having passed: no
    // pulse may be taken for it.
    if (offset_ != before) last_wait_ = kNoWait;
  }
  TNodFnct::Changed(node);
}

// Returns the seconds left until the next top shifted by the offset, and 0 exactly on it. With a
// period of 600 and no offset, t = 1250 gives 550 and t = 1200 gives 0. With an offset of 30 the
// zero moves to t = 1230.
int32_t TNodFnctGPulseSync::WaitUntilTop(int32_t t) const {
  if (top_unit_ >= 1 && top_unit_ <= 4) {
    const int32_t p = top_period_;
    // A negative offset is the same shift counted from the previous top: -30 in a period of 600
    // becomes 570, which puts the zero at t = 1170, 30 s ahead of the top at 1200.
    const int32_t o = offset_ < 0 ? offset_ + p : offset_;
    int32_t w = (p - t % p) + o;
    if (w > 0) w %= p;
    return w;
  }
  // Months and years follow the calendar.
  const TDateRec now = SecsToDateRec(t);
  const int year = kCalendarFirstYear + now.year;
  int32_t length = 0;
  int32_t next = 0;
  if (top_unit_ == 5) {
    // The real length of the current month serves as the modulus. On 1 April at midnight the next
    // top is 30 days away, and 30 days modulo 30 days gives the 0 that marks a top. December has
    // to roll over into January of the next year.
    length = DaysInMonth(year, now.month) * kSecsPerDay;
    next = now.month == 12 ? EncodeSecs(year + 1, 1, 1, 0, 0, 0)
                           : EncodeSecs(year, now.month + 1, 1, 0, 0, 0);
  } else {
    length = (IsLeapYear(year) ? 366 : 365) * kSecsPerDay;
    next = EncodeSecs(year + 1, 1, 1, 0, 0, 0);
  }
  if (length <= 0) return kNoWait;
  const int32_t o = offset_ < 0 ? offset_ + length : offset_;
  int32_t w = next - t + o;
  if (w > 0) w %= length;
  return w;
}

// The tops are checked once per second, except with a period of one second, where the 500 ms pulse
// has to end within the second and so needs each pass. While a pulse is running no top is looked
// for.
void TNodFnctGPulseSync::Compute() {
  const int32_t now = UptimeSecs();
  if (ChildBoolean(kPropReset) || top_unit_ == 0) {
    state_ = false;
    // Kept up to date so that the checks resume with the next second and not in the middle of this
    // one.
    last_second_ = now;
    last_wait_ = kNoWait;
  } else if (now != last_second_ || top_period_ == 1) {
    bool over = false;
    if (top_period_ == 1) {
      over = MsTimerLeft(ms_timer_) == 0;
      if (over) MsTimerStop(ms_timer_);
    } else {
      over = SecTimerDone(sec_timer_);
    }
    if (over) {
      state_ = false;
      // Taken and cleared only when a wait is about to be compared, so a clock change that arrives
      // during a pulse still counts at the first check after it.
      const bool clock_changed = clock_changed_;
      clock_changed_ = false;
      // With a one-second period each new second is a top. The value 1 within the same second
      // keeps the output off for the rest of it.
      const int32_t w = top_period_ == 1 ? (now != last_second_ ? 0 : 1) : WaitUntilTop(LocalNow());
      // A top passed between two checks (the wait grew) also pulses, unless
      // the clock was set meanwhile.
      if (w == 0 || (last_wait_ < w && !clock_changed)) {
        state_ = true;
        if (top_period_ == 1) {
          MsTimerStart(ms_timer_, 500);
        } else {
          SecTimerStart(sec_timer_, period_);
        }
        // Forgets the wait that led up to this top. If a 1 were kept, the much longer wait at the
        // next check would look like a missed top and pulse a second time.
        last_wait_ = kNoWait;
      } else {
        last_wait_ = w;
      }
    }
    last_second_ = now;
  }
  SetChildBoolean(kPropOut, state_);
}

// ---------------------------------------------------------------------------
// Temporization and telebreaker

void TNodFnctTemporisateur::Describe(TNodDescriptor& d) { FnctDescribe(d, 581); }
void TNodFnctTeleBreaker::Describe(TNodDescriptor& d) { FnctDescribe(d, 518); }

TNodName TNodFnctTemporisateur::PropertyName(int32_t index) const {
  // The tele-breaker's delay is the longest it stays on.
  if (index == kPropTempo && IsTelebreaker()) return TNodName("MaxDelay");
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodFnctDynIO::PropertyName(index) : TNodName(name);
}

bool TNodFnctTemporisateur::SetTempo(TNodFnctTemporisateur& self, int32_t index,
                                     const TVODRecord& rec) {
  if (self.IsTelebreaker()) {
    self.PutLongClamped(index, rec, self.tempo_, 1893455999, 0);
  } else {
    self.PutLong(index, rec, self.tempo_);
  }
  return true;
}

const TPropTable<TNodFnctTemporisateur>& TNodFnctTemporisateur::Props() {
  using P = TProps<TNodFnctTemporisateur>;
  using T = TNodFnctTemporisateur;
  static constexpr P::Row kRows[] = {
      P::Long({kPropTempo, kVLong, kFnctParamFlags, 0}, &T::tempo_)
          .WrittenBy(&T::SetTempo)
          .Named("Tempo"),
      // The telebreaker's output is served (and settable); the
      // temporization's is a stored pin.
      P::Bool(PropByHand(kPropOut), &T::out_).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctTemporisateur> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctTemporisateur, TNodFnctDynIO)

void TNodFnctTemporisateur::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    DeclarePin(kPropOut,
               IsTelebreaker() ? TNodPropIOOutVirtualDigital::StaticClass()
                               : TNodPropIOOutDigital::StaticClass(),
               IsTelebreaker() ? 0 : 1);
    SetDynPins(TNodPropIOInBoolean::StaticClass(), 5, 1, 0);
    SetInputCount(DynMin());
  }
}

void TNodFnctTemporisateur::Changed(TNod* node) {
  // Latches the event until the next Compute, so an input that is true for less than a pass is not
  // lost. Several events between two passes count as one.
  if (DynPinNumber(node) != 0 && node->AsBoolean()) trigger_ = true;
  TNodFnctDynIO::Changed(node);
}

void TNodFnctTemporisateur::Compute() {
  if (IsTelebreaker()) {
    // Works on a copy, so that out_ still holds the last published value when StoreBoolean
    // receives both.
    bool s = out_;
    if (trigger_) {
      trigger_ = false;
      s = !s;
      // With MaxDelay 60 the output goes off at the next trigger or after 60 s, whichever is
      // first. A delay of 0 sets no limit, and only a trigger or a write to Out ends it. A trigger
      // in the same pass as the expiry is handled first.
      if (s) SecTimerStart(timer_, tempo_);
    } else if (s && tempo_ > 0 && SecTimerDone(timer_)) {
      s = false;
    }
    StoreBoolean(kPropOut, s, out_);
    return;
  }
  // Each trigger restarts the full time: with Tempo 10 and triggers at 0 s and 6 s the output
  // falls at 16 s.
  if (trigger_) {
    trigger_ = false;
    out_ = true;
    SecTimerStart(timer_, tempo_);
  } else {
    out_ = !SecTimerDone(timer_);
  }
  SetChildBoolean(kPropOut, out_);
}

// ---------------------------------------------------------------------------
// Digital trigger

void TNodFnctTriggerDigital::Describe(TNodDescriptor& d) { FnctDescribe(d, 659); }

BRIXY_FNCT_NAMES(TNodFnctTriggerDigital, TNodFnct)

const TPropTable<TNodFnctTriggerDigital>& TNodFnctTriggerDigital::Props() {
  using P = TProps<TNodFnctTriggerDigital>;
  using T = TNodFnctTriggerDigital;
  static constexpr P::Row kRows[] = {
      P::Long({kPropRise, kVLong, kFnctParamFlags, 0}, &T::rise_).Named("Rise"),
      P::Long({kPropFall, kVLong, kFnctParamFlags, 0}, &T::fall_).Named("Fall"),
      P::Bool(PropByHand(kPropOut), &T::out_).Named("Out"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
  };
  static constexpr TPropTable<TNodFnctTriggerDigital> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctTriggerDigital, TNodFnct)

void TNodFnctTriggerDigital::Action(int action) {
  // The first pass after a start only loads the timer, so a time left from before can't switch the
  // output at once.
  if (action == kActStart) first_ = true;
  TNodFnct::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    DeclarePin(kPropIn, TNodPropIOInBoolean::StaticClass(), 1);
    DeclarePin(kPropOut, TNodPropIOOutVirtualDigital::StaticClass(), 1);
  }
}

void TNodFnctTriggerDigital::Compute() {
  const bool in = ChildBoolean(kPropIn);
  // As long as input and output agree the timer is reloaded on each pass with the delay of the
  // next possible change. The output therefore follows only an input that has differed without a
  // break: with Rise 5, an input that is on for 3 s and drops again leaves no trace, and the next
  // rise waits the full 5 s.
  if (in == out_ || first_) {
    first_ = false;
    SecTimerStart(timer_, in ? fall_ : rise_);
  } else if (SecTimerDone(timer_)) {
    StoreBoolean(kPropOut, in, out_);
  }
}

// ---------------------------------------------------------------------------
// Signal delays

BRIXY_FNCT_NAMES(TNodFnctDelayAbstract, TNodFnct)

const TPropTable<TNodFnctDelayAbstract>& TNodFnctDelayAbstract::Props() {
  using P = TProps<TNodFnctDelayAbstract>;
  using T = TNodFnctDelayAbstract;
  static constexpr P::Row kRows[] = {
      P::Small({kPropStepTime, kVSmall, kFnctParamFlags, 0}, &T::step_time_, 0, 3)
          .OnChange(&T::RebuildFifo).Named("StepTime"),
      P::Long({kPropDelay, kVLong, kFnctParamFlags, 0}, &T::delay_, 0, kDelayMax)
          .OnChange(&T::RebuildFifo).Named("Delay"),
      // The output pin is the kind of the block's signal.
      P::Bool(PropByHand(kPropOut), &T::out_digital_)
          .ServedIf([](const T& t) { return !t.IsAnalog(); })
          .Named("Out"),
      P::Double(PropByHand(kPropOut), &T::out_analog_)
          .ServedIf([](const T& t) { return t.IsAnalog(); })
          .Named("Out"),
      P::Declared(PropByHand(kPropClear)).Named("Clear"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
  };
  static constexpr TPropTable<TNodFnctDelayAbstract> kTable(kRows);
  return kTable;
}

bool TNodFnctDelayAbstract::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctDelayAbstract::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

void TNodFnctDelayAbstract::Action(int action) {
  if (action == kActStart) RebuildFifo();
  // Frees the samples; Compute returns at once while there is no buffer, so the output keeps its
  // last value.
  if (action == kActStop) fifo_.reset();
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropClear, TNodPropIOInBoolean::StaticClass(), 0);
    Props().Declare(*this, kPropStepTime, kPropDelay);
    DeclarePin(kPropIn,
               IsAnalog() ? TNodPropIOInAnalog::StaticClass() : TNodPropIOInBoolean::StaticClass(),
               2);
    DeclarePin(kPropOut,
               IsAnalog() ? TNodPropIOOutVirtualAnalog::StaticClass()
                          : TNodPropIOOutVirtualDigital::StaticClass(),
               0);
  }
}

void TNodFnctDelayAbstract::RebuildFifo() {
  // Only a started block holds a FIFO; a change while loading waits for the
  // start.
  if (State() != kNodStarting && State() != kNodRunning) return;
  // Samples taken with another step length or delay have no use in the new buffer, so a change of
  // either parameter starts the filling afresh.
  fifo_.reset();
  // A delay of 0 steps keeps one record: the output is then the sample of
  // the present step.
  const uint32_t records = uint32_t(std::max(delay_, 1));
  // An analog record holds the 8 bytes of a double, a digital one a single byte; DelayStep packs
  // and unpacks its records to match.
  fifo_ = std::make_unique<TFIFO>(IsAnalog() ? 8 : 1, records);
}

void TNodFnctDelayAbstract::WriteOut(double v) {
  if (IsAnalog()) {
    StoreDouble(kPropOut, v, out_analog_);
  } else {
    StoreBoolean(kPropOut, v != 0, out_digital_);
  }
}

// Advances the delay line by one sample, or passes the input straight through when step is false.
// With Delay 3 and samples a, b, c, d, e the output is a for the first three steps, then a and b:
// from the fourth step on it is the sample of three steps earlier.
void TNodFnctDelayAbstract::DelayStep(bool step) {
  const double in = ChildDouble(kPropIn);
  if (!step || fifo_ == nullptr) {
    WriteOut(in);
    return;
  }
  uint8_t record[8] = {};
  if (IsAnalog()) {
    std::memcpy(record, &in, sizeof in);
  } else {
    record[0] = in != 0 ? 1 : 0;
  }
  auto read = [&](uint32_t slot) {
    uint8_t out[8] = {};
    fifo_->Get(out, slot);
    if (!IsAnalog()) return double(out[0]);
    double v = 0;
    std::memcpy(&v, out, sizeof v);
    return v;
  };
  if (delay_ == 0) {
    WriteOut(in);
  } else if (uint32_t(fifo_->Filled()) < fifo_->Capacity()) {
    // Until the buffer is full there is no sample old enough, so the first one stands in for it.
    fifo_->Push(record);
    WriteOut(read(0));
  } else {
    // In a full buffer the next slot to be written holds the oldest sample. It must be read before
    // the push, which overwrites it.
    WriteOut(read(fifo_->WriteIndex()));
    fifo_->Push(record);
  }
}

void TNodFnctDelayAbstract::Compute() {
  if (fifo_ == nullptr) return;
  // While Clear is on, the output follows the input on each pass, without waiting for a clock
  // step.
  if (ChildBoolean(kPropClear)) {
    DelayStep(false);
    // Empties the buffer once per Clear, and only if a step has filled it. After the release the
    // filling starts again from the first new sample.
    if (stepped_) {
      fifo_->Clear();
      stepped_ = false;
    }
    return;
  }
  const int32_t field = FnctClockField(*this, step_time_);
  // A step is taken only when the chosen clock field changes; the passes between two steps leave
  // both the buffer and the output alone.
  if (field < 0 || field == last_clock_) return;
  last_clock_ = field;
  DelayStep(true);
  stepped_ = true;
}

// ---------------------------------------------------------------------------
// Chronometer

void TNodFnctChrono::Describe(TNodDescriptor& d) { FnctDescribe(d, 700); }

BRIXY_FNCT_NAMES(TNodFnctChrono, TNodFnct)

const TPropTable<TNodFnctChrono>& TNodFnctChrono::Props() {
  using P = TProps<TNodFnctChrono>;
  static constexpr P::Row kRows[] = {
      P::Long(PropByHand(kPropValue), &TNodFnctChrono::value_, 0, 1000000000).Named("Value"),
      P::Declared(PropByHand(kPropRun)).Named("Run"),
      P::Declared(PropByHand(kPropClear)).Named("Clear"),
  };
  static constexpr TPropTable<TNodFnctChrono> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctChrono, TNodFnct)

void TNodFnctChrono::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropRun, TNodPropIOInBoolean::StaticClass(), 1);
    DeclarePin(kPropClear, TNodPropIOInBoolean::StaticClass(), 3);
    DeclarePin(kPropValue, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
  }
}

// Here last_ is the uptime up to which time has been counted. With Value 10 and last_ 100, a pass
// at 103 gives 13, so late passes lose nothing. Clear wins over Run.
void TNodFnctChrono::Compute() {
  const int32_t u = UptimeSecs();
  int32_t v = value_;
  if (ChildBoolean(kPropClear)) {
    last_ = u;
    v = 0;
  } else if (!ChildBoolean(kPropRun) || last_ < 0) {
    // While stopped, or before a first reference exists, the mark moves along with the uptime, so
    // that idle time is not added when Run comes on.
    last_ = u;
  } else if (u != last_) {
    // If the uptime has gone back, one second is counted in place of a negative difference: 100
    // followed by 5 sets the mark to 4 and adds 1.
    if (u < last_) last_ = u - 1;
    v += u - last_;
    last_ = u;
  }
  StoreLong(kPropValue, v, value_);
}

// ---------------------------------------------------------------------------
// Chrono-proportional

void TNodFnctChronoProp::Describe(TNodDescriptor& d) { FnctDescribe(d, 669); }

BRIXY_FNCT_NAMES(TNodFnctChronoProp, TNodFnct)

void TNodFnctChronoProp::KeepMinimumBelowMaximum() {
  // Equal limits are allowed; Compute then reads the empty span as 0 percent. The notification is
  // needed because the stored Minimum differs from the one just written.
  if (minimum_ > maximum_) {
    minimum_ = maximum_;
    NotifyChildChange(kPropMinimum);
  }
}

const TPropTable<TNodFnctChronoProp>& TNodFnctChronoProp::Props() {
  using P = TProps<TNodFnctChronoProp>;
  using T = TNodFnctChronoProp;
  static constexpr P::Row kRows[] = {
      P::Double({kPropMaximum, kVDouble, kFnctParamFlags, 0}, &T::maximum_).Named("Maximum"),
      P::Double({kPropMinimum, kVDouble, kFnctParamFlags, 0}, &T::minimum_)
          .Then(&T::KeepMinimumBelowMaximum).Named("Minimum"),
      P::Long({kPropPeriod, kVLong, kFnctParamFlags, 0}, &T::period_, 5, 31536000)
          .Named("Period"),
      P::Computed(PropByHand(kPropPercentage),
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.percentage_);
                    return true;
                  }).Named("Percentage"),
      P::Bool(PropByHand(kPropOut), &T::out_).ReadOnly().Named("Out"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropStop)).Named("Stop"),
  };
  static constexpr TPropTable<TNodFnctChronoProp> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_PROPS_SERVE(TNodFnctChronoProp, TNodFnct)

void TNodFnctChronoProp::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this, kPropMaximum, kPropPeriod);
    DeclarePin(kPropPercentage, TNodPropIOOutVirtualInteger::StaticClass(), 1);
    DeclarePin(kPropOut, TNodPropIOOutVirtualDigital::StaticClass(), 3);
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), 1);
    DeclarePin(kPropStop, TNodPropIOInBoolean::StaticClass(), 3);
  }
}

// Splits each Period into an on part and an off part in proportion to In. The input is read only
// when a new cycle begins, so a change in the middle of one has no effect until the next.
void TNodFnctChronoProp::Compute() {
  if (ChildBoolean(kPropStop)) {
    // Drops the rest of the cycle, so that the release of Stop starts a new one with a fresh
    // reading of In.
    timer_ = 0;
    StoreBoolean(kPropOut, false, out_);
    return;
  }
  if (!SecTimerDone(timer_)) return;
  // The on part has just ended. When the off part expires in turn, out_ is false, this branch is
  // passed over and the next percentage is worked out.
  if (out_ && off_time_ > 0) {
    SecTimerStart(timer_, off_time_);
    StoreBoolean(kPropOut, false, out_);
    return;
  }
  const double span = maximum_ - minimum_;
  // With Minimum 0, Maximum 10 and In 3.5 this gives 35. A span of zero or less gives 0, which
  // also avoids the division.
  int32_t p = span > 0 ? FnctTruncLong((ChildDouble(kPropIn) - minimum_) * 100 / span) : 0;
  bool out = false;
  if (p >= 100) {
    p = 100;
    // No off part follows, so a lasting 100 percent runs from cycle to cycle without a gap in the
    // output.
    off_time_ = 0;
    out = true;
    SecTimerStart(timer_, period_);
  } else if (p > 0) {
    // 35 percent of a Period of 20 is 7 s on and 13 s off. The off part is the remainder and not
    // rounded on its own, so the two add up to exactly one Period.
    const int32_t on = int32_t(std::nearbyint(double(period_) * p / 100));
    SecTimerStart(timer_, on);
    off_time_ = period_ - on;
    out = true;
  } else {
    p = 0;
    out = false;
    SecTimerStart(timer_, period_);
  }
  // By now p lies between 0 and 100, so it fits the byte.
  StoreByte(kPropPercentage, uint8_t(p), percentage_);
  StoreBoolean(kPropOut, out, out_);
}
