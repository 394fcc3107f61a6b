/*
 * Runs a PID regulation point and turns its controller's changes into opening and closing commands
 * for three-point valves. In each cycle the base point feeds its pins to the controller; when that
 * steps, the result is stored as the output and a flag is raised. The valve layer takes the flag
 * and works out a signed command in tenths of a second, which waits in a one-place slot. The local
 * valve takes it in the same cycle and times its two outputs; the field-bus valve gives it up when
 * a command frame is built.
 */
#include "resources/outputs/pid_point.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/ress_device_exchange.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessPID, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRess_PID_SVAxxx, TNodRessPID)
BRIXY_NOD_CLASS_DEFINE(TNodRess_PID_SVA, TNodRess_PID_SVAxxx)
BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_PID_SVA, TNodRess_PID_SVAxxx)

namespace {

// The cast hands back the pin under its own type, so the caller can keep a typed pointer. The
// fixed true declares the pin enabled.
template <class Pin>
Pin* DeclareIn(TNod* owner, int32_t index, uint32_t text, bool is_public, int16_t position) {
  return NodCast<Pin>(
      NodDeclarePin(owner, index, Pin::StaticClass(), text, is_public, true, position));
}

// A number of the value text: the point's decimals, or as many as it has
// while they are not set.
std::string Number(int decimals, double value) {
  return decimals >= kDecimalCountUnset ? FloatToTextTrim(value)
                                        : FloatToTextDec(decimals, value);
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessPID

void TNodRessPID::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPID, kIconOutputs, kTextOutLabelPID);
}

// The base class acts first, for creation and start alike. Creation writes band_ and manual_
// directly, so these defaults pass through neither the property limits nor Changed.
void TNodRessPID::Action(int action) {
  TNodRess::Action(action);
  if (action == kActCreate) {
    PidStateInit(pid_);
    measure_ = DeclareIn<TNodPropIOInAnalog>(this, kPidPropMeasure, kTextOutMeasure, true, 6);
    setpoint_ = DeclareIn<TNodPropIOInAnalog>(this, kPidPropSetPoint, kTextOutSetPoint, true, 8);
    reverse_ = DeclareIn<TNodPropIOInBoolean>(this, kPidPropReverse, kTextOutReverse, false, 10);
    reset_ = DeclareIn<TNodPropIOInBoolean>(this, kPidPropReset, kTextOutReset, false, 12);
    set_max_ = DeclareIn<TNodPropIOInBoolean>(this, kPidPropSetMax, kTextOutSetMax, false, 14);
    set_min_ = DeclareIn<TNodPropIOInBoolean>(this, kPidPropSetMin, kTextOutSetMin, false, 16);
    NodDeclarePin(this, kPidPropOutput, TNodPropIOOutVirtualAnalog::StaticClass(), kTextOutOutput,
                  true, true, 6);
    const TPropTable<TNodRessPID>& props = Props();
    props.Declare(*this, kPidPropManual, kPidPropUnit);
    // The decimal count is declared apart from the ranges around it because its node must be kept:
    // the value lives in that child, not in a member, and Decimals() reads it there.
    decimal_ = NodCast<TNodPropSmall>(props.Declare(*this, kPidPropDecimal));
    props.Declare(*this, kPidPropWMin, kPidPropWHysteresis);
    band_ = ThresholdRecord{20, 80, 2, kThresholdNormal};
    manual_ = kPidForcedClosed;
    SetActivationTextId(kTextOutActivationPID);
  } else if (action == kActStart) {
    // Virtual: the valve classes queue a stroke here. With Manual at 0 and a RangeDelay of 120 s
    // the start commands -1200 tenths, a full closing.
    ManualChanged();
  }
}

// The pins are held as plain pointers, so each one must be cleared when its node goes. The readers
// test for null and then see 0 or off.
void TNodRessPID::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  for (TNodPropIOInAnalog** pin : {&measure_, &setpoint_})
    if (child == *pin) *pin = nullptr;
  for (TNodPropIOInBoolean** pin : {&reverse_, &reset_, &set_max_, &set_min_})
    if (child == *pin) *pin = nullptr;
  if (child == decimal_) decimal_ = nullptr;
}

// Rows whose value sits inside pid_ or band_ use small functions instead of member pointers, since
// a member pointer cannot reach into a nested record.
const TPropTable<TNodRessPID>& TNodRessPID::Props() {
  using P = TProps<TNodRessPID>;
  using T = TNodRessPID;
  constexpr auto kDbl = &TNodPropVirtualDouble::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kPidPropOutput), &T::output_).ReadOnly(),
      P::Small(
          {kPidPropManual, &TNodPropVirtualSmall::StaticClass, kOutputPropFlags, kTextOutManual},
          &T::manual_, 0, 2),
      P::Computed(
          {kPidPropKind, &TNodPropVirtualSmall::StaticClass, kOutputPropFlags, kTextOutPIDKind},
          [](T& n, TVODRecord& rec) {
            MakeValueSmall(rec, int8_t(n.pid_.Kind));
            return true;
          },
          [](T& n, int32_t index, const TVODRecord& rec) {
            // Kind is unsigned in the controller but travels as a signed small, so the limits 5
            // and 0 are applied to a local copy that is then written back. A written 9 ends as 5.
            int8_t kind = int8_t(n.pid_.Kind);
            n.PutSmallClamped(index, rec, kind, 5, 0);
            n.pid_.Kind = uint8_t(kind);
            return true;
          }),
      P::Double(
          {kPidPropCoefP, kDbl, kOutputPropFlags, kTextOutCoefP},
          [](T& n) -> double& { return n.pid_.CoefP; }, kPidCoefMin, kPidCoefMax),
      P::Double(
          {kPidPropCoefI, kDbl, kOutputPropFlags, kTextOutCoefI},
          [](T& n) -> double& { return n.pid_.CoefI; }, kPidCoefMin, kPidCoefMax),
      P::Double(
          {kPidPropCoefD, kDbl, kOutputPropFlags, kTextOutCoefD},
          [](T& n) -> double& { return n.pid_.CoefD; }, kPidCoefMin, kPidCoefMax),
      P::Short(
          {kPidPropLoopTime, &TNodPropVirtualShort::StaticClass, kOutputPropFlags,
           kTextOutLoopTime},
          [](T& n) -> int16_t& { return n.pid_.LoopTime; }, 1, 3600),
      P::Text({kPidPropUnit, &TNodPropVirtualString::StaticClass, kOutputPropFlags, kTextOutUnit},
              &T::unit_, 15),
      P::Declared(
          {kPidPropDecimal, &TNodPropDecimalCount::StaticClass, kOutputPropFlags, kTextOutDecimal}),
      // Each limit stays on its side of the other.
      P::Double({kPidPropWMin, kDbl, kOutputPropFlagsPublic, kTextOutWMin},
                [](T& n) -> double& { return n.band_.Low; })
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            // The bounds are given upper first, then lower. To move the band from 20..80 up to
            // 90..95, WMax must be written first; otherwise WMin stops at 80.
            n.PutDoubleClamped(index, rec, n.band_.Low, n.band_.High, -kPidBandLimit);
            return true;
          }),
      P::Double({kPidPropWMax, kDbl, kOutputPropFlagsPublic, kTextOutWMax},
                [](T& n) -> double& { return n.band_.High; })
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            n.PutDoubleClamped(index, rec, n.band_.High, kPidBandLimit, n.band_.Low);
            return true;
          }),
      P::Double({kPidPropWHysteresis, kDbl, kOutputPropFlags, kTextOutWHysteresis},
                [](T& n) -> double& { return n.band_.Hysteresis; }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessPID::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty answer means the table has no such row, and only then is the base class asked. A row
  // that answers false is final.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessPID::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessPID::Changed(TNod* node) {
  if (node != this && node->Parent() == this) {
    // Reset acts when its change to on is reported; Cycle does not look at it, so holding it on
    // does not hold the controller. Its change to off goes on to the base class.
    if (node == reset_ && reset_->Value()) {
      PidStateReset(pid_);
      return;
    }
    if (node->PropertyIndex() == kPidPropManual) {
      ManualChanged();
      return;
    }
  }
  TNodRess::Changed(node);
}

bool TNodRessPID::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCPID) {
    commandable = true;
    return true;
  }
  return TNodRess::AcceptsPTClass(class_id, commandable);
}

void TNodRessPID::CreatePTC() {
  if (TRessDeviceExchange* device = RessDeviceExchange(PTChild())) device->SetDeviceLabel("");
}

// Reports the point's state to its exchange child and applies whatever settings come back. The
// report is filled before they are written, so it shows the values from before the command. The
// refresh delay is the same on every path.
int32_t TNodRessPID::PTCKind() {
  TRessDeviceExchange* device = RessDeviceExchange(PTChild());
  if (device == nullptr) return kRessPTCRefreshSecs;
  TRessPIDReport report;
  report.Mode = CommandKind();
  report.Measure = Measure();
  report.Unit = unit_;
  report.Decimals = Decimals();
  report.Kind = pid_.Kind;
  report.P = pid_.CoefP;
  report.I = pid_.CoefI;
  report.D = pid_.CoefD;
  report.ModeForced = uint8_t(manual_);
  // Virtual: the plain point reports both as off, a valve its stored Close and Open.
  ValveOutputs(report.Close, report.Open);
  const auto command = device->ExchangePID(report);
  if (!command) return kRessPTCRefreshSecs;
  // Each setting through its property, which keeps it within its range.
  TVODRecord rec;
  MakeValueDouble(rec, command->P);
  SetProperty(kPidPropCoefP, rec);
  MakeValueDouble(rec, command->I);
  SetProperty(kPidPropCoefI, rec);
  MakeValueDouble(rec, command->D);
  SetProperty(kPidPropCoefD, rec);
  // A mode the regulation does not have (0 closed, 1 automatic, 2 open)
  // leaves it as it is.
  if (command->ModeForced <= kPidForcedOpen) {
    MakeValueSmall(rec, int8_t(command->ModeForced));
    SetProperty(kPidPropManual, rec);
  }
  return kRessPTCRefreshSecs;
}

int TNodRessPID::Decimals() const {
  return decimal_ != nullptr ? decimal_->Value() : kDecimalCountUnset;
}

double TNodRessPID::Measure() { return measure_ != nullptr ? measure_->Value() : 0; }

double TNodRessPID::SetPointValue() { return setpoint_ != nullptr ? setpoint_->Value() : 0; }

// Calls the controller in each cycle, but the output moves only when PidStep says that a step took
// place. A change of Manual therefore shows in the output at the next step, not at once.
void TNodRessPID::Cycle() {
  pid_.Reverse = reverse_ != nullptr && reverse_->Value() ? 1 : 0;
  const double measure = Measure();
  if (PidStep(pid_, SetPointValue(), measure)) {
    // Opening is tested first and wins: with Manual at 0 and SetMax on, the output goes to 100.
    // SetMin likewise counts only when neither opening condition holds.
    if (manual_ == kPidForcedOpen || (set_max_ != nullptr && set_max_->Value())) {
      PidPreset(pid_, 100);
    } else if (manual_ == kPidForcedClosed || (set_min_ != nullptr && set_min_->Value())) {
      PidPreset(pid_, 0);
    }
    StoreDouble(kPidPropOutput, pid_.Output, output_);
    // Tells the valve classes that Delta is fresh; TakeComputed clears it, so each step is used
    // once.
    computed_ = true;
  }
  // Outside the step test, so the witness follows the measure between controller steps too. band_
  // carries the state that the hysteresis needs from one cycle to the next.
  SetWitnessInput(UpdateThresholdState(band_, measure));
}

// In automatic both numbers are shown and the unit is written once, after the second, as in
// "Automatic M/SP=20,0/50,0%". The movement mark comes last and is empty on a plain point.
std::string TNodRessPID::ValueText() {
  const int decimals = Decimals();
  std::string text;
  if (manual_ == kPidAutomatic) {
    text = "Automatic M/SP=" + Number(decimals, Measure()) + "/" +
           Number(decimals, SetPointValue());
  } else {
    text = manual_ == kPidForcedOpen ? "Forced open" : "Forced closed";
    text += " M=" + Number(decimals, Measure());
  }
  text += unit_;
  text += MovementMark();
  return text;
}

char TNodRessPID::ActiveChar() {
  // The band state may change before the witness has followed it. While the raw and the settled
  // witness differ, the old character stays, so the two change together.
  if (RawWitness() != Witness()) return last_char_;
  last_char_ = band_.State == kThresholdHigh ? '+' : band_.State == kThresholdLow ? '-' : '=';
  return last_char_;
}

std::string TNodRessPID::ValueText16() {
  std::string text(1, ActiveChar());
  text += " %  :";
  text += StrPadLeft(FloatToTextTrim(RoundFloat(1, output_)), 10, ' ');
  // One character, five of fixed text and ten for the number make exactly 16. The cut matters only
  // when the number is wider than its ten places.
  return text.substr(0, 16);
}

// ---------------------------------------------------------------------------
// TNodRess_PID_SVAxxx

void TNodRess_PID_SVAxxx::Action(int action) {
  // Must come first: it creates the Output pin whose state is changed below. At start it also
  // reaches this class's ManualChanged through the virtual call.
  TNodRessPID::Action(action);
  if (action != kActCreate) return;
  // The valve's travel is its output, not a percentage.
  NodSetPinState(this, kPidPropOutput, false, false, 6);
  stop_ = DeclareIn<TNodPropIOInBoolean>(this, kPidPropStop, kTextOutStop, false, 18);
  const TNodClass& out = TNodPropIOOutVirtualDigital::StaticClass();
  // PublicOutputs is virtual and is asked here, not in the constructor, so the answer of the
  // derived class counts.
  NodDeclarePin(this, kPidPropClose, out, kTextOutClose, PublicOutputs(), true, 7);
  NodDeclarePin(this, kPidPropOpen, out, kTextOutOpen, PublicOutputs(), true, 9);
  Props().Declare(*this, kPidPropRangeDelay, kPidPropRangeDelay);
}

void TNodRess_PID_SVAxxx::ChildRemoved(TNod* child) {
  TNodRessPID::ChildRemoved(child);
  if (child == stop_) stop_ = nullptr;
}

// Close and Open are read-only as properties because StoreOutputs sets them. RangeDelay is held
// between its limits, so a written 5 becomes 10.
const TPropTable<TNodRess_PID_SVAxxx>& TNodRess_PID_SVAxxx::Props() {
  using P = TProps<TNodRess_PID_SVAxxx>;
  using T = TNodRess_PID_SVAxxx;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kPidPropClose), &T::close_out_).ReadOnly(),
      P::Bool(PropByHand(kPidPropOpen), &T::open_out_).ReadOnly(),
      P::Short({kPidPropRangeDelay, &TNodPropVirtualShort::StaticClass, kOutputPropFlags,
                kTextOutRangeDelay},
               &T::range_delay_, kValveRangeDelayMin, kValveRangeDelayMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRess_PID_SVAxxx::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessPID::GetProperty(index, rec);
}

bool TNodRess_PID_SVAxxx::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCPIDSVA) {
    commandable = true;
    return true;
  }
  return TNodRessPID::AcceptsPTClass(class_id, commandable);
}

bool TNodRess_PID_SVAxxx::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessPID::SetProperty(index, rec);
}

void TNodRess_PID_SVAxxx::Changed(TNod* node) {
  if (node == stop_ && stop_ != nullptr && stop_->Value()) {
    // Counts from the moment Stop comes on: a RangeDelay of 60 gives 120 s. Turning Stop off does
    // not cancel the timer, but ValveStep looks at it only while Stop is on.
    SecTimerStart(stop_timer_, 2 * range_delay_);
    return;
  }
  TNodRessPID::Changed(node);
}

// A full stroke is RangeDelay in tenths, so 120 s gives 1200 to open and -1200 to close. Automatic
// queues 0, which is a real command: it stops the stroke under way.
void TNodRess_PID_SVAxxx::ManualChanged() {
  const int32_t stroke = range_delay_ * 10;
  switch (Manual()) {
    case kPidAutomatic: return SetCommand(0);
    case kPidForcedOpen: return SetCommand(stroke);
    default: return SetCommand(-stroke);
  }
}

// There is one slot, so a newer command replaces one not yet taken. The flag is separate from the
// value because 0 means stop, not "no command".
void TNodRess_PID_SVAxxx::SetCommand(int32_t tenths) {
  command_ = tenths;
  command_pending_ = true;
}

// Clears only the flag. command_ keeps its value, so Command() still shows the last command after
// it was taken.
bool TNodRess_PID_SVAxxx::TakeCommand(int32_t& tenths) {
  tenths = command_pending_ ? command_ : 0;
  const bool was = command_pending_;
  command_pending_ = false;
  return was;
}

// The callers here pass at most one of the two as true; a new caller must do the same, or the
// valve is told to close and open at once.
void TNodRess_PID_SVAxxx::StoreOutputs(bool close, bool open) {
  StoreBoolean(kPidPropClose, close, close_out_);
  StoreBoolean(kPidPropOpen, open, open_out_);
}

// The local valve stores no movement, so it shows no mark.
std::string TNodRess_PID_SVAxxx::MovementMark() {
  return movement_ > 0 ? " <+>" : movement_ < 0 ? " >-<" : "";
}

void TNodRess_PID_SVAxxx::Cycle() {
  TNodRessPID::Cycle();
  // The base cycle must run first, since it raises the flag taken here. Without the flag a valve
  // would add the same Delta again in every cycle.
  if (TakeComputed()) ValveStep();
}

void TNodRess_PID_SVAxxx::ValveStep() {
  const int32_t loop = Regulator().LoopTime;
  if (stop_ != nullptr && stop_->Value()) {
    // Each step asks for a closing of one whole loop time, -100 tenths for a loop of 10 s, so the
    // pulses follow on from each other. Once the timer has run out nothing more is queued, and
    // Delta stays ignored while Stop is on.
    if (!SecTimerDone(stop_timer_)) SetCommand(-(loop * 10));
    return;
  }
  const double d = Regulator().Delta;
  // Without a usable change nothing is queued, and a command still waiting is left alone.
  if (std::isnan(d) || d == 0) return;
  // Delta is a percentage of the stroke. With 120 s and a loop of 10 s, a Delta of 5 gives 6 s,
  // while 50 gives 60 s and is cut to 20 s.
  const double seconds = ClampFloat(d * range_delay_ / 100, -2.0 * loop, 2.0 * loop);
  int32_t tenths = int32_t(std::trunc(10 * seconds));
  // A Delta of 0.05 on 120 s is 0.06 s, or 0.6 tenths, which truncates to 0. Sent like that it
  // would mean stop, so the smallest move in the right direction is used.
  if (tenths == 0) tenths = d > 0 ? 1 : -1;
  SetCommand(tenths);
}

// ---------------------------------------------------------------------------
// TNodRess_PID_SVA

void TNodRess_PID_SVA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPIDSVA, kIconOutputs, kTextOutLabelPIDSVA);
}

// The valve step runs first, so a command it queues is carried out in this same cycle.
void TNodRess_PID_SVA::Cycle() {
  TNodRess_PID_SVAxxx::Cycle();
  int32_t tenths = 0;
  if (TakeCommand(tenths)) {
    // Whole seconds only: 65 tenths run for 6 s, and 5 tenths start a timer of 0 s. That timer is
    // first looked at in the next cycle, so the output still stays on for one cycle. A command of
    // 0 leaves the outputs as they are here, and the next cycle turns them off.
    SecTimerStart(pulse_timer_, std::abs(tenths) / 10);
    if (tenths > 0) StoreOutputs(false, true);
    if (tenths < 0) StoreOutputs(true, false);
  } else if (SecTimerDone(pulse_timer_)) {
    StoreOutputs(false, false);
  }
}

// ---------------------------------------------------------------------------
// TNodRessKelBus_PID_SVA

void TNodRessKelBus_PID_SVA::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdRessKelBusPIDSVA, kIconOutputs,
                   kTextOutLabelKelBusPIDSVA);
}

void TNodRessKelBus_PID_SVA::SetCommand(int32_t tenths) {
  // Strokes, stop pulses and controller steps all come through this override. The command is
  // stored before the refresh is raised, so it is already waiting when the site asks for it.
  TNodRess_PID_SVAxxx::SetCommand(ValveCommandWord(tenths));
  FieldBusOutputs().Raise(*this, TFieldBusRefresh::kCommands);
}

void TNodRessKelBus_PID_SVA::DecodeMovement(const TFieldBusFrame& frame, int32_t& position,
                                            bool skip) {
  DecodeValveMovement(frame, position, skip, [this](int16_t m) { SetMovement(m); });
}

void TNodRessKelBus_PID_SVA::AppendRequest(TFieldBusFrame& frame) { frame.AppendWord(0); }

// Taking the command empties the slot, so it goes out in one frame only; a later frame carries 0
// unless SetCommand was called in between.
void TNodRessKelBus_PID_SVA::AppendCommand(TFieldBusFrame& frame, bool idle, bool& out_sent) {
  AppendValveCommand(
      frame, idle, out_sent, [this](int32_t& tenths) { return TakeCommand(tenths); },
      [this](int16_t m) { SetMovement(m); });
}

// A negative movement turns Close on, a positive one Open, and 0 turns both off, so the two are
// not on together.
void TNodRessKelBus_PID_SVA::SetMovement(int16_t m) {
  StoreMovement(m);
  StoreOutputs(m < 0, m > 0);
}
