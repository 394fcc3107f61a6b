/*
 * Plays the action list against the station's local time and publishes the action in force. The
 * list property turns reads into exported text and writes into merges, and reports a change only
 * when its records were touched. The resource's Cycle asks that list for the current record once a
 * second, keeps its text and number in fields, and notifies the pins that show them. Caption and
 * Value are not stored apart: both are cut from the one text each time they are read.
 */
#include "logic/computed/planning_action.h"

#include "kernel/lib/clock.h"
#include "logic/computed/computed_ids.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_sprite.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodPropPlanningAction, TNodPropVirtualBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodRessPlanningAction, TNodRess)

// ---- the list property ---------------------------------------------------------

bool TNodPropPlanningAction::GetValue(TVODRecord& rec) {
  // The buffer is made on the first read and refilled on each later one. The record gets a pointer
  // to it, so the buffer must stay a member and not become a local.
  if (!text_) text_ = std::make_unique<TBuffer>();
  text_->SetStr(list_.ExportText());
  MakeValueBLOB(rec, text_.get());
  return true;
}

// Takes either a blob or any value that can be read as text; a blob record without a blob is
// refused.
bool TNodPropPlanningAction::SetValue(const TVODRecord& rec) {
  if (rec.ValueType == kVtBLOB) {
    if (rec.Blob == nullptr) return false;
    const TBuffer& b = *rec.Blob;
    return Merge({reinterpret_cast<const char*>(b.Data()), b.Count()}).Ok();
  }
  return Merge(ValueAsText(rec)).Ok();
}

TPlanningImport TNodPropPlanningAction::Merge(std::string_view text) {
  const TPlanningImport result = list_.Import(text);
  // Records that replace an existing moment count as stored too, so importing the same text again
  // still reports a change.
  if (result.Stored > 0) NotifyChange();
  return result;
}

void TNodPropPlanningAction::Clear() {
  // Clearing an empty list reports no change.
  if (list_.Count() == 0) return;
  list_.Clear();
  NotifyChange();
}

// ---- the resource ----------------------------------------------------------------

void TNodRessPlanningAction::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPlanningAction, kIconRessPlanning, kCmpTextPlanningLabel);
}

TNodName TNodRessPlanningAction::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {"Clear",   "ActionIndex", "ActionCount", "Caption",
                                           "Value",   "List",        "CaptAndValue"};
  // The names are found by offset from kPropClear, for example 38 - 35 = 3 gives "Caption", so the
  // array must keep the order of the enum without gaps.
  if (index >= kPropClear && index <= kPropCaptAndValue)
    return TNodName(kNames[index - kPropClear]);
  return TNodRess::PropertyName(index);
}

bool TNodRessPlanningAction::GetCaption(TNodRessPlanningAction& self, TVODRecord& rec) {
  MakeValueString(rec, PlanningCaption(self.text_));
  return true;
}

bool TNodRessPlanningAction::GetValueText(TNodRessPlanningAction& self, TVODRecord& rec) {
  MakeValueString(rec, PlanningValue(self.text_));
  return true;
}

const TNodClass* TNodRessPlanningAction::SpriteClass() const {
  return RessClass(TRessClassSlot::SpritePlanningAction);
}

void TNodRessPlanningAction::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() != nullptr)
    SpriteChild()->ShowPlanning(page, PlanningCaption(text_), PlanningValue(text_));
}

// Clear and List have no row here, so reads and writes of them go on to the base class. Caption
// and Value are computed from text_ at each read.
const TPropTable<TNodRessPlanningAction>& TNodRessPlanningAction::Props() {
  using P = TProps<TNodRessPlanningAction>;
  using T = TNodRessPlanningAction;
  static constexpr P::Row kRows[] = {
      P::Long(PropByHand(kPropActionIndex), &T::index_).ReadOnly(),
      P::Long(PropByHand(kPropActionCount), &T::count_).ReadOnly(),
      P::Computed(PropByHand(kPropCaption), &T::GetCaption),
      P::Computed(PropByHand(kPropValue), &T::GetValueText),
      P::Bool({kPropCaptAndValue, kVBool, kPropFlagsStored, 0},
              &T::capt_and_value_),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodRessPlanningAction::Action(int action) {
  if (action == kActCreate) {
    // Journal events as pulses only; no witness delays.
    SetOptions(uint16_t(Options() | kRessOptJrnlPulses | kRessOptNoWitnessDelays));
    SetActivationTextId(kCmpTextPlanningPulse);
  }
  TNodRess::Action(action);
  // The pins and the list are declared on creation only; any other action ends with the base
  // class.
  if (action != kActCreate) return;
  NodDeclarePinNamed(this, kPropClear, TNodPropIOInBoolean::StaticClass(), "Clear", false, true,
                     2);
  const TNodClass& number = TNodPropIOOutVirtualAnalog::StaticClass();
  NodDeclarePinNamed(this, kPropActionIndex, number, "ActionIndex", false, true, 6);
  NodDeclarePinNamed(this, kPropActionCount, number, "ActionCount", false, true, 8);
  const TNodClass& text = TNodPropIOOutVirtualString::StaticClass();
  NodDeclarePinNamed(this, kPropCaption, text, "Caption", true, true, 12);
  NodDeclarePinNamed(this, kPropValue, text, "Value", true, true, 14);
  list_ = NodCast<TNodPropPlanningAction>(
      DeclareProperty(kPropList, TNodPropPlanningAction::StaticClass(), kPropFlagsStored, 0));
  Props().Declare(*this, kPropCaptAndValue);
}

void TNodRessPlanningAction::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The pointer doesn't own the list, so it is dropped when the child goes. Cycle takes a null
  // list as an empty one.
  if (child == list_) list_ = nullptr;
}

bool TNodRessPlanningAction::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessPlanningAction::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessPlanningAction::Cycle() {
  if (Root() == nullptr) return;
  // The clock is refreshed before the time is read, so the comparison below works on the current
  // second.
  Root()->RefreshClock();
  const int32_t now = Root()->LocalTime();
  // Once a second: the witness input set by a change stays on for that
  // second (the pulse).
  if (now == last_second_) return;
  last_second_ = now;
  const int32_t count = list_ != nullptr ? int32_t(list_->List().Count()) : 0;
  // The new state is worked out in locals, so that it can be compared with the published one
  // before anything is stored or notified.
  int32_t index = index_;
  std::string text = text_;
  if (count > 0) {
    if (ChildBoolean(kPropClear)) {
      list_->Clear();
      index = 0;
      text.clear();
    } else {
      TPlanningRecord record;
      // The result is a position counted from 1, or 0 when no moment has come yet. With actions at
      // 08:00 and 12:00, 09:30 gives 1 and 12:00:00 gives 2.
      index = int32_t(list_->List().FindAt(uint32_t(now), &record));
      if (index > 0) text = record.Text;
    }
  } else {
    index = 0;
    text.clear();
  }
  if (text != text_) {
    // Stored before the notifications, because both pins are computed from text_ when read.
    text_ = text;
    NotifyChildChange(kPropCaption);
    NotifyChildChange(kPropValue);
  }
  // The pulse follows the number and not the text: two successive actions with the same text still
  // give one.
  bool pulse = false;
  if (index != index_) {
    pulse = true;
    StoreLong(kPropActionIndex, index, index_);
  }
  StoreLong(kPropActionCount, count, count_);
  // Written on each pass, also when false: that is what ends the pulse a second later.
  SetWitnessInput(pulse);
}

std::string TNodRessPlanningAction::ValueText() {
  return capt_and_value_ ? text_ : PlanningCaption(text_);
}

void TNodRessPlanningAction::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.KindTextId = kCmpTextPlanificationKind;
  out.Picture = kPictureRessPlanning;
}
