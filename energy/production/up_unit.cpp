/*
 * Runs a generating unit as a state machine that follows its plan of commands and drives the Run
 * and Stop outputs from the input pins. Cycle does the work: it stores pending records, then once
 * per second refreshes the plan, updates the running-time counters and lets RunStep carry out the
 * current step. Changed reacts to pins between those passes, mostly by setting flags that Cycle or
 * RunStep consume later. Output, step and counter changes go through Store, so a notification is
 * sent on a real change only. Sprite, status text and record table read the same members.
 */
#include "energy/production/up_unit.h"

#include <algorithm>
#include <utility>

#include "energy/production/up_sequence.h"
#include "energy/production/up_sprite.h"
#include "energy/production/up_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/codes/vum_code.h"
#include "services/records/record_table.h"
#include "tree/core/root.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessUP, TNodRess)

namespace {

constexpr uint32_t kIconUP = 4141808;
constexpr uint32_t kPictureUP = 4142006;
constexpr uint32_t kTextUPLabel = 296001;
// The captions of the record table's recording rows.
constexpr uint32_t kTextUPAutoRecord = 147100;      // "Relevé automatique sur changement des données"
constexpr uint32_t kTextUPPeriodicRecord = 147250;  // "Relevé périodique pendant la production"
constexpr uint32_t kTextWitness = 298701;
constexpr uint32_t kTextCommands = 11626;
constexpr uint32_t kTextWarning = 298501;
constexpr uint32_t kTextPreheatTooLong = 298601;
constexpr uint32_t kTextStopped = 296201;
constexpr uint32_t kTextStopCommand = 296301;
constexpr uint32_t kTextStopWait = 296401;
constexpr uint32_t kTextPreheating = 296501;
constexpr uint32_t kTextStepStandby = 296601;
constexpr uint32_t kTextRunCommand = 296701;
constexpr uint32_t kTextRunWait = 296801;
constexpr uint32_t kTextRunning = 296901;
constexpr uint32_t kTextBoot = 297101;
constexpr uint32_t kTextStepUnavailable = 297201;
constexpr uint32_t kTextEngineRunning = 297301;
constexpr uint32_t kTextEngineStopped = 297401;
constexpr uint32_t kTextInit = 102613;
constexpr uint32_t kTextAbort = 297901;
constexpr uint32_t kTextDiscordance = 298001;
// Indexed by StatusText: add 2 when mode_ is set and 1 when the Coupling input is on.
constexpr uint32_t kCouplingTexts[] = {298201, 298101, 298401, 298301};
// How long the Run and Stop outputs are held on before RunStep releases them.
constexpr int32_t kPulseSecs = 10;
constexpr int32_t kLongMax = 2147483647;
constexpr double kDoubleMax = 99999999999999.0;
constexpr uint8_t kEventPulse = 1;
constexpr uint8_t kErrorAbort = 1;
constexpr uint8_t kErrorDiscordance = 2;

}  // namespace

// The two flags matter for step -20 alone, where a linked confirmation adds whether the engine is
// running or stopped. Step -60 names the stop command because the Stop output is being pulsed at
// that moment. Unknown codes give "---".
std::string UPStepText(int step, bool return_linked, bool running) {
  switch (step) {
    case 0: return Lang(kTextStopped);
    case 10:
    case 20: return Lang(kTextStopCommand);
    case 30: return Lang(kTextStopWait);
    case 40:
    case 50: return Lang(kTextPreheating);
    case 60: return Lang(kTextStepStandby);
    case 70:
    case 80: return Lang(kTextRunCommand);
    case 90: return Lang(kTextRunWait);
    case 100: return Lang(kTextRunning);
    case -60: return Lang(kUPTextFault) + ": " + Lang(kTextStopCommand);
    case -80:
    case -70:
    case -50:
    case -40: return Lang(kUPTextFault);
    case -30: return Lang(kTextBoot);
    case -20:
      return Lang(kTextStepUnavailable) +
             (return_linked ? " (" + Lang(running ? kTextEngineRunning : kTextEngineStopped) + ")"
                            : std::string());
    case -10: return Lang(kTextInit);
    default: return "---";
  }
}

// The rows of the outputs and the settings.
struct TUPRows {
  using T = TNodRessUP;
  static bool Get(T& n, int32_t index, TVODRecord& rec) {
    switch (index) {
      case kUPOutRun: MakeValueBoolean(rec, n.run_); return true;
      case kUPOutStop: MakeValueBoolean(rec, n.stop_); return true;
      case kUPCanPreheat: MakeValueBoolean(rec, n.can_preheat_); return true;
      case kUPPowerSP: MakeValueDouble(rec, n.power_sp_); return true;
      case kUPRunID: MakeValueLong(rec, n.step_); return true;
      case kUPRunTime: MakeValueLong(rec, n.run_time_); return true;
      case kUPTotalRunTime: MakeValueLong(rec, n.total_run_time_); return true;
      case kUPPerfRatio: MakeValueDouble(rec, n.perf_ratio_); return true;
      default: return false;
    }
  }
  static bool Set(T& n, int32_t index, const TVODRecord& rec) {
    switch (index) {
      case kUPPowerSP: n.Store(index, n.power_sp_, ValueAsDouble(rec)); return true;
      case kUPPerfRatio: n.Store(index, n.perf_ratio_, ValueAsDouble(rec)); return true;
      case kUPRunTime:
        // A negative time is stored as 0.
        n.Store(index, n.run_time_, std::clamp(ValueAsLong(rec), 0, kLongMax));
        return true;
      case kUPTotalRunTime:
        n.Store(index, n.total_run_time_, std::clamp(ValueAsLong(rec), 0, kLongMax));
        return true;
      default:
        return false;  // Run, Stop, CanPreheat and RunID are the unit's own
    }
  }
};

// The getter receives no index, so the macro builds a captureless lambda with the index written
// in. The setter gets the index as an argument and can be shared by the rows.
#define UP_OUT_ROW(Index, Name)                                                 \
  P::Computed(PropByHand(Index),                                                 \
              [](T& n, TVODRecord& rec) { return TUPRows::Get(n, Index, rec); }, \
              &TUPRows::Set)                                                     \
      .Named(Name)

const TPropTable<TNodRessUP>& TNodRessUP::Props() {
  using T = TNodRessUP;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kPropFlagsStored;
  // The reflection object describes the mode, capacity, minimum run time and
  // preheat delay: every write of them refreshes it.
  constexpr auto kSettings = [](T& n) { n.RefreshPTC(); };
  // The capacity limits the setpoint and divides the performance ratio, so both are recomputed
  // before the reflection object is refreshed.
  constexpr auto kCapacity = [](T& n) {
    n.UpdatePower();
    n.RefreshPTC();
  };
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kUPUnavailable)).Named("Unavailable"),
      P::Declared(PropByHand(kUPReturn)).Named("Return"),
      P::Declared(PropByHand(kUPReady)).Named("Ready"),
      P::Declared(PropByHand(kUPAbort)).Named("Abort"),
      P::Declared(PropByHand(kUPAck)).Named("Ack"),
      P::Declared(PropByHand(kUPWarning)).Named("Warning"),
      P::Declared(PropByHand(kUPPowerWanted)).Named("PowerWanted"),
      P::Declared(PropByHand(kUPInstantPower)).Named("InstantPower"),
      P::Declared(PropByHand(kUPCoupling)).Named("Coupling"),
      P::Declared(PropByHand(kUPClear)).Named("Clear"),
      UP_OUT_ROW(kUPOutRun, "Run"),
      UP_OUT_ROW(kUPOutStop, "Stop"),
      UP_OUT_ROW(kUPCanPreheat, "CanPreheat"),
      UP_OUT_ROW(kUPPowerSP, "PowerSP"),
      UP_OUT_ROW(kUPRunID, "RunID"),
      UP_OUT_ROW(kUPRunTime, "RunTime"),
      UP_OUT_ROW(kUPTotalRunTime, "TotalRunTime"),
      UP_OUT_ROW(kUPPerfRatio, "PerfRatio"),
      P::Declared({kUPCmd, &TNodUPSequence::StaticClass, kF, 0}).Named("Cmd"),
      P::Bool({kUPAvailability, kVBool, kF, 0}, &T::availability_).Named("Availability"),
      P::Text({kUPStatus, kVString, kF, 0}, &T::status_, 127).Named("Status"),
      P::Bool({kUPMode, kVBool, kF, 0}, &T::mode_).Then(kSettings).Named("Mode"),
      P::Double({kUPPowerCapacity, kVDouble, kF, 0}, &T::power_capacity_, 0, kDoubleMax)
          .Then(kCapacity)
          .Named("PowerCapacity"),
      P::Long({kUPRunTimeMin, kVLong, kF, 0}, &T::run_time_min_, 0, kLongMax)
          .Then(kSettings)
          .Named("RunTimeMin"),
      P::Long({kUPReturnRun, kVLong, kF, 0}, &T::return_run_, 0, kLongMax).Named("ReturnRun"),
      P::Long({kUPReturnStop, kVLong, kF, 0}, &T::return_stop_, 0, kLongMax).Named("ReturnStop"),
      P::Long({kUPDelayPreheat, kVLong, kF, 0}, &T::delay_preheat_, 0, kLongMax)
          .Then(kSettings)
          .Named("DelayPreheat"),
      P::Small({kUPRetryMax, kVSmall, kF, 0}, &T::retry_max_, 0, 127).Named("RetryMax"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

#undef UP_OUT_ROW

void TNodRessUP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessUP, kIconUP, kTextUPLabel);
}

TNodName TNodRessUP::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

void TNodRessUP::Action(int action) {
  if (action == kActCreate) {
    // Options and tab texts are set before the base class's Action, so they are already in place
    // when it handles the creation.
    SetOptions(uint16_t(Options() | kRessOptVCA));
    SetActivationTextId(kTextWitness);
    SetExtraTabTexts(kTextCommands, 0);
  }
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      static constexpr TPinDecl kPins[] = {
          {kUPUnavailable, &TNodPropIOInBoolean::StaticClass, "Unavailable", 6, false},
          {kUPReturn, &TNodPropIOInBoolean::StaticClass, "Return", 8, true},
          {kUPReady, &TNodPropIOInBoolean::StaticClass, "Ready", 10, true},
          {kUPAbort, &TNodPropIOInBoolean::StaticClass, "Abort", 12, true},
          {kUPAck, &TNodPropIOInBoolean::StaticClass, "Ack", 14, false},
          {kUPWarning, &TNodPropIOInBoolean::StaticClass, "Warning", 16, false},
          {kUPPowerWanted, &TNodPropIOInAnalog::StaticClass, "PowerWanted", 2, true},
          {kUPInstantPower, &TNodPropIOInAnalog::StaticClass, "InstantPower", 4, true},
          {kUPCoupling, &TNodPropIOInBoolean::StaticClass, "Coupling", 18, false},
          {kUPClear, &TNodPropIOInBoolean::StaticClass, "Clear", 20, false},
          {kUPOutRun, &TNodPropIOOutVirtualDigital::StaticClass, "Run", 6, true},
          {kUPOutStop, &TNodPropIOOutVirtualDigital::StaticClass, "Stop", 8, true},
          {kUPCanPreheat, &TNodPropIOOutVirtualDigital::StaticClass, "CanPreheat", 10, true},
          {kUPPowerSP, &TNodPropIOOutVirtualAnalog::StaticClass, "PowerSP", 12, true},
          {kUPRunID, &TNodPropIOOutVirtualInteger::StaticClass, "RunID", 16, false},
          {kUPRunTime, &TNodPropIOOutVirtualInteger::StaticClass, "RunTime", 18, false},
          {kUPTotalRunTime, &TNodPropIOOutVirtualInteger::StaticClass, "TotalRunTime", 20, false},
          {kUPPerfRatio, &TNodPropIOOutVirtualAnalog::StaticClass, "PerfRatio", 14, false},
      };
      NodDeclarePins(this, kPins);
      Props().Declare(*this);
      // The power values' codes: setpoints, measure and parameter, in MW.
      const std::pair<int32_t, uint32_t> kPowerCodes[] = {
          {kUPPowerWanted, 1}, {kUPInstantPower, 0}, {kUPPowerCapacity, 2}, {kUPPowerSP, 1}};
      for (const auto& [index, function] : kPowerCodes)
        if (TNod* node = PropertyNode(index))
          node->SetUnitCode(VumEncode(0, function, kUPPowerUnitDefault, 0, false));
      // A new unit starts with a stop in force, not with an empty plan.
      if (TNodUPSequence* plan = Plan()) plan->Reset();
      break;
    }
    case kActStart:
      last_second_ = 0;
      unit_state_ = kUPStateBoot;
      unit_state_time_ = UTCNow();
      // Every start goes through the boot step, which leads to Reinitialise once the waiting time
      // is over. Until then the engine is assumed to be running, the cautious guess for a unit
      // with no confirmation input. The pending flag makes the next Cycle record this initial
      // state.
      step_ = -30;
      error_kind_ = 0;
      error_step_ = 0;
      assumed_return_ = true;
      vca_pending_ = true;
      break;
    default:
      break;
  }
}

bool TNodRessUP::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessUP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Gives null when the Cmd child is missing or of another class; callers test for it, and Cycle
// then takes the command as a stop.
TNodUPSequence* TNodRessUP::Plan() const { return NodCast<TNodUPSequence>(PropertyNode(kUPCmd)); }

bool TNodRessUP::Linked(int32_t index) const {
  auto* pin = NodCast<TNodPropIOIn>(PropertyNode(index));
  return pin != nullptr && pin->IsLinked();
}

// A missing pin reads as false, so an absent Abort or Warning raises nothing. Where an unlinked
// pin must mean something else, callers test Linked first.
bool TNodRessUP::InBool(int32_t index) {
  auto* pin = NodCast<TNodPropIOInBoolean>(PropertyNode(index));
  return pin != nullptr && pin->Value();
}

double TNodRessUP::InDouble(int32_t index) {
  auto* pin = NodCast<TNodPropIOInAnalog>(PropertyNode(index));
  return pin != nullptr ? pin->Value() : 0;
}

// Stores and notifies only when the value differs, and returns whether it did. SetStep and SetOut
// use that result to ask for a record, so repeating a value every second creates neither
// notifications nor records.
template <class V>
bool TNodRessUP::Store(int32_t index, V& member, V v) {
  if (member == v) return false;
  member = v;
  NotifyChildChange(index);
  return true;
}

void TNodRessUP::Event(std::string_view text) { JournalEvent(kEventPulse, 0, text, 0, false); }

void TNodRessUP::Changed(TNod* node) {
  // Only direct children have an index here; a change of the unit itself or of a deeper node gives
  // -1 and falls through to the base class.
  const int32_t index = node != this && node->Parent() == this ? node->PropertyIndex() : -1;
  const bool loading = Root() != nullptr && Root()->Loading();
  // During a load none of these reactions runs, so pin values being restored raise no event and
  // clear no counter.
  if (!loading) {
    switch (index) {
      case kUPUnavailable:
        // The input says unavailable while the member says available, hence the negation. Without
        // a link, Availability keeps the value written to the property.
        if (Linked(kUPUnavailable)) Store(kUPAvailability, availability_, !InBool(kUPUnavailable));
        break;
      case kUPAck:
        // An acknowledgement counts only while step -50 waits for one; earlier pulses are not
        // remembered.
        ack_request_ = step_ == -50 && InBool(kUPAck);
        break;
      case kUPReturn:
      case kUPReady:
      case kUPAbort:
      case kUPCoupling:
        vca_pending_ = true;
        break;
      case kUPWarning: {
        vca_pending_ = true;
        const bool warning = InBool(kUPWarning);
        // The event is written on the rising edge; a warning that stays on is reported once.
        if (warning && !warning_in_) Event(Lang(kTextWarning));
        warning_in_ = warning;
        break;
      }
      case kUPPowerWanted:
      case kUPInstantPower:
        UpdatePower();
        break;
      case kUPClear: {
        const bool clear = InBool(kUPClear);
        // Clearing also acts on the rising edge, so an input held on does not keep zeroing the
        // counters.
        if (clear && !clear_in_) {
          Store(kUPRunTime, run_time_, int32_t{0});
          Store(kUPTotalRunTime, total_run_time_, int32_t{0});
        }
        clear_in_ = clear;
        break;
      }
      default:
        break;
    }
  }
  TNodRess::Changed(node);
}

// The setpoint is the wanted power held between 0 and the capacity: with a capacity of 2, a
// request for 3 gives 2 and a request for -1 gives 0. The ratio is a percentage, so 1.5 produced
// out of 2 gives 75; a zero capacity gives 0 instead of a division by zero.
void TNodRessUP::UpdatePower() {
  Store(kUPPowerSP, power_sp_, std::clamp(InDouble(kUPPowerWanted), 0.0, power_capacity_));
  Store(kUPPerfRatio, perf_ratio_,
        power_capacity_ != 0 ? InDouble(kUPInstantPower) * 100 / power_capacity_ : 0.0);
}

// Only the code changes here. The new step's own actions run at the next one-second pass of
// RunStep, so a transition takes effect in two passes.
void TNodRessUP::SetStep(int step) {
  if (Store(kUPRunID, step_, step)) vca_pending_ = true;
}

void TNodRessUP::SetUnitState(uint8_t state) {
  // RunStep calls this every second with the same state; without this return the run's start would
  // be reset each time and the running time would stay near zero.
  if (state == unit_state_) return;
  unit_state_ = state;
  unit_state_time_ = UTCNow();
  auto* table = NodCast<TNodVCA>(VCAChild());
  // Periodic records only while the unit produces.
  if (state == kUPStateRun) {
    run_start_ = UptimeSecs();
    // The total is kept as a base plus the current run, so Cycle can recompute it each second
    // without adding up rounding or missed seconds.
    total_at_run_start_ = total_run_time_;
    if (table != nullptr) table->SetNoPeriodicRecord(false);
  } else if (state != kUPStateAskStop) {
    run_start_ = 0;
    if (table != nullptr) table->SetNoPeriodicRecord(true);
  }
}

void TNodRessUP::SetOut(int32_t index, bool& member, bool v) {
  if (Store(index, member, v)) vca_pending_ = true;
}

void TNodRessUP::SetAssumedReturn(bool v) {
  // The recorded confirmation is the input while it is linked.
  const bool before = Linked(kUPReturn) ? false : assumed_return_;
  if (v != before) vca_pending_ = true;
  assumed_return_ = v;
}

// The Check methods change the step themselves when they fail. A caller must return at once on
// false, or its own SetStep would overwrite the one made here.
bool TNodRessUP::CheckAvailable() {
  if (availability_) return true;
  SetStep(-20);
  return false;
}

bool TNodRessUP::CheckNoAbort() {
  if (!InBool(kUPAbort)) return true;
  Error(kErrorAbort);
  return false;
}

// With a linked Return input, a value other than the expected one is a discordance fault. Without
// a link there is nothing to compare, so the expected value becomes the assumed one and the check
// passes.
bool TNodRessUP::CheckConfirmation(bool expected) {
  if (!Linked(kUPReturn)) {
    SetAssumedReturn(expected);
    return true;
  }
  if (InBool(kUPReturn) == expected) return true;
  Error(kErrorDiscordance);
  return false;
}

void TNodRessUP::Error(uint8_t kind) {
  error_kind_ = kind;
  // The failing step is saved before SetStep replaces it. A missing confirmation in step 90 leaves
  // error_step_ at 90 and step_ at -70; the fault step and the error texts both use the saved
  // code.
  error_step_ = step_;
  SetStep(kind == kErrorAbort ? -80 : -70);
}

// Recording is served on every call, while the rest runs at most once per uptime second. Changes
// gathered since the last call share one record.
void TNodRessUP::Cycle() {
  if (auto* table = NodCast<TNodVCA>(VCAChild())) {
    table->StepRecording(false, false);
    if (vca_pending_) {
      // The flag is cleared before storing, so a change raised while the record is written stays
      // pending for the next call.
      vca_pending_ = false;
      table->StoreRecord(kVCARecStart, 0);
    }
  }
  const int32_t now = UptimeSecs();
  if (now == last_second_) return;
  last_second_ = now;
  TNodUPSequence* plan = Plan();
  // Past entries are dropped before the command is read, so the step acts on the refreshed plan.
  if (plan != nullptr) plan->Refresh();
  // Zero means no run is being counted. With a total of 500 s at the start of the run and 20 s
  // elapsed, the total becomes 520.
  if (run_start_ != 0) {
    Store(kUPRunTime, run_time_, now - run_start_);
    Store(kUPTotalRunTime, total_run_time_, total_at_run_start_ + run_time_);
  }
  RunStep(plan != nullptr ? plan->CurrentCommand() : uint8_t(kUPStop), now);
}

// Performs one step per call, and hence at most one transition per second. The normal path is 0
// stopped, 40 and 50 preheating, 60 standby, 70 to 90 starting, 100 running, then 10 to 30
// stopping. Negative codes cover boot, initialisation, unavailability and faults. Checks come
// first in a step, so a failing one leaves before the outputs or the unit state are touched.
void TNodRessUP::RunStep(uint8_t cmd, int32_t now) {
  const bool linked = Linked(kUPReturn);
  switch (step_) {
    case 0:
      // The order sets the priority: the first failing check chooses the next step and the others
      // are not evaluated. Unavailability thus wins over an abort, and an abort over a
      // discordance.
      if (!CheckAvailable() || !CheckNoAbort() || !CheckConfirmation(false)) return;
      SetUnitState(kUPStateStop);
      SetOut(kUPCanPreheat, can_preheat_, false);
      // A run command also goes through preheating and standby first.
      if (cmd != kUPStop) SetStep(40);
      return;
    case 10:
      if (!CheckAvailable() || !CheckNoAbort()) return;
      SetUnitState(kUPStateAskStop);
      SetOut(kUPOutStop, stop_, true);
      pulse_start_ = now;
      SetStep(20);
      return;
    case 20:
      // The pulse is not cut short by an abort or a loss of availability; those are looked at
      // again in step 30. A pulse begun at second 100 is held through 109 and released at 110.
      if (now < pulse_start_ + kPulseSecs) return;
      SetOut(kUPOutStop, stop_, false);
      wait_start_ = now;
      SetStep(30);
      return;
    case 30: {
      if (!CheckAvailable() || !CheckNoAbort()) return;
      const bool waited = now >= wait_start_ + return_stop_;
      bool confirmed = false;
      // Without a confirmation input, the elapsed delay itself counts as the confirmation. With
      // one, the stop is accepted as soon as the input goes off, and the delay is only the limit
      // before a retry.
      if (!linked) {
        confirmed = waited;
      } else if (!InBool(kUPReturn)) {
        confirmed = true;
      } else if (waited) {
        // The first attempt is not counted as a retry: with retry_max_ at 2 the stop is pulsed
        // three times before the fault, and with 0 the first missed confirmation is the fault.
        if (retry_count_ < retry_max_) {
          ++retry_count_;
          SetStep(10);
        } else {
          Error(kErrorDiscordance);
        }
        return;
      }
      if (!confirmed) return;
      SetAssumedReturn(false);
      retry_count_ = 0;
      // If the plan has moved on to standby or run in the meantime, the unit preheats again
      // without passing through the stopped step.
      SetStep(cmd == kUPStop ? 0 : 40);
      return;
    }
    case 40:
      if (!CheckAvailable() || !CheckNoAbort() || !CheckConfirmation(false)) return;
      // The command is read again here and in step 50, so a stop planned during preheating returns
      // to step 0 with no Stop pulse, as Run has not been pulsed.
      if (cmd == kUPStop) {
        SetStep(0);
        return;
      }
      SetUnitState(kUPStatePreheat);
      SetOut(kUPCanPreheat, can_preheat_, true);
      preheat_start_ = now;
      SetStep(50);
      return;
    case 50: {
      if (!CheckAvailable() || !CheckNoAbort() || !CheckConfirmation(false)) return;
      if (cmd == kUPStop) {
        SetStep(0);
        return;
      }
      const bool ready_linked = Linked(kUPReady);
      if (ready_linked && InBool(kUPReady)) {
        SetStep(60);
      } else if (now >= preheat_start_ + delay_preheat_) {
        if (ready_linked) Event(Lang(kTextPreheatTooLong));
        SetStep(60);
      }
      return;
    }
    case 60:
      if (!CheckAvailable() || !CheckNoAbort() || !CheckConfirmation(false)) return;
      SetUnitState(kUPStateStandby);
      // A standby command matches neither test and keeps the unit here.
      if (cmd == kUPStop) SetStep(0);
      if (cmd == kUPRun) SetStep(70);
      return;
    case 70:
      if (!CheckAvailable() || !CheckNoAbort()) return;
      SetUnitState(kUPStateAskRun);
      // A withdrawn run goes to the stop sequence and not back to standby, because on a retry an
      // earlier Run pulse may already have started the engine.
      if (cmd != kUPRun) {
        SetStep(10);
        return;
      }
      SetOut(kUPOutRun, run_, true);
      pulse_start_ = now;
      SetStep(80);
      return;
    case 80:
      if (now < pulse_start_ + kPulseSecs) return;
      SetOut(kUPOutRun, run_, false);
      wait_start_ = now;
      SetStep(90);
      return;
    case 90: {
      if (!CheckAvailable() || !CheckNoAbort()) return;
      if (cmd != kUPRun) {
        SetStep(10);
        return;
      }
      const bool waited = now >= wait_start_ + return_run_;
      bool confirmed = false;
      // Mirrors step 30 with the Return input expected on, sharing the same retry counter, which a
      // confirmed start or stop sets back to zero.
      if (!linked) {
        confirmed = waited;
      } else if (InBool(kUPReturn)) {
        confirmed = true;
      } else if (waited) {
        if (retry_count_ < retry_max_) {
          ++retry_count_;
          SetStep(70);
        } else {
          Error(kErrorDiscordance);
        }
        return;
      }
      if (!confirmed) return;
      SetAssumedReturn(true);
      retry_count_ = 0;
      SetStep(100);
      return;
    }
    case 100:
      // The confirmation must hold for the whole run; a linked Return input that drops out is
      // treated as a discordance. An unlinked one is simply assumed on.
      if (!CheckAvailable() || !CheckNoAbort() || !CheckConfirmation(true)) return;
      SetUnitState(kUPStateRun);
      if (cmd != kUPRun) SetStep(10);
      return;
    case -80:
    case -70:
      SetUnitState(kUPStateFault);
      SetFault(true);
      SetWitnessInput(Fault());
      // Stop is pulsed whenever the engine might be turning: the fault came at step 70 or later,
      // there is no confirmation input, or the input says it runs. An abort in step 50 with Return
      // linked and off goes straight to waiting for the acknowledgement.
      if (error_step_ >= 70 || !linked || InBool(kUPReturn)) {
        SetOut(kUPOutStop, stop_, true);
        SetAssumedReturn(true);
        pulse_start_ = now;
        SetStep(-60);
      } else {
        SetStep(-50);
      }
      return;
    case -60:
      if (now < pulse_start_ + kPulseSecs) return;
      SetOut(kUPOutStop, stop_, false);
      SetAssumedReturn(false);
      SetStep(-50);
      return;
    case -50:
      if (!CheckAvailable()) return;
      // The request is used up whether or not it succeeds. If Abort is still on, the unit stays in
      // fault and a new acknowledgement is needed once the input is off.
      if (ack_request_ && !InBool(kUPAbort)) SetStep(-40);
      ack_request_ = false;
      return;
    case -40:
      SetStep(-10);
      return;
    case -30:
      // last_second_ holds the uptime Cycle has just read, so the unit leaves boot from the tenth
      // second of uptime. If it is unavailable then, CheckAvailable sends it to step -20.
      if (last_second_ > 9 && CheckAvailable()) SetStep(-10);
      return;
    case -20:
      SetUnitState(kUPStateUnavailable);
      if (availability_) SetStep(-10);
      return;
    case -10:
      if (!CheckAvailable() || !CheckNoAbort()) return;
      Reinitialise(cmd);
      return;
    default:
      return;
  }
}

// Clears the fault and timers, then picks the step that fits the engine's real or assumed
// condition and the planned command. It is reached after boot, after an acknowledged fault and
// when the unit becomes available again.
void TNodRessUP::Reinitialise(uint8_t cmd) {
  SetFault(false);
  SetWitnessInput(Fault());
  error_kind_ = 0;
  error_step_ = 0;
  retry_count_ = 0;
  pulse_start_ = wait_start_ = preheat_start_ = run_start_ = 0;
  const bool linked = Linked(kUPReturn);
  // Without a confirmation input the engine is taken to be running, so unless a run is planned a
  // Stop sequence is carried out before the unit is considered stopped.
  if (!linked || InBool(kUPReturn)) {
    SetAssumedReturn(true);
    if (cmd == kUPRun) {
      // Preheating is skipped on this path, so the output that step 40 would have set is set here.
      SetOut(kUPCanPreheat, can_preheat_, true);
      // A confirmed running engine is adopted without a new Run pulse; an assumed one gets the
      // pulse to make sure.
      SetStep(linked ? 100 : 70);
    } else {
      SetStep(10);
    }
  } else {
    SetAssumedReturn(false);
    SetStep(cmd == kUPStop ? 0 : 40);
  }
}

void TNodRessUP::RequestAck() {
  // Follows the same rule as the Ack input: outside step -50 the request is dropped.
  if (step_ == -50) ack_request_ = true;
}

// Gives the text for one of the numbers 1 to 9 that a status format can name; the sprite's texts
// also come from here. Other numbers give "---".
std::string TNodRessUP::StatusText(int n) {
  // Groups the saved step code by range, so 80 reads like 70 and 50 like 40.
  const auto error_step_text = [&]() -> std::string {
    const int s = error_step_;
    if (s >= -10 && s <= -1) return Lang(kTextInit);
    if (s >= 0 && s <= 9) return UPStepText(0, false, false);
    if (s >= 10 && s <= 29) return UPStepText(10, false, false);
    if (s >= 30 && s <= 39) return UPStepText(30, false, false);
    if (s >= 40 && s <= 59) return UPStepText(40, false, false);
    if (s >= 60 && s <= 69) return UPStepText(60, false, false);
    if (s >= 70 && s <= 89) return UPStepText(70, false, false);
    if (s >= 90 && s <= 99) return UPStepText(90, false, false);
    if (s >= 100 && s <= 110) return UPStepText(100, false, false);
    return "---";
  };
  switch (n) {
    // The limit of 8 is the last position of the state texts.
    case 1: return Lang(kUPStateTexts[std::min<int>(unit_state_, 8)]);
    case 2: return UPStepText(step_, Linked(kUPReturn), InBool(kUPReturn));
    case 3:
      return error_kind_ == kErrorAbort          ? Lang(kTextAbort)
             : error_kind_ == kErrorDiscordance ? Lang(kTextDiscordance)
                                                 : std::string("---");
    case 4: return error_kind_ != 0 ? error_step_text() : std::string("---");
    case 5: return FormatSecs(run_time_, 12);
    case 6: return FloatToTextTrim(power_sp_);
    case 7: return FloatToTextTrim(InDouble(kUPInstantPower));
    case 8: return FloatToTextTrim(perf_ratio_) + " %";
    // With mode_ set and Coupling off, the index is 2 + 0, the third text.
    case 9: return Lang(kCouplingTexts[(mode_ ? 2 : 0) + (InBool(kUPCoupling) ? 1 : 0)]);
    default: return "---";
  }
}

// Expands the Status format: '^' followed by a digit from 1 to 9 is replaced by that status text,
// so "^1: ^8" gives the state, a colon and the performance ratio. A '^' at the end or before
// another character is copied as it is, and inserted texts are not expanded again.
std::string TNodRessUP::ValueText() {
  std::string text;
  const std::string_view format = status_;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '^' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
      text += StatusText(format[i + 1] - '0');
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

std::string TNodRessUP::ValueText16() {
  std::string step = IntToText(step_);
  // Ten places for the code, one for the active character and five for the separator fill exactly
  // 16; step 100 gets seven leading spaces.
  if (step.size() < 10) step.insert(0, 10 - step.size(), ' ');
  return (std::string(1, ActiveChar()) + "    :" + step).substr(0, 16);
}

bool TNodRessUP::StateFlag(bool& out) {
  // The flag is the inverse of the property: true means unavailable.
  out = !availability_;
  return true;
}

void TNodRessUP::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Picture = kPictureUP;
  rec.Width = 27;
  rec.Height = 22;
  rec.KindTextId = kUPTextSmartGrid;
}

void TNodRessUP::RefreshCommands() {
  TNodRess::RefreshCommands();
  // The base class's refresh comes first, then the plan is put back to a plain stop.
  if (TNodUPSequence* plan = Plan()) plan->Reset();
}

const TNodClass* TNodRessUP::SpriteClass() const { return &TNodSpriteUP::StaticClass(); }

void TNodRessUP::UpdateSprite(THTMLBuffer& page) {
  auto* sprite = NodCast<TNodSpriteUP>(SpriteChild());
  if (sprite == nullptr) return;
  TUPSpriteTexts texts;
  texts.step = StatusText(2);
  texts.error_kind = StatusText(3);
  texts.error_step = StatusText(4);
  // Shows the retries made against the allowed number, such as "1/3"; the first attempt counts as
  // 0.
  texts.attempts = IntToText(retry_count_) + "/" + IntToText(retry_max_);
  sprite->Refresh(page, step_, run_time_, total_run_time_, texts);
}

// The capacity's unit speaks for the four power values, since SetPowerUnit gives them the same
// key.
int TNodRessUP::PowerUnitKey() const {
  const TNod* capacity = PropertyNode(kUPPowerCapacity);
  return capacity != nullptr ? VumDecode(capacity->UnitCode()).unit : kUPPowerUnitDefault;
}

void TNodRessUP::SetPowerUnit(int key) {
  for (int32_t index : {kUPPowerWanted, kUPInstantPower, kUPPowerCapacity, kUPPowerSP}) {
    TNod* node = PropertyNode(index);
    if (node == nullptr) continue;
    // Only the unit is replaced; the other fields of each code are decoded and packed back, so
    // setpoint, measure and parameter stay distinct.
    VumFields fields = VumDecode(node->UnitCode());
    fields.unit = uint16_t(key);
    node->SetUnitCode(VumPack(fields));
  }
  // The record table keeps its own field units, so it has to be told after the pins change.
  UpdateVCAInputs();
}

// ---------------------------------------------------------------------------
// The record table

int TNodRessUP::DeclareVCAInput(std::string_view name, TVODRecord& rec) {
  // Supplies the current value of a record field by name, returning 0 when the name is known and 2
  // when it is not. The record is cleared first, so an unknown name leaves no earlier value in it.
  ClearVODRecord(rec);
  const auto boolean = [&](bool v) {
    MakeValueBoolean(rec, v);
    return 0;
  };
  if (name == "RunID") {
    // The field is one signed byte; the codes RunStep uses, from -80 to 100, fit without being
    // cut.
    MakeValueSmall(rec, int8_t(std::clamp(step_, -128, 127)));
    return 0;
  }
  // Without a link, the recorded confirmation is the one the state machine assumes.
  if (name == "Return") return boolean(Linked(kUPReturn) ? InBool(kUPReturn) : assumed_return_);
  // An unlinked Ready is derived from the step: from standby to running the unit counts as ready,
  // so step 50 gives false and step 60 gives true.
  if (name == "Ready") return boolean(Linked(kUPReady) ? InBool(kUPReady) : step_ >= 60 && step_ <= 100);
  if (name == "Abort") return boolean(InBool(kUPAbort));
  if (name == "Warning") return boolean(InBool(kUPWarning));
  if (name == "Coupling") return boolean(InBool(kUPCoupling));
  if (name == "Run") return boolean(run_);
  if (name == "Stop") return boolean(stop_);
  if (name == "CanPreheat") return boolean(can_preheat_);
  if (name == "InstantPower") {
    MakeValueDouble(rec, InDouble(kUPInstantPower));
    return 0;
  }
  if (name == "PowerSP") {
    MakeValueDouble(rec, power_sp_);
    return 0;
  }
  if (name == "TotalRunTime") {
    MakeValueLong(rec, total_run_time_);
    return 0;
  }
  return 2;
}

void TNodRessUP::SetupVCAFields() {
  auto* table = NodCast<TNodVCA>(VCAChild());
  if (table == nullptr) return;
  TVODRecord rec;
  MakeValueLong(rec, 50);
  table->SetProperty(kVCAPropRecMax, rec);
  MakeValueSmall(rec, 5);  // 15 s
  table->SetProperty(kVCAPropTopPeriod, rec);
  // What a change records: the names of the fields whose change counts.
  std::string list;
  for (int32_t index : {kUPRunID, kUPReturn, kUPReady, kUPAbort, kUPWarning, kUPCoupling,
                        kUPOutRun, kUPOutStop, kUPCanPreheat}) {
    if (!list.empty()) list += ", ";
    // The names come from the property table, so the list follows a renamed row. DeclareVCAInput
    // compares literal names, however, and must be changed with it.
    list += PropertyName(index).Str();
  }
  table->SetAutoRecordText(list);
  table->SetRecordCaptions(kTextUPAutoRecord, kTextUPPeriodicRecord);
  // Matches the rule in SetUnitState: a unit that runs or is being asked to stop keeps its
  // periodic records, even if the table is set up in the middle of a run.
  table->SetNoPeriodicRecord(unit_state_ != kUPStateRun && unit_state_ != kUPStateAskStop);
}

void TNodRessUP::UpdateVCAInputs() {
  auto* table = NodCast<TNodVCA>(VCAChild());
  if (table == nullptr) return;
  // Only the unit key follows the pins' codes (the power unit's choice).
  const auto unit = [&](int32_t index) {
    const TNod* pin = PropertyNode(index);
    // A missing pin gives code 0.
    return pin != nullptr ? uint32_t(pin->UnitCode()) : 0u;
  };
  table->SetFieldUnit(table->FieldIndex("InstantPower"), unit(kUPInstantPower), false, false, true,
                      false);
  table->SetFieldUnit(table->FieldIndex("PowerSP"), unit(kUPPowerSP), false, false, true, false);
}
