/*
 * Runs the alarm point as a small state machine that Cycle steps once per call. Each pass starts
 * from the stored state, handles a change of the zone's arming, then asks the inhibition input,
 * the tamper input and the detection input in that order, and finally derives the outputs from the
 * resulting state. The helpers get the working state by reference and leave it alone when nothing
 * changes, so a state such as the entry delay lasts over several passes. Delays are kept as
 * deadlines in uptime seconds.
 */
#include "resources/outputs/alarm_point.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/outputs/outputs_ids.h"
#include "tree/core/node_props.h"
#include "tree/groups/zone.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessAlarm, TNodRess)

void TNodRessAlarm::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessAlarm, kIconOutputs, kTextOutLabelAlarm);
}

void TNodRessAlarm::Action(int action) {
  TNodRess::Action(action);
  if (action == kActCreate) {
    const TNodClass& in = TNodPropIOInBoolean::StaticClass();
    // The field-bus module's variant reads its module input instead.
    if (ClassID() == kClassIdRessAlarm)
      in_link_ = NodCast<TNodPropIOInBoolean>(
          NodDeclarePin(this, kAlmPropInLink, in, kTextOutInLink, true, true, 9));
    // These pins, like in_link_, are cached for Cycle. Each use checks for null, and a missing pin
    // reads as false.
    inhibition_ = NodCast<TNodPropIOInBoolean>(
        NodDeclarePin(this, kAlmPropInhibition, in, kTextOutInhibition, false, true, 6));
    auto_protect_ = NodCast<TNodPropIOInBoolean>(
        NodDeclarePin(this, kAlmPropAutoProtect, in, kTextOutAutoProtect, false, true, 12));
    // Only the rows from Not to AlarmMode are declared through the table; the pins before and
    // after are declared by hand.
    Props().Declare(*this, kAlmPropNot, kAlmPropAlarmMode);
    const TNodClass& integer = TNodPropIOOutVirtualInteger::StaticClass();
    const TNodClass& digital = TNodPropIOOutVirtualDigital::StaticClass();
    NodDeclarePin(this, kAlmPropAlarmCount, integer, kTextOutAlarmCount, false, true, 12);
    NodDeclarePin(this, kAlmPropAlarm, digital, kTextOutAlarm, false, true, 6);
    NodDeclarePin(this, kAlmPropAlarmID, integer, kTextOutAlarmID, false, true, 9);
    NodDeclarePin(this, kAlmPropOutDelayOn, digital, kTextOutOutDelayOn, false, true, 15);
    NodDeclarePin(this, kAlmPropInDelayOn, digital, kTextOutInDelayOn, false, true, 18);
    SetActivationTextId(kTextOutActivationAlarm);
  } else if (action == kActStart) {
    // The first cycle sees an arming when the zone is armed.
    TNodAttribZone* zone = Zone();
    // The memo is set to the opposite of the zone's present state. An armed zone gives false here,
    // so Armed sees a change and starts the exit delay; a disarmed one gives true, and the first
    // pass only corrects the memo. Without a zone it is false, so a zone that is found armed later
    // counts as newly armed.
    armed_memo_ = !(zone == nullptr || zone->InService());
  }
}

void TNodRessAlarm::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // Drops the cached pointer, so that Cycle does not read through a pin that is no longer a child.
  if (child == in_link_) in_link_ = nullptr;
  if (child == inhibition_) inhibition_ = nullptr;
  if (child == auto_protect_) auto_protect_ = nullptr;
}

// The pins are declared by hand (NodDeclarePin) around the rows.
const TPropTable<TNodRessAlarm>& TNodRessAlarm::Props() {
  using P = TProps<TNodRessAlarm>;
  using T = TNodRessAlarm;
  constexpr auto kShort = &TNodPropVirtualShort::StaticClass;
  // AlarmCount and AlarmID are not read-only like the other rows declared by hand. Cycle starts
  // from state_, so a written AlarmID is the state the next pass goes on from, which is how state
  // 6 can be left without a new arming.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kAlmPropNot, &TNodPropVirtualBoolean::StaticClass, kOutputPropFlags, kTextOutNot},
              &T::invert_),
      P::Short({kAlmPropOutDelay, kShort, kOutputPropFlags, kTextOutOutDelay}, &T::out_delay_, 0,
               kAlmDelayMax),
      P::Short({kAlmPropInDelay, kShort, kOutputPropFlags, kTextOutInDelay}, &T::in_delay_, 0,
               kAlmDelayMax),
      P::Short({kAlmPropAlarmMax, kShort, kOutputPropFlags, kTextOutAlarmMax}, &T::alarm_max_, 0,
               kAlmMaxMax),
      P::Small({kAlmPropAlarmMode, &TNodPropVirtualSmall::StaticClass, kOutputPropFlags,
                kTextOutAlarmMode},
               &T::alarm_mode_, 0, 1),
      P::Long(PropByHand(kAlmPropAlarmCount), &T::alarm_count_, 0, kAlmCountMax),
      P::Bool(PropByHand(kAlmPropAlarm), &T::alarm_out_).ReadOnly(),
      P::Long(PropByHand(kAlmPropAlarmID), &T::state_, 0, kAlmStateCount - 1),
      P::Bool(PropByHand(kAlmPropOutDelayOn), &T::out_delay_on_).ReadOnly(),
      P::Bool(PropByHand(kAlmPropInDelayOn), &T::in_delay_on_).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessAlarm::GetProperty(int32_t index, TVODRecord& rec) {
  // The result is empty when the table has no answer for the index, and only then is the base
  // class asked. A served false is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessAlarm::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

bool TNodRessAlarm::DetectionInput() { return in_link_ != nullptr && in_link_->Value(); }

// Arming of the zone: a new arming restarts the exit delay and clears the
// entry delay, the latched alarm and the counter (which lifts state 6).
bool TNodRessAlarm::Armed(int32_t& s) {
  // Needs a zone; Cycle calls this only after checking for one.
  const bool zone_armed = Zone()->InService();
  if (zone_armed != armed_memo_) {
    armed_memo_ = zone_armed;
    if (zone_armed) {
      // With a delay of 30 set at uptime 1000 the deadline is 1030: an active input at 1029 is
      // ignored, and at 1030 it starts the entry delay.
      exit_deadline_ = UptimeSecs() + out_delay_;
      s = kAlmExit;
      entry_deadline_ = 0;
      alarm_latched_ = false;
      StoreLong(kAlmPropAlarmCount, 0, alarm_count_);
    }
  }
  // In mode 1 detection runs whatever the zone's state, but a new arming still restarts the exit
  // delay and clears the counter above.
  return zone_armed || alarm_mode_ == 1;
}

void TNodRessAlarm::Cycle() {
  int32_t s = state_;
  // Cleared on each pass, because only a disarmed DetectionStep sets it; an inhibited or tampered
  // pass must not repeat the earlier value to the zone.
  disarmed_active_ = false;
  if (Zone() == nullptr) {
    s = kAlmConfigError;
  } else {
    const bool armed = Armed(s);
    // Armed has to run before this test, since a new arming replaces state 6 by the exit delay.
    // While state 6 holds, none of the three inputs is evaluated.
    if (s != kAlmInhibitedByMax) {
      if (inhibition_ != nullptr && inhibition_->Value()) {
        s = kAlmInhibited;
      } else if (TamperCheck(s)) {
        s = kAlmTamper;
      } else {
        DetectionStep(armed, s);
      }
    }
  }
  // The outputs also run without a zone, so that state 9 and the fault show.
  const bool out = s == kAlmAlarm || s == kAlmTamper;
  SetWitnessInput(out);
  StoreBoolean(kAlmPropAlarm, out, alarm_out_);
  SetZoneAlarm(Running() && disarmed_active_);
  StoreLong(kAlmPropAlarmID, s, state_);
  StoreBoolean(kAlmPropOutDelayOn, s == kAlmExit, out_delay_on_);
  StoreBoolean(kAlmPropInDelayOn, s == kAlmEntry, in_delay_on_);
  SetFault(s == kAlmConfigError);
}

bool TNodRessAlarm::TamperCheck(int32_t& s) {
  const bool t = auto_protect_ != nullptr && auto_protect_->Value();
  if (t != tamper_memo_) {
    tamper_memo_ = t;
    // Counts once when the input rises, not on each pass while it stays on.
    if (t) CountAlarm(kAlmTamper, s);
  }
  return t;
}

void TNodRessAlarm::DetectionStep(bool armed, int32_t& s) {
  // With invert_ set a false input counts as active, and so does a missing pin.
  const bool x = DetectionInput() != invert_;
  const int32_t now = UptimeSecs();
  if (!armed) {
    disarmed_active_ = x;
    s = x ? kAlmFault : kAlmRest;
    return;
  }
  if (x) {
    // Leaves s as it is, so the exit delay stays shown although the input is active.
    if (now < exit_deadline_) return;
    if (alarm_latched_) {
      s = kAlmAlarm;
      return;
    }
    // Zero means that no entry delay runs. With in_delay_ 0 the deadline equals now, so the test
    // below raises the alarm in this same pass.
    if (entry_deadline_ == 0) {
      entry_deadline_ = now + in_delay_;
      s = kAlmEntry;
    }
    if (now >= entry_deadline_) {
      entry_deadline_ = 0;
      // Holds the alarm without counting it again for as long as the input stays active; once it
      // falls, the next activation needs a new entry delay.
      alarm_latched_ = true;
      CountAlarm(kAlmAlarm, s);
    }
    return;
  }
  if (entry_deadline_ == 0) {
    alarm_latched_ = false;
    s = now < exit_deadline_ ? kAlmExit : kAlmSleep;
  } else if (now >= entry_deadline_) {
    // A started entry delay ends with an alarm even when the input fell.
    entry_deadline_ = 0;
    alarm_latched_ = false;
    // Example: the delay of 20 starts at 1000 and the input falls at 1005. The state stays at
    // entry delay until 1020, when the alarm is counted; without a latch it lasts one pass if the
    // input remains at rest.
    CountAlarm(kAlmAlarm, s);
  }
}

void TNodRessAlarm::CountAlarm(int32_t state, int32_t& s) {
  // A maximum of 0 sets no limit. With 3, the first three alarms are counted and raised, and the
  // fourth attempt gives state 6 and leaves the count at 3.
  if (alarm_max_ > 0 && alarm_count_ >= alarm_max_) {
    s = kAlmInhibitedByMax;
    return;
  }
  StoreLong(kAlmPropAlarmCount, alarm_count_ + 1, alarm_count_);
  s = state;
}

std::string TNodRessAlarm::ValueText() {
  // A state outside the table shows the text of state 0 rather than reading past the array.
  std::string text(GetLangText(kTextOutAlarmStates[state_ >= 0 && state_ < kAlmStateCount ? state_ : 0]));
  if (alarm_count_ > 0) {
    text += " (";
    text += IntToText(alarm_count_);
    text += "!)";
  }
  return text;
}
