/*
 * Turns a set of prioritised periods into a timeline of setpoint instructions and keeps the
 * outputs at the instruction in force. Reactions in Changed and the timed checks in Cycle lead to
 * Recompute, which builds the timeline, applies the current instruction and then works out the
 * anticipated setpoint, in that order. A forced setpoint takes the place of the timeline, either
 * until it is released or until the schedule next changes setpoint. Instruction times are local,
 * while the due times compared in Cycle are UTC, so values are converted between the two.
 * Setpoints are numbered from 1; 0 stands for none.
 */
#include "schedules/setpoints/setpoint_list.h"

#include <algorithm>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "schedules/setpoints/setpoint_period.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessSetPointsPlannedList, TNodRessScheduling)

namespace {

constexpr size_t kKindMax = 127;

// The starred placeholder shown when a setpoint number has no pin or no caption. SetPointCaption
// writes it into its output even when it returns false.
std::string Undefined() {
  return "*" + std::string(GetLangText(kSpTextUndefined)) + "*";
}

}  // namespace

// ---- properties ---------------------------------------------------------------------------

const TPropTable<TNodRessSetPointsPlannedList>& TNodRessSetPointsPlannedList::Props() {
  using P = TProps<TNodRessSetPointsPlannedList>;
  using T = TNodRessSetPointsPlannedList;
  // Rows with a member pointer tie a property straight to a field, and the numbers after it are
  // the bounds or, for Text, the maximum length. Declared rows have no field here; the nodes they
  // create hold the state.
  static constexpr P::Row kRows[] = {
      P::Short({kSplPropCountVal, kVShort, kPropFlagsStored, 0}, &T::count_val_, kSpMinPins,
               kSpMaxPins),
      P::Short({kSplPropCountPer, kVShort, kPropFlagsStored, 0}, &T::count_per_, 1, kSpMaxPeriods),
      P::Text({kSplPropKind, kVString, kPropFlagsStored, 0}, &T::kind_, kKindMax),
      P::Short({kSplPropDefault, kVShort, kPropFlagsStored, 0}, &T::default_, 0, kSpMaxPins),
      P::Bool({kSplPropFVPerm, kVBool, kPropFlagsStored, 0}, &T::fv_perm_),
      P::Short({kSplPropFV, kVShort, kPropFlagsStored, 0}, &T::fv_, 0, kSpMaxPins),
      P::Long({kSplPropColor, kVLong, kPropFlagsStored, 0}, &T::color_).WrittenBy(&T::SetColorRow),
      P::Long({kSplPropComputeDelayMax, kVLong, kPropFlagsStored, 0}, &T::compute_delay_max_,
              kSpComputeDelayMin, kSpComputeDelayMax),
      P::Short({kSplPropNbMaxPeriods, kVShort, kPropFlagsStored, 0}, &T::nb_max_periods_, 1,
               kSpMaxPeriods),
      P::Bool({kSplPropHasAnticipation, kVBool, kPropFlagsStored, 0}, &T::has_anticipation_),
      P::Bool({kSplPropHasToBeShown, kVBool, kPropFlagsStored, 0}, &T::has_to_be_shown_),
      P::Short({kSplPropAnticipationMode, kVShort, kPropFlagsStored, 0}, &T::anticipation_mode_, 0,
               kSpMaxPins),
      P::Declared({kSplPropPeriodEvt, &TNodPeriodEvt::StaticClass, kPropFlagsStored, 0}),
      P::Declared({kSplPropResetDefPeriod, &TNodPropProcedure::StaticClass, kPropFlagsStored, 0}),
      // The outputs, on pins the class declares itself; Index is also set.
      P::Double(PropByHand(kSplPropValue), &T::value_).ReadOnly(),
      P::String(PropByHand(kSplPropCaption), &T::caption_, 0).ReadOnly(),
      P::Long(PropByHand(kSplPropIndex), &T::index_)
          .WrittenBy([](T& self, int32_t, const TVODRecord& rec) {
            // Goes through SetOutIndex rather than writing the field, so a written index is
            // clamped and the outgoing setpoint is remembered as the previous one.
            self.SetOutIndex(ValueAsLong(rec));
            return true;
          }),
      P::Long(PropByHand(kSplPropAdvIndex), &T::adv_index_).ReadOnly(),
      P::String(PropByHand(kSplPropAdvCaption), &T::adv_caption_, 0).ReadOnly(),
      P::Double(PropByHand(kSplPropAdvValue), &T::adv_value_).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

// Accepts a colour as a number or as text. Text made up of digits alone is read as a number, so
// "255" gives 255, while "#aaaaaa", an empty text or "-5" goes to ColorFromText with -1.
bool TNodRessSetPointsPlannedList::SetColorRow(TNodRessSetPointsPlannedList& self, int32_t index,
                                               const TVODRecord& rec) {
  int32_t colour = ValueAsLong(rec);
  if (rec.ValueType == kVtString) {
    const std::string_view text = rec.Text();
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    colour = digits ? TextToIntLoose(text) : ColorFromText(text, -1);
  }
  self.StoreLong(index, colour, self.color_);
  return true;
}

void TNodRessSetPointsPlannedList::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessSetPointsPlannedList, kPicSetPointList, kSpTextLabel);
}

void TNodRessSetPointsPlannedList::Action(int action) {
  // The options and the activation text are set before the base class handles creation, so they
  // are already in place when it runs.
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kSplOptions));
    SetActivationTextId(kSpTextWitnessIndex);
  }
  TNodRessScheduling::Action(action);
  switch (action) {
    case kActCreate: {
      const TNodClass& integer = TNodPropIOOutVirtualInteger::StaticClass();
      const TNodClass& analog = TNodPropIOOutVirtualAnalog::StaticClass();
      const TNodClass& text = TNodPropIOOutVirtualString::StaticClass();
      NodDeclarePinNamed(this, kSplPropIndex, integer, "Index", false, true, 6);
      NodDeclarePinNamed(this, kSplPropValue, analog, "Value", true, true, 9);
      NodDeclarePinNamed(this, kSplPropCaption, text, "Caption", false, true, 12);
      NodDeclarePinNamed(this, kSplPropAdvIndex, integer, "AdvIndex", false, false, 15);
      NodDeclarePinNamed(this, kSplPropAdvCaption, text, "AdvCaption", true, false, 18);
      NodDeclarePinNamed(this, kSplPropAdvValue, analog, "AdvValue", false, false, 21);
      kind_ = std::string(GetLangText(kSpTextCurrentSetPoint)) + " : ^1";
      color_ = ColorFromText("#aaaaaa", -1);
      Props().Declare(*this, kSplPropCountVal, kSplPropNbMaxPeriods);
      // Creation makes the full set of setpoint pins and asks for the full set of periods, then
      // writes the small counts directly into the fields. kActStart trims the nodes to whatever
      // the counts hold by then, so swapping these steps with the assignments below would leave
      // the counts at their maximum.
      SetValueCount(kSpMaxPins);
      SetPeriodCount(kSpMaxPeriods);
      count_val_ = kSpMinPins;
      count_per_ = 1;
      nb_max_periods_ = kSpMaxPeriods;
      const TNodClass& in = TNodPropIOInInteger::StaticClass();
      NodDeclarePinNamed(this, kSplPropAdvTimeStart, in, "AdvTimeStart", true, false, 34);
      NodDeclarePinNamed(this, kSplPropAdvTimeStop, in, "AdvTimeStop", true, false, 36);
      Props().Declare(*this, kSplPropHasAnticipation, kSplPropAnticipationMode);
      period_evt_ = NodCast<TNodPeriodEvt>(Props().Declare(*this, kSplPropPeriodEvt));
      Props().Declare(*this, kSplPropResetDefPeriod);
      break;
    }
    case kActStart:
      // The counts are trimmed before Recompute because the build skips setpoints numbered above
      // count_val_ and reads its values from the pins that remain.
      EnableAdvancePins();
      SetValueCount(count_val_);
      SetPeriodCount(count_per_);
      // The periods drop their free setpoint slots before the first build.
      for (TNodPeriod* p : periods_) p->SetCount(p->CountIndex());
      if (period_evt_ != nullptr) period_evt_->SetCount(period_evt_->CountIndex());
      timeline_.Clear();
      Recompute();
      break;
    case kActStop:
      timeline_.Clear();
      parse_errors_.clear();
      break;
    default:
      break;
  }
}

TNodName TNodRessSetPointsPlannedList::PropertyName(int32_t index) const {
  switch (index) {
    case kSplPropValue:
      return TNodName("Value");
    case kSplPropCaption:
      return TNodName("Caption");
    case kSplPropIndex:
      return TNodName("Index");
    case kSplPropCountVal:
      return TNodName("CountVal");
    case kSplPropCountPer:
      return TNodName("CountPer");
    case kSplPropKind:
      return TNodName("Kind");
    case kSplPropDefault:
      return TNodName("Default");
    case kSplPropFVPerm:
      return TNodName("FVPerm");
    case kSplPropFV:
      return TNodName("FV");
    case kSplPropHasAnticipation:
      return TNodName("HasAnticipation");
    case kSplPropAnticipationMode:
      return TNodName("AnticipationMode");
    case kSplPropAdvTimeStart:
      return TNodName("AdvTimeStart");
    case kSplPropAdvTimeStop:
      return TNodName("AdvTimeStop");
    case kSplPropAdvIndex:
      return TNodName("AdvIndex");
    case kSplPropAdvCaption:
      return TNodName("AdvCaption");
    case kSplPropAdvValue:
      return TNodName("AdvValue");
    case kSplPropColor:
      return TNodName("Color");
    case kSplPropComputeDelayMax:
      return TNodName("ComputeDelayMax");
    case kSplPropNbMaxPeriods:
      return TNodName("NbMaxPeriods");
    case kSplPropPeriodEvt:
      return TNodName("PeriodEvt");
    case kSplPropHasToBeShown:
      return TNodName("HasToBeShown");
    case kSplPropResetDefPeriod:
      return TNodName("ResetDefPeriod");
    default:
      break;
  }
  // Pin and period names count from 1 while their indexes count from the first slot:
  // kSplPropFirstIn + 2 is "In3". SetValueCount and NewPeriod build the same names, and NewPeriod
  // looks up an existing child by that name, so the spellings must stay in step.
  if (index >= kSplPropFirstIn && index < kSplPropFirstIn + kSpMaxPins)
    return TNodName("In" + std::to_string(index - kSplPropFirstIn + 1));
  if (index >= kSplPropFirstPeriod && index < kSplPropFirstPeriod + kSpMaxPeriods)
    return TNodName("Period" + std::to_string(index - kSplPropFirstPeriod + 1));
  return TNodRessScheduling::PropertyName(index);
}

bool TNodRessSetPointsPlannedList::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such row and the base class is asked. A row that
  // answers false ends the call with false and does not fall through to the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessScheduling::GetProperty(index, rec);
}

bool TNodRessSetPointsPlannedList::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessScheduling::SetProperty(index, rec);
}

// ---- reactions ----------------------------------------------------------------------------

void TNodRessSetPointsPlannedList::Changed(TNod* node) {
  // A change without a node, or from the list itself, gets index -1, matches no case and goes to
  // the base class.
  const int32_t index = node != nullptr && node != this ? node->PropertyIndex() : -1;
  if (index >= kSplPropFirstIn && index < kSplPropFirstIn + kSpMaxPins) {
    // The output is refreshed directly because ApplyCurrentInstruction returns early while a
    // setpoint is forced without fv_perm_. The rebuild is needed as well, since each instruction
    // was given its value when the timeline was built and would go on carrying the old one.
    SetOutValue(SetPointValueOr0(index_));
    Recompute();
    return;
  }
  switch (index) {
    case kSplPropIndex:
      OnIndexChanged();
      return;
    case kSplPropDefault:
      OnDefaultChanged();
      return;
    case kSplPropFV:
      OnFVChanged();
      return;
    case kSplPropHasAnticipation:
      EnableAdvancePins();
      return;
    case kSplPropAnticipationMode:
      TNodRessScheduling::Changed(node);
      ComputeAnticipation();
      return;
    case kSplPropAdvTimeStart:
    case kSplPropAdvTimeStop:
      // The clamp comes first so that the anticipation is computed with lead times already in
      // range.
      ClampAdvPin(index);
      ComputeAnticipation();
      return;
    case kSplPropResetDefPeriod:
      if (TNodPeriod* p = DefaultPeriod()) {
        p->Reset();
        // The notice carries the index of Default because it is the Default case of this switch
        // that appends the default setpoint again and recomputes the timeline.
        NotifyChildChange(kSplPropDefault);
      }
      return;
    default:
      break;
  }
  TNodRessScheduling::Changed(node);
}

// periods_ and period_evt_ are plain pointers to child nodes, so a child that goes away must leave
// them here, or the next build would follow a dangling pointer. The child is compared by address
// and not dereferenced after the base call.
void TNodRessSetPointsPlannedList::ChildRemoved(TNod* child) {
  TNodRessScheduling::ChildRemoved(child);
  periods_.erase(std::remove(periods_.begin(), periods_.end(), child), periods_.end());
  if (child == period_evt_) period_evt_ = nullptr;
}

// Brings caption and value in line with a new index, journals it if journalling is on, and raises
// the witness input. Cycle lowers the witness once the timer has run out; another index change
// during the pulse restarts the timer. Index 0 has no pin, so it gives the undefined text and the
// value 0.
void TNodRessSetPointsPlannedList::OnIndexChanged() {
  if (index_ < 0) return;
  SetOutCaption(SetPointCaptionText(index_));
  SetOutValue(SetPointValueOr0(index_));
  if (JrnlMode() != 0) JournalEvent(1, JrnlMode(), StatusValueText(), 0, false);
  SetWitnessInput(true);
  witness_on_ = true;
  MsTimerStart(witness_timer_, kSpWitnessPulseMs);
}

void TNodRessSetPointsPlannedList::OnDefaultChanged() {
  if (TNodPeriod* p = DefaultPeriod()) {
    const std::string text(GetLangText(kSpTextDefaultSetPoint));
    p->AppendDefaultSetPoint(text, text, -1, default_, SetPointValueOr0(default_));
  }
  Recompute();
}

void TNodRessSetPointsPlannedList::OnFVChanged() {
  if (fv_ != 0) {
    // Remembers when the forcing began and which instruction it displaced, for ForcingEnds to
    // compare with later. The instruction is copied because a rebuild clears the timeline. With
    // nothing in force there is no reference, and the next instruction to start will end the
    // forcing.
    forced_at_ = LocalNow();
    const int in_force = timeline_.InForce(forced_at_);
    forced_ref_valid_ = in_force >= 0;
    if (forced_ref_valid_) forced_ref_ = timeline_.Items()[size_t(in_force)];
    SetOutIndex(fv_);
    if (has_anticipation_) SetAdvOutputs(fv_);
  } else {
    // Releasing the forcing goes back to the schedule at once instead of waiting for the next
    // Cycle. The anticipation follows because it falls back on index_, which the first call may
    // just have changed.
    ApplyCurrentInstruction();
    if (has_anticipation_) ComputeAnticipation();
  }
  if (JrnlMode() != 0) JournalEvent(1, JrnlMode(), StatusValueText(), 0, false);
}

void TNodRessSetPointsPlannedList::EnableAdvancePins() {
  // Walks the property indexes from AdvTimeStart to AdvValue, so these must stay consecutive; any
  // other property numbered between them would be switched along with the anticipation.
  for (int32_t n = kSplPropAdvTimeStart; n <= kSplPropAdvValue; ++n)
    NodEnablePin(this, n, has_anticipation_);
}

void TNodRessSetPointsPlannedList::ClampAdvPin(int32_t index) {
  TNod* pin = PropertyNode(index);
  if (pin == nullptr || pin == this) return;
  const int32_t v = pin->AsLong();
  const int32_t clamped = std::clamp<int32_t>(v, 0, kSpAdvMinutesMax);
  // Writes back only when the value was out of range: -5 becomes 0. Should the write bring the
  // change back here, the value is then in range and the second pass stops.
  if (clamped != v) pin->SetLong(clamped);
}

// The lead time in minutes, or 0 when the pin does not exist, which makes the anticipation
// coincide with the instruction's own time.
double TNodRessSetPointsPlannedList::AdvMinutes(int32_t index) const {
  TNod* pin = PropertyNode(index);
  return pin != nullptr && pin != this ? pin->AsDouble() : 0.0;
}

// ---- outputs ------------------------------------------------------------------------------

void TNodRessSetPointsPlannedList::SetOutIndex(int n) {
  n = std::clamp(n, 0, kSpMaxPins);
  if (n != index_) {
    previous_index_ = index_;
    // Read from the old setpoint's pin and not from value_, because ApplyCurrentInstruction has
    // already stored the new value by the time it calls this. It must also run before index_ is
    // overwritten below.
    previous_value_ = SetPointValueOr0(index_);
  }
  // The sprite shows the new setpoint the next time a page draws it: drawn
  // here, it would land in whatever answer is being written.
  StoreLong(kSplPropIndex, n, index_);
}

void TNodRessSetPointsPlannedList::SetOutValue(double v) {
  StoreDouble(kSplPropValue, v, value_);
}

void TNodRessSetPointsPlannedList::SetOutCaption(std::string_view text) {
  StoreString(kSplPropCaption, text, caption_, kSetPointTextMax);
}

// Sets the three anticipated outputs together. For a number without a pin, such as 0, the index is
// still stored, but value and caption keep what they held.
void TNodRessSetPointsPlannedList::SetAdvOutputs(int n) {
  StoreLong(kSplPropAdvIndex, std::clamp(n, 0, kSpMaxPins), adv_index_);
  double v = 0;
  if (SetPointValue(n, v)) StoreDouble(kSplPropAdvValue, v, adv_value_);
  std::string caption;
  if (SetPointCaption(n, caption))
    StoreString(kSplPropAdvCaption, caption, adv_caption_, kSetPointTextMax);
}

// ---- setpoints ----------------------------------------------------------------------------

TNodPropIOInAnalog* TNodRessSetPointsPlannedList::SetPointPin(int n) const {
  // Setpoint n sits at kSplPropFirstIn + n - 1, so 3 is the third pin. Checking against count_val_
  // makes 0, negative numbers and setpoints above the current count come back as null, which the
  // callers treat as undefined.
  if (n < 1 || n > count_val_ || n > kSpMaxPins) return nullptr;
  return NodCast<TNodPropIOInAnalog>(PropertyNode(kSplPropFirstIn + n - 1));
}

bool TNodRessSetPointsPlannedList::SetPointValue(int n, double& value) const {
  value = 0;
  TNodPropIOInAnalog* pin = SetPointPin(n);
  if (pin == nullptr) return false;
  value = pin->Value();
  return true;
}

// For callers that need a number whatever happens: SetPointValue zeroes its output before looking
// for the pin, so the ignored result still leaves a defined 0.
double TNodRessSetPointsPlannedList::SetPointValueOr0(int n) const {
  double v = 0;
  SetPointValue(n, v);
  return v;
}

bool TNodRessSetPointsPlannedList::SetPointCaption(int n, std::string& caption) const {
  TNodPropIOInAnalog* pin = SetPointPin(n);
  TNod* child = pin != nullptr ? pin->ChildByName("Caption") : nullptr;
  if (child == nullptr) {
    caption = Undefined();
    return false;
  }
  caption = child->AsText().substr(0, kSetPointTextMax);
  return true;
}

std::string TNodRessSetPointsPlannedList::SetPointCaptionText(int n) const {
  std::string caption;
  SetPointCaption(n, caption);
  return caption;
}

std::string TNodRessSetPointsPlannedList::SetPointColorText(int n) const {
  TNodPropIOInAnalog* pin = SetPointPin(n);
  TNod* child = pin != nullptr ? pin->ChildByName("Color") : nullptr;
  return child != nullptr ? child->AsText() : std::string();
}

// Creates the missing pins up to n and deletes those above it. Pins that already exist are left
// alone, so their values, colours and captions survive a change of count. Going from 4 to 2
// deletes In3 and In4; going back to 4 creates them afresh with default captions.
void TNodRessSetPointsPlannedList::SetValueCount(int n) {
  n = std::clamp(n, kSpMinPins, kSpMaxPins);
  StoreShort(kSplPropCountVal, int16_t(n), count_val_);
  // Children added to a list that is already running are asked to start with it; during creation
  // the flag is false.
  const bool start = State() == kNodRunning;
  for (int k = 1; k <= kSpMaxPins; ++k) {
    const int32_t index = kSplPropFirstIn + k - 1;
    TNod* pin = PropertyNodeOfClass(index, TNodPropIOInAnalog::StaticClass());
    if (k > n) {
      if (pin != nullptr) DeleteChild(pin);
      continue;
    }
    if (pin != nullptr) continue;
    pin = NodDeclarePinNamed(this, index, TNodPropIOInAnalog::StaticClass(),
                             "In" + std::to_string(k), false, true, int16_t(2 * k));
    if (pin == nullptr) continue;
    pin->AddChild(TNodVarStr31::StaticClass(), "Color", start);
    if (TNod* caption = pin->AddChild(TNodVarStr127::StaticClass(), "Caption", start))
      caption->SetText(std::string(GetLangText(kSpTextSetPointWord)) + " " + std::to_string(k));
  }
}

// ---- periods ------------------------------------------------------------------------------

TNodPeriod* TNodRessSetPointsPlannedList::DefaultPeriod() const {
  for (TNodPeriod* p : periods_)
    if (p->Type() == kPerTypeDefault) return p;
  return nullptr;
}

// Finds the lowest free number and returns an empty period with that number: with 1, 2 and 4 in
// use it gives 3. It reuses a child that already has the name before declaring a new one. The
// period is not in periods_ yet, and since numbers in use are read from there, the caller must
// pass it to ListPeriod before asking for another. Returns null when the list is full.
TNodPeriod* TNodRessSetPointsPlannedList::NewPeriod() {
  if (int(periods_.size()) >= MaxPeriods()) return nullptr;
  int n = 1;
  for (;; ++n) {
    const bool used = std::any_of(periods_.begin(), periods_.end(),
                                  [&](TNodPeriod* p) { return p->Number() == n; });
    if (!used) break;
  }
  if (n > kSpMaxPeriods) return nullptr;
  const std::string name = "Period" + std::to_string(n);
  auto* period = NodCast<TNodPeriod>(ChildByNameOfClass(name, TNodPeriod::StaticClass()));
  if (period == nullptr)
    period = NodCast<TNodPeriod>(DeclareProperty(kSplPropFirstPeriod + n - 1,
                                                 TNodPeriod::StaticClass(), kPropFlagsStored, 0));
  if (period == nullptr) return nullptr;
  period->SetType(kPerTypeEmpty);
  period->SetStatus(0);
  return period;
}

// Listing the same period twice adds it once, so it cannot be laid twice in a build. The stored
// count follows the real size of the list.
void TNodRessSetPointsPlannedList::ListPeriod(TNodPeriod* period) {
  if (std::find(periods_.begin(), periods_.end(), period) == periods_.end())
    periods_.push_back(period);
  StoreShort(kSplPropCountPer, int16_t(periods_.size()), count_per_);
}

void TNodRessSetPointsPlannedList::AddImportedPeriod(TNodPeriod* period) {
  if (period == nullptr) return;
  // A status other than 0 keeps the imported period from being freed when SetPeriodCount shrinks
  // the list.
  period->SetStatus(1);
  period->SetType(kPerTypeImported);
  ListPeriod(period);
}

void TNodRessSetPointsPlannedList::FreePeriod(TNodPeriod* period) {
  // The pointer leaves the list before the node is deleted, so nothing run by the deletion can
  // find it there; the count is stored last, from the shortened list.
  periods_.erase(std::remove(periods_.begin(), periods_.end(), period), periods_.end());
  DeleteChild(period);
  StoreShort(kSplPropCountPer, int16_t(periods_.size()), count_per_);
}

// Growing adds empty periods until n is reached or NewPeriod gives none. Shrinking frees just the
// periods with status 0, so the result can stay above n: asked for 1 with five periods of which
// two have status 0, three remain and 3 is stored as the count.
void TNodRessSetPointsPlannedList::SetPeriodCount(int n) {
  n = std::clamp(n, 1, kSpMaxPeriods);
  const int count = int(periods_.size());
  if (n == count) return;
  if (count < n) {
    while (int(periods_.size()) < n) {
      TNodPeriod* p = NewPeriod();
      if (p == nullptr) break;
      if (periods_.empty()) {
        // The first period of an empty list is the default period.
        p->SetStatus(1);
        p->SetType(kPerTypeDefault);
        p->SetDescription(GetLangText(kSpTextDefaultPeriod));
        p->SetDateStart(UTCNow());
        p->SetCreateDate(UTCNow());
        p->SetDateEnd(kNoEnd);
        p->SetPriority(0);
      }
      ListPeriod(p);
    }
  } else {
    // Collected first and freed afterwards, because FreePeriod erases from periods_ and would
    // invalidate the iterator of the loop above.
    std::vector<TNodPeriod*> unused;
    for (TNodPeriod* p : periods_)
      if (p->Status() == 0) unused.push_back(p);
    for (TNodPeriod* p : unused) FreePeriod(p);
  }
  StoreShort(kSplPropCountPer, int16_t(periods_.size()), count_per_);
}

// The list names its creator when a user's request makes it, not on every
// start: a start during some other request (another session's page, a
// restart) would name whoever happened to be served.
void TNodRessSetPointsPlannedList::HtmlMadeByRequest(THTMLBuffer& page) {
  // The page that made the list took the post; the stamp is a change of the
  // list all the same, asked of the same check.
  if (page.User == nullptr || !page_access::MayPostChange(page, *this)) return;
  StampCreator(page.User->NodId());
}

// Falls back on the child named "Period1" when no listed period has the default type, as that is
// the name the first period of an empty list receives.
void TNodRessSetPointsPlannedList::StampCreator(int32_t user_id) {
  TNodPeriod* p = DefaultPeriod();
  if (p == nullptr)
    p = NodCast<TNodPeriod>(ChildByNameOfClass("Period1", TNodPeriod::StaticClass()));
  if (p != nullptr) p->SetCreatorId(user_id);
}

// ---- the computation ----------------------------------------------------------------------

void TNodRessSetPointsPlannedList::Recompute() {
  BuildInstructions();
  ApplyCurrentInstruction();
  ComputeAnticipation();
}

// Rebuilds the timeline from nothing. Periods are laid from the lowest priority to the highest,
// and the event period comes after all of them. A period's end is compared in UTC, but starts and
// ends go onto the timeline in local time.
void TNodRessSetPointsPlannedList::BuildInstructions() {
  timeline_.Clear();
  std::vector<TNodPeriod*> sorted = periods_;
  // Periods of equal priority keep the list order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](TNodPeriod* a, TNodPeriod* b) { return a->Priority() < b->Priority(); });
  if (sorted.empty()) return;
  const int32_t utc = UTCNow();
  const int32_t now = LocalNow();
  const int32_t horizon = AddDays(now, kHorizonDays);
  next_recompute_ = utc + compute_delay_max_;
  // One setpoint laid on the timeline without its rule.
  auto lay = [&](const TNodPeriod& p, const TNodSetPoint& sp, int i) {
    const int32_t s = p.SetPointStart(sp.StartOffset());
    // The no-end mark is passed on as it is instead of being added to the start. A setpoint
    // starting at 08:00 for 3600 seconds ends at 09:00, so a build at 10:00 leaves it out, as it
    // does one that starts at or beyond the horizon.
    const int32_t e = sp.Duration() == kNoEnd ? kNoEnd : s + sp.Duration();
    if (e < now || s >= horizon || i <= 0) return;
    timeline_.Insert(s, e, uint8_t(i), SetPointValueOr0(i), now);
  };
  bool first = true;
  for (TNodPeriod* p : sorted) {
    const bool open = utc < p->DateEnd() || p->DateEnd() == 0;
    if (open && p->Count() > 0) {
      for (TNodSetPoint* sp : p->SortedByOffset(false)) {
        const int i = sp->Index();
        // Index 0 passes only in the first period, the one with the lowest priority. Numbers above
        // count_val_ are skipped because they have no pin to give a value.
        if (i < 0 || (i == 0 && !first) || i > count_val_) continue;
        // Only a setpoint with an offset of 0 or more is expanded by the recurrence rule; one with
        // a negative offset is laid once, even in a repeating period.
        if (p->Repeats() && sp->StartOffset() >= 0) {
          const TRecurrenceRule rule = p->Recurrence()->Rule();
          const int32_t end = p->DateEnd() == 0 ? 0 : UTCToLocal(p->DateEnd());
          TOccurrences occurrences(rule, p->SetPointStart(sp->StartOffset()), sp->Duration(), end,
                                   now);
          timeline_.Expand(occurrences, UTCToLocal(p->DateStart()), end, uint8_t(i),
                           SetPointValueOr0(i), now);
        } else {
          lay(*p, *sp, i);
        }
      }
    }
    first = false;
  }
  // Event setpoints are laid once each, with no recurrence and no check of the period's end date,
  // and index 0 is refused.
  if (period_evt_ != nullptr && period_evt_->Count() > 0) {
    for (TNodSetPoint* sp : period_evt_->SortedByOffset(false)) {
      const int i = sp->Index();
      if (i > 0 && i <= count_val_) lay(*period_evt_, *sp, i);
    }
  }
  timeline_.MergeNeighbours();
}

// Tells whether the schedule has moved on since the forcing began. Forced at 10:00 over setpoint
// 1, a rebuild at 10:05 makes 1 start at 10:05, but the index is the same and the forcing holds.
// When setpoint 2 starts at 12:00, the index differs and the forcing ends.
bool TNodRessSetPointsPlannedList::ForcingEnds(int in_force) const {
  if (in_force < 0) return false;
  const TInstruction& c = timeline_.Items()[size_t(in_force)];
  // A rebuild cuts the instruction in force to start now: only a change of
  // setpoint counts.
  if (c.Time <= forced_at_) return false;
  return !forced_ref_valid_ || c.Index != forced_ref_.Index;
}

void TNodRessSetPointsPlannedList::ApplyCurrentInstruction() {
  // With fv_perm_ off, a forced setpoint holds until FV goes back to 0. With it on, the check
  // below can end the forcing.
  if (fv_ != 0 && !fv_perm_) return;
  // A default delay that stands when the forcing continues or nothing is in force, so the question
  // is asked again soon. It is replaced below once the next change is known.
  next_apply_ = UTCNow() + kSpApplyEvery;
  const int32_t now = LocalNow();
  const int in_force = timeline_.InForce(now);
  if (fv_ > 0 && ForcingEnds(in_force)) {
    StoreBoolean(kSplPropFVPerm, false, fv_perm_);
    StoreShort(kSplPropFV, 0, fv_);
  }
  if (fv_ == 0 && in_force >= 0) {
    const std::vector<TInstruction>& items = timeline_.Items();
    const TInstruction c = items[size_t(in_force)];
    SetOutValue(c.Value);
    SetOutIndex(c.Index);
    SetOutCaption(SetPointCaptionText(c.Index));
    // The next useful moment is the start of the following instruction: with 1 in force from 08:00
    // and 2 from 18:00, nothing is due before 18:00. After the last instruction the due time is
    // kSpNever, and it takes a rebuild or another reaction to set a new one.
    next_apply_ = size_t(in_force) + 1 < items.size() ? LocalToUTC(items[size_t(in_force) + 1].Time)
                                                      : kSpNever;
  }
  if (timeline_.Empty()) next_apply_ = kSpNever;
}

// Looks for the instruction of the anticipated setpoint and shifts its start earlier by the start
// lead, and its end by the stop lead. With setpoint 2 at 08:00, setpoint 3 at 18:00 and leads of
// 30 and 15 minutes, the output is 2 from 07:30, 3 from 17:45, and from 18:00 it follows index_
// again.
void TNodRessSetPointsPlannedList::ComputeAnticipation() {
  if (!has_anticipation_) return;
  // From the previous due time, but never from one long past: a list that
  // has not anticipated for a while starts again from now.
  next_anticipation_ = std::max(next_anticipation_, UTCNow()) + kSpApplyEvery;
  const int32_t now = LocalNow();
  // The pins are in minutes and the instruction times in seconds.
  const double start = AdvMinutes(kSplPropAdvTimeStart) * 60;
  const double stop = AdvMinutes(kSplPropAdvTimeStop) * 60;
  const std::vector<TInstruction>& items = timeline_.Items();
  bool in_mode = false;
  int m = -1;
  int f = -1;
  int result = index_;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k > 0 && k % kSpLoopHookEvery == 0) LoopHook();
    const TInstruction& it = items[k];
    if (it.Index == anticipation_mode_) {
      if (it.Time - start <= now) {
        in_mode = true;
        m = int(k);
        f = -1;
        result = anticipation_mode_;
      }
    } else if (in_mode) {
      f = int(k);
      if (now < it.Time - stop) {
        // Still inside the anticipated setpoint, so the next change is when the stop lead begins,
        // at 17:45 in the example. Leaving the loop here keeps in_mode true and the result
        // unchanged.
        next_anticipation_ = LocalToUTC(it.Time) - int32_t(stop);
        break;
      }
      in_mode = false;
    }
  }
  if (!in_mode) {
    if (m < 0) {
      result = index_;
    } else if (f < 0) {
      result = items[size_t(m)].Index;
    } else {
      const TInstruction& next = items[size_t(f)];
      if (now < next.Time - stop || next.Time <= now) {
        result = index_;
      } else {
        // Within the stop lead the following setpoint is announced early, and the next look is due
        // when it really starts.
        result = next.Index;
        next_anticipation_ = LocalToUTC(next.Time);
      }
    }
  }
  SetAdvOutputs(result);
}

// While a setpoint is forced with fv_perm_ off, neither the schedule nor the anticipation is
// followed. Otherwise a due rebuild replaces the lighter apply, as Recompute includes it. The
// witness pulse is handled outside that condition so that it also ends during a forcing.
void TNodRessSetPointsPlannedList::Cycle() {
  if (fv_perm_ || fv_ == 0) {
    const int32_t utc = UTCNow();
    if (utc < next_recompute_) {
      if (utc >= next_apply_) ApplyCurrentInstruction();
    } else {
      Recompute();
    }
    // The clock is read again because a rebuild may have taken time. Recompute has already moved
    // the anticipation's due time forward, so it is not normally computed twice in one pass.
    if (has_anticipation_ && UTCNow() >= next_anticipation_) ComputeAnticipation();
  }
  if (witness_on_ && MsTimerDone(witness_timer_)) {
    witness_on_ = false;
    SetWitnessInput(false);
  }
}

// ---- texts and icons ----------------------------------------------------------------------

std::string TNodRessSetPointsPlannedList::SetPointText(int n, double value, bool with_value) const {
  std::string caption;
  if (!SetPointCaption(n, caption)) return Undefined();
  return with_value ? caption + " = " + FloatToTextTrim(value) : caption;
}

// Fills three arguments, the current, previous and next setpoints, and lets kind_ choose which
// appear. The current one reads like "Comfort = 21", followed by the forced mark and the
// anticipated setpoint in brackets when they apply.
std::string TNodRessSetPointsPlannedList::ValueText() {
  TCaretArgs args;
  ClearCaretArgs(args);
  std::string current;
  if (SetPointCaption(index_, current)) {
    caption_ = current;  // no change report
    current += " = " + FloatToTextTrim(value_);
  } else {
    current = Undefined();
  }
  if (fv_ != 0) current += " (" + std::string(GetLangText(kSpTextForcedManual)) + ")";
  if (has_anticipation_) {
    std::string adv;
    double v = 0;
    if (SetPointCaption(adv_index_, adv) && SetPointValue(adv_index_, v)) {
      adv += "=" + FloatToTextTrim(v);
    } else {
      adv = Undefined();
    }
    current += " [" + std::string(GetLangText(kSpTextAnticipated)) + ":" + adv + "]";
  }
  args[0] = current;
  // The previous value is the one kept when the index changed, while its caption is looked up now,
  // so a renamed setpoint shows its new name beside its old value.
  args[1] = SetPointText(previous_index_, previous_value_, true);
  const std::vector<TInstruction>& items = timeline_.Items();
  const int next = items.size() > 1 ? timeline_.NextAfter(LocalNow()) : -1;
  if (next >= 0) {
    const TInstruction& it = items[size_t(next)];
    args[2] = SetPointText(it.Index, it.Value, true);
  } else {
    args[2] = "*" + std::string(GetLangText(kSpTextNotComputed)) + "*";
  }
  return ExpandCaretText(kind_, args);
}

bool TNodRessSetPointsPlannedList::StateFlag(bool& out) {
  out = fv_ != 0;
  return true;
}

// The base fills the record first; picture, kind text and size are then overwritten, so the call
// must stay at the top.
void TNodRessSetPointsPlannedList::IconRecord(TRessIconRecord& out) {
  TNodRessScheduling::IconRecord(out);
  out.KindTextId = kSpTextPlanificationKind;
  out.Picture = has_anticipation_ ? kIconSetPointListAdvance : kIconSetPointList;
  out.Width = 30;
  out.Height = 39;
}

const TNodClass* TNodRessSetPointsPlannedList::SpriteClass() const {
  return &TNodSpriteSetPoint::StaticClass();
}

void TNodRessSetPointsPlannedList::UpdateSprite(THTMLBuffer& page) {
  if (auto* sprite = NodCast<TNodSpriteSetPoint>(SpriteChild()))
    SpriteShowSetPoint(page, *sprite, caption_, index_);
}

void TNodRessSetPointsPlannedList::SetAdvanceStart(int32_t minutes) {
  if (!has_anticipation_) return;
  TNod* pin = PropertyNode(kSplPropAdvTimeStart);
  // Written to the pin and not to a field, so the minutes can pass through the same clamping and
  // recomputation in Changed as a value from elsewhere.
  if (pin != nullptr && pin != this) pin->SetLong(minutes);
}

// Gives the setpoint number being anticipated, and AdvanceMode the one currently announced; both
// answer -1 when anticipation is off, which no setpoint number uses.
int TNodRessSetPointsPlannedList::AdvancePeriod() {
  return has_anticipation_ ? anticipation_mode_ : -1;
}

int TNodRessSetPointsPlannedList::AdvanceMode() {
  return has_anticipation_ ? adv_index_ : -1;
}

// ---- the import's errors and the instruction text ------------------------------------------

void TNodRessSetPointsPlannedList::AddParseError(uint8_t kind, std::string_view text,
                                                 int32_t id_item, int32_t id_origin) {
  parse_errors_.push_back(
      {kind, std::string(text.substr(0, kSetPointTextMax)), id_origin, id_item});
}

// One row per instruction with time, value and caption separated by tabs. Rows are parted by a
// carriage return with none after the last, and an empty timeline gives an empty text. Values come
// from the timeline, captions from the pins as they are now.
std::string TNodRessSetPointsPlannedList::InstructionsText() {
  std::string out;
  const std::vector<TInstruction>& items = timeline_.Items();
  for (size_t k = 0; k < items.size(); ++k) {
    if (k > 0 && k % kSpLoopHookEvery == 0) LoopHook();
    if (k > 0) out += '\r';
    out += FormatSecs(items[k].Time, 2) + "\t" + FloatToTextTrim(items[k].Value) + "\t" +
           SetPointCaptionText(items[k].Index);
  }
  return out;
}
