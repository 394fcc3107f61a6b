// TNodRess: the witness, the alarm state, the cyclic routine and the
// journal events.
#include "resources/witness.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "resources/ress_base.h"
#include "resources/ress_function_block.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_node.h"

// ---------------------------------------------------------------------------
// Tables and rules

uint32_t RessStateTextId(uint8_t state, bool walarm) {
  if (state >= kRessStateCount) return 0;
  // Without alarm handling only the states from kRessStateDisabled upward have a text; the alarm
  // states below it give 0.
  if (!walarm && state < kRessStateDisabled) return 0;
  return kTextRessStates[state];
}

uint32_t RessStatePictureId(uint8_t state, bool walarm) {
  if (state >= kRessStateCount) return kIconRessNeutral;
  if (!walarm && state < kRessStateDisabled) return kIconRessNeutral;
  return kIconRessStates[state];
}

uint8_t RessAlarmState(bool running, bool fault, bool walarm, bool witness, bool wack) {
  // The order is the priority: not running hides a fault, and a fault hides the alarm. With walarm
  // set, an appearance gives Active; if the condition goes before the acknowledgement the state is
  // InactiveNotAck, and acknowledging then gives Inactive.
  if (!running) return kRessStateDisabled;
  if (fault) return kRessStateFault;
  if (!walarm) return kRessStateInactive;
  if (witness) return wack ? kRessStateActiveAck : kRessStateActive;
  return wack ? kRessStateInactive : kRessStateInactiveNotAck;
}

uint8_t RessJournalKind(uint8_t kind, int8_t mode, bool pulses_only) {
  // Pulse-only resources record an appearance as a pulse and drop all other kinds except pulses,
  // whatever the mode.
  if (pulses_only) return kind == kJrnlPulse || kind == kJrnlAppear ? kJrnlPulse : kJrnlNone;
  if (mode == 1 || mode == 2) {
    if (kind == kJrnlAppear) return kJrnlPulse;
    if (kind == kJrnlDisappear) return kJrnlNone;
  }
  return kind;
}

bool RessJournalDiffuse(uint8_t kind, int8_t mode) {
  if (kind == kJrnlSystem) return false;
  // JournalEvent passes the kind already converted by RessJournalKind. Mode 4 diffuses all but
  // disappearances and system events; modes 2 and 5 diffuse whatever kind is left.
  if (mode == 4) return kind != kJrnlDisappear;
  return mode == 2 || mode == 5;
}

// ---------------------------------------------------------------------------
// Run state and alarm state

uint32_t TNodRess::StatePictureId() const { return RessStatePictureId(status_, walarm_); }
uint32_t TNodRess::StateTextId() const { return RessStateTextId(status_, walarm_); }

bool TNodRess::StoreStatus(uint8_t state) {
  if (state == status_) return false;
  status_ = state;
  NotifyChildChange(kRessPropStatusID);
  return true;
}

void TNodRess::UpdateRunState(bool forced) {
  // A negative equipment_ means that no equipment governs the resource, so the in-service flag is
  // then ignored.
  const bool candidate = value_ && (equipment_in_service_ || equipment_ < 0);
  const bool run = candidate && registered_;
  // Forcing repeats the scheduling and the RunStateChanged call even when the run state stays the
  // same.
  if (forced || run != running_) {
    running_ = run;
    SetScheduled(running_);
    RunStateChanged();
  }
  // Done on every call, since callers change fault_, wack_ or witness_ first and rely on this line
  // to bring the status up to date.
  StoreStatus(RessAlarmState(running_, fault_, walarm_, witness_, wack_));
}

void TNodRess::SetEquipmentInService(bool flag) {
  if (flag == equipment_in_service_) return;
  equipment_in_service_ = flag;
  UpdateRunState(false);
}

// Only notes the new condition and starts its delay; witness_ itself follows later, in
// WitnessStep. A time of 0 lets Transition use the current time.
void TNodRess::SetWitnessInputAt(bool condition, uint32_t time) {
  if (condition == raw_witness_) return;
  raw_witness_ = condition;
  SecTimerStart(witness_timer_, condition ? up_delay_ : down_delay_);
  witness_event_time_ = time;
}

void TNodRess::Acknowledge() {
  if (wack_) return;
  wack_ = true;
  NotifyChildChange(kRessPropWAck);
  UpdateRunState(false);
}

void TNodRess::SetFault(bool flag) {
  if (flag == fault_) return;
  fault_ = flag;
  NotifyChildChange(kRessPropFault);
  UpdateRunState(false);
}

void TNodRess::AddWitnessMode(int32_t value, uint32_t text_id, bool select) {
  // kRessWitnessModesNone marks an empty list and is not a count, so it must become 0 before it
  // serves as an index.
  uint8_t count = witness_modes_count_ == kRessWitnessModesNone ? 0 : witness_modes_count_;
  if (count >= witness_modes_.size()) return;
  witness_modes_[count] = TRessWitnessMode{value, text_id};
  witness_modes_count_ = uint8_t(count + 1);
  // wmode_ holds the position in the list, not the mode's value.
  if (select && wmode_ != int8_t(count)) {
    wmode_ = int8_t(count);
    NotifyChildChange(kRessPropWMode);
  }
}

void TNodRess::ClearWitnessModes() {
  witness_modes_count_ = kRessWitnessModesNone;
  witness_modes_.fill(TRessWitnessMode{});
  wmode_ = 0;
}

void TNodRess::SetZoneAlarm(bool flag) {
  if (flag == zone_alarm_) return;
  zone_alarm_ = flag;
  if (flag) zone_new_event_ = true;
}

// Reading clears the flag, so an event is reported once. Both a rising zone alarm and a witness
// appearance set it.
bool TNodRess::TakeZoneNewEvent() {
  const bool was = zone_new_event_;
  zone_new_event_ = false;
  return was;
}

// ---------------------------------------------------------------------------
// The cyclic routine

void TNodRess::RunCycle() {
  // Nothing in the first seconds, while the station settles; the resource
  // stays scheduled on every pass meanwhile.
  if (UptimeSecs() < kRessStartUptime) return;
  ScheduleIn(kRessCycleMs);
  // The function blocks compute before Cycle and WitnessStep, so a condition they change is seen
  // in the same pass.
  if (fnct_ != nullptr) {
    for (TNod* c = fnct_->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (auto* block = NodCast<TRessFunctionBlock>(c)) block->Compute();
    }
  }
  Cycle();
  if (!(options_ & (kRessOptOwnWitness | kRessOptNoWitness))) WitnessStep();
  RefreshPTCIfDue();
}

void TNodRess::WitnessStep() {
  // While input and witness agree, each pass restarts the timer with the delay of the opposite
  // change. With an up_delay_ of 5, a condition that drops after 3 seconds never reaches
  // Transition.
  if (witness_ == raw_witness_) {
    // A change must last for the whole delay.
    SecTimerStart(witness_timer_, witness_ ? down_delay_ : up_delay_);
    // The anti-chatter hold is counted from the last moment the condition
    // was on, also while the witness already shows it.
    if (chatter_lock_ && raw_witness_) SecTimerStart(chatter_timer_, interf_delay_);
    return;
  }
  if (!SecTimerDone(witness_timer_)) return;
  // The change stays pending while the zone is out of service. Its delay has already run out, so
  // it goes through once the zone is back, provided the condition still differs.
  if (whzone_ && !ZoneInService()) return;
  // The lock holds a repeating witness on. With interf_delay_ 60 and no other delays, an
  // appearance at second 100 sets the deadline to 160. A second one at 130 comes before it and
  // locks; if the condition then goes at 140, the witness falls only at about 200.
  if (interf_delay_ > 0) {
    if (chatter_lock_) {
      if (raw_witness_) SecTimerStart(chatter_timer_, interf_delay_);
      if (!SecTimerDone(chatter_timer_)) return;
      chatter_lock_ = false;
    } else if (raw_witness_) {
      // The old deadline must be tested before the next line restarts the timer, or every
      // appearance would look like a repeat.
      if (!SecTimerDone(chatter_timer_)) chatter_lock_ = true;
      SecTimerStart(chatter_timer_, interf_delay_);
    }
  }
  Transition();
}

void TNodRess::Transition() {
  witness_ = raw_witness_;
  const uint32_t when = witness_event_time_ != 0 ? witness_event_time_ : uint32_t(UTCNow());
  uint32_t& last = witness_ ? last_appearance_ : last_disappearance_;
  // The maximum keeps the stored date from moving back when an input arrives with an older time.
  last = std::max(last, when);
  witness_event_time_ = 0;
  if (witness_) {
    zone_new_event_ = true;
    if (walarm_) {
      // A new appearance cancels the earlier acknowledgement, so the alarm has to be acknowledged
      // again.
      if (wack_) {
        wack_ = false;
        NotifyChildChange(kRessPropWAck);
      }
    } else {
      wack_ = true;
    }
  }
  NotifyChildChange(kRessPropWitness);
  // Needs witness_ and wack_ in their final state, and must precede the journal call, which tests
  // running_.
  UpdateRunState(false);
  if (!(options_ & kRessOptWitnessNoJrnl)) {
    JournalEvent(witness_ ? kJrnlAppear : kJrnlDisappear, jrnl_, StatusValueText(), 0, false);
  }
}

// ---------------------------------------------------------------------------
// Journal events

std::string TNodRess::StatusValueText() {
  std::string text = ValueText();
  if (fault_ && !(options_ & kRessOptNoFaultMarks)) {
    text.insert(0, kRessFaultMark);
    text.append(kRessFaultMark);
  }
  return text;
}

void TNodRess::FillEvent(JrnlEvent& ev, uint8_t kind, std::string_view text, uint32_t time,
                         bool diffuse) {
  JrnlEventClear(ev);
  if (time == 0 && Root() != nullptr) time = uint32_t(Root()->LocalTime());
  ev.OriginDate = time;
  ev.SourceLegend = GetCaption();
  ev.EventType = kind;
  TAttribSet groups;
  GetGroupSet(groups);
  AttribSetToBytes(groups, ev.Groups.data());
  const TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
  // An index outside the equipment folder is stored as -1: with 3 members, 2 is kept and 3 is not.
  ev.Equipment = equipment != nullptr && equipment_ >= 0 && equipment->MemberCount() > equipment_
                     ? equipment_
                     : int16_t(-1);
  ev.ZonePath = ZoneName();
  ev.ClassMember = class_;
  if (text.empty()) {
    ev.StatusText = StatusValueText();
  } else {
    ev.StatusText = text;
  }
  ev.Diffuse = diffuse ? 1 : 0;
  const char active = ActiveChar();
  ev.StateLetters = std::string_view(&active, 1);
}

bool TNodRess::StoreEvent(JrnlEvent& ev) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl == nullptr) return false;
  // The date is taken before AddEvent receives the record. If it was 0, PTCNoteEvent gets the date
  // found in the record afterwards.
  const uint32_t when = ev.OriginDate;
  if (jrnl->AddEvent(this, ev) == 0) return false;
  PTCNoteEvent(when != 0 ? when : ev.OriginDate);
  return true;
}

bool TNodRess::JournalEvent(uint8_t kind, int8_t mode, std::string_view text, uint32_t time,
                            bool forced) {
  // forced overrides mode 0 only; the other conditions still refuse the event.
  if ((options_ & kRessOptNoJrnl) || !running_ || TNodJrnl::Instance() == nullptr ||
      kind == kJrnlNone || State() != kNodRunning || (mode == 0 && !forced)) {
    return false;
  }
  // With jrnl_zone_ 1 events are kept only while the zone is in service, with 2 only while it is
  // not; other values ignore the zone.
  if (jrnl_zone_ == 1 && !ZoneInService()) return false;
  if (jrnl_zone_ == 2 && ZoneInService()) return false;
  kind = RessJournalKind(kind, mode, (options_ & kRessOptJrnlPulses) != 0);
  // Tested again because the conversion can drop the event, as with a disappearance in mode 1.
  if (kind == kJrnlNone) return false;
  JrnlEvent ev;
  FillEvent(ev, kind, text, time, RessJournalDiffuse(kind, mode));
  return StoreEvent(ev);
}

// Unlike JournalEvent, this ignores the journal options, the run state, the mode and the zone. The
// caller's copy is filled only after the event has been stored.
bool TNodRess::NewJournalEntry(uint8_t kind, std::string_view text, bool diffuse, JrnlEvent* out) {
  if (TNodJrnl::Instance() == nullptr || kind == kJrnlNone || State() != kNodRunning) {
    return false;
  }
  JrnlEvent ev;
  FillEvent(ev, kind, text, uint32_t(LocalNow()), diffuse && kind != kJrnlSystem);
  if (!StoreEvent(ev)) return false;
  if (out != nullptr) *out = ev;
  return true;
}

// Skips the same checks as NewJournalEntry, is never diffused and carries the two codes in ValueA
// and ValueB.
bool TNodRess::JournalEventCoded(uint8_t kind, std::string_view text, int32_t code1,
                                 int32_t code2) {
  if (TNodJrnl::Instance() == nullptr || kind == kJrnlNone || State() != kNodRunning) {
    return false;
  }
  JrnlEvent ev;
  FillEvent(ev, kind, text, uint32_t(LocalNow()), false);
  ev.ValueA = code1;
  ev.ValueB = code2;
  return StoreEvent(ev);
}
