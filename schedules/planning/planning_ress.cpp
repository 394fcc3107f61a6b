/*
 * Puts a planning behind a resource: its period, caption, value and anticipation become pins,
 * journal entries, sprites and short texts. The base class creates the planning as a pin, of the
 * class each kind names through PlanningClass, and keeps a pointer to it for as long as it is
 * there. A change of the planning arrives in Changed, which announces the outputs and sets the
 * witness, while Cycle looks for edits of the programme to journal. The outputs hold no copy: they
 * are computed from the planning when read. The kinds at the end differ in their planning class
 * and a few overrides.
 */
#include "schedules/planning/planning_ress.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_plages.h"
#include "resources/ress_point_exchange.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

using namespace virtual_prop_classes;

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessScheduling, TNodRess)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessPlanning, TNodRessScheduling)
BRIXY_NOD_CLASS_DEFINE(TNodRessPlanningQ, TNodRessPlanning)
BRIXY_NOD_CLASS_DEFINE(TNodRessPlanningH, TNodRessPlanning)
BRIXY_NOD_CLASS_DEFINE(TNodRessPlanningA, TNodRessPlanning)
BRIXY_NOD_CLASS_DEFINE(TNodRessPlanningPA, TNodRessPlanning)

namespace {

// Added to the options at creation; the time-range kind takes the group commands out again.
constexpr uint16_t kPlanningOptions = 0xC0 | kRessOptGroupCommands;

}  // namespace

// ---- the base ---------------------------------------------------------------------------

const TPropTable<TNodRessPlanning>& TNodRessPlanning::Props() {
  using P = TProps<TNodRessPlanning>;
  using T = TNodRessPlanning;
  // The one-shot flags and the change mark are plain stored members. The witness flag needs a
  // setter of its own because an option bit depends on it, and the five pin outputs are computed
  // on reading.
  static constexpr P::Row kRows[] = {
      P::Bool({kPlrPropOneShotMode, kVBool, kPropFlagsStored, 0}, &T::one_shot_mode_),
      P::Bool({kPlrPropOneShotMA, kVBool, kPropFlagsStored, 0}, &T::one_shot_ma_),
      P::Bool({kPlrPropOneShotUserChg, kVBool, kPropFlagsStored, 0}, &T::one_shot_user_),
      P::Computed({kPlrPropOneShotWitness, kVBool, kPropFlagsStored, 0},
                  [](T& self, TVODRecord& rec) {
                    MakeValueBoolean(rec, self.one_shot_witness_);
                    return true;
                  },
                  &T::SetWitnessRow),
      P::Bool({kPlrPropValueChanged, kVBool, kPropFlagsStored, 0}, &T::value_changed_),
      // The outputs of the pins declared by the class: the current and the
      // advanced period of the planning, while it is there.
      P::Computed(PropByHand(kPlrPropCaption),
                  [](T& self, TVODRecord& rec) {
                    // Without a planning the answer comes from the base class. It has to go
                    // through Inherited, since GetProperty would find this same row again and
                    // never end.
                    if (self.planning_ == nullptr) return self.Inherited(kPlrPropCaption, rec);
                    MakeValueString(rec, self.planning_->PeriodCaption(self.planning_->Value()));
                    return true;
                  }),
      P::Computed(PropByHand(kPlrPropValue),
                  [](T& self, TVODRecord& rec) {
                    if (self.planning_ == nullptr) return self.Inherited(kPlrPropValue, rec);
                    MakeValueString(rec, self.planning_->PeriodValue(self.planning_->Value()));
                    return true;
                  }),
      P::Computed(PropByHand(kPlrPropAdvIndex),
                  [](T& self, TVODRecord& rec) {
                    // The advanced mode is a period number counted like the value, so the caption
                    // and value rows below pass it to the same two functions.
                    if (self.planning_ == nullptr) return self.Inherited(kPlrPropAdvIndex, rec);
                    MakeValueLong(rec, self.planning_->AdvMode());
                    return true;
                  }),
      P::Computed(PropByHand(kPlrPropAdvCaption),
                  [](T& self, TVODRecord& rec) {
                    if (self.planning_ == nullptr) return self.Inherited(kPlrPropAdvCaption, rec);
                    MakeValueString(rec, self.planning_->PeriodCaption(self.planning_->AdvMode()));
                    return true;
                  }),
      P::Computed(PropByHand(kPlrPropAdvValue),
                  [](T& self, TVODRecord& rec) {
                    if (self.planning_ == nullptr) return self.Inherited(kPlrPropAdvValue, rec);
                    MakeValueString(rec, self.planning_->PeriodValue(self.planning_->AdvMode()));
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodRessPlanning::SetWitnessRow(TNodRessPlanning& self, int32_t index,
                                     const TVODRecord& rec) {
  // Stores the flag first; the option bit is then set from the stored flag, not from the record.
  self.PutBoolean(index, rec, self.one_shot_witness_);
  const uint16_t o = self.Options();
  // The bit means the opposite of the flag: witness journalling on clears kRessOptWitnessNoJrnl,
  // off sets it. The casts bring the result back to 16 bits after integer promotion.
  self.SetOptions(self.one_shot_witness_ ? uint16_t(o & ~kRessOptWitnessNoJrnl)
                                         : uint16_t(o | kRessOptWitnessNoJrnl));
  return true;
}

// At creation the options and the activation text are set before the base class acts, and the pins
// are declared after it.
void TNodRessPlanning::Action(int action) {
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kPlanningOptions));
    SetActivationTextId(kPlnTextWitnessIndex);
  }
  TNodRess::Action(action);
  if (action == kActCreate) {
    const TNodClass& in = TNodPropIOInInteger::StaticClass();
    NodDeclarePinNamed(this, kPlrPropAdvTimeStart, in, "AdvTimeStart", true, false, 6);
    NodDeclarePinNamed(this, kPlrPropAdvTimeStop, in, "AdvTimeStop", true, false, 9);
    // The planning is itself the "Index" pin. PlanningClass is virtual, so this has to run from an
    // action and not from the constructor, where the kind's override would not be reached.
    planning_ = NodCast<TNodPlanning>(
        NodDeclarePinNamed(this, kPlrPropIndex, PlanningClass(), "Index", true, true, 6));
    const TNodClass& text = TNodPropIOOutVirtualString::StaticClass();
    NodDeclarePinNamed(this, kPlrPropCaption, text, "Caption", false, true, 9);
    NodDeclarePinNamed(this, kPlrPropValue, text, "Value", false, true, 12);
    NodDeclarePinNamed(this, kPlrPropAdvIndex, TNodPropIOOutVirtualInteger::StaticClass(),
                       "AdvIndex", true, false, 15);
    NodDeclarePinNamed(this, kPlrPropAdvCaption, text, "AdvCaption", true, false, 18);
    NodDeclarePinNamed(this, kPlrPropAdvValue, text, "AdvValue", true, false, 21);
    Props().Declare(*this);
    return;
  }
  // At start the anticipation pins are switched to match the planning's own setting.
  if (action == kActStart && planning_ != nullptr) {
    planning_->SetPublic(true);
    EnableAdvancePins(planning_->Advance());
  }
}

// The pointer does not own the planning; clearing it here keeps the other methods from using a
// removed node.
void TNodRessPlanning::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  if (child == planning_) planning_ = nullptr;
}

TNodName TNodRessPlanning::PropertyName(int32_t index) const {
  // Indexed by the distance from kPlrPropOneShotMode, so the names must follow the order of the
  // property numbers, without gaps.
  static constexpr const char* kNames[] = {"OneShotMode", "OneShotMA", "OneShotUserChg",
                                           "OneShotWitness", "ValueChanged"};
  if (index >= kPlrPropOneShotMode && index <= kPlrPropValueChanged)
    return TNodName(kNames[index - kPlrPropOneShotMode]);
  return TNodRessScheduling::PropertyName(index);
}

// The table is asked first, so its rows take precedence over what the base class holds for the pin
// outputs.
bool TNodRessPlanning::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessScheduling::GetProperty(index, rec);
}

// Reads past this class's table; the computed rows use it when there is no planning.
bool TNodRessPlanning::Inherited(int32_t index, TVODRecord& rec) {
  return TNodRessScheduling::GetProperty(index, rec);
}

bool TNodRessPlanning::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessScheduling::SetProperty(index, rec);
}

// Handles two sources: the planning, whose change is announced on the outputs, and the two
// anticipation pins, whose values go into the planning. Everything else is left to the base class.
void TNodRessPlanning::Changed(TNod* node) {
  if (planning_ != nullptr && node == planning_) {
    NotifyChildChange(kPlrPropValue);
    NotifyChildChange(kPlrPropCaption);
    // The period change is journalled only when this flag is set, with the text of the new period.
    if (one_shot_mode_)
      JournalEvent(1, -1,
                   std::string(GetLangText(kPlnTextPeriodChange)) + ": " +
                       planning_->PeriodText(planning_->Value()),
                   0, false);
    // The witness is on whenever some period is in force; value 0 turns it off.
    SetWitnessInput(planning_->Value() != 0);
    return;
  }
  // -1 stands for no node, so a null falls through to the base class.
  const int32_t index = node != nullptr ? node->PropertyIndex() : -1;
  if ((index == kPlrPropAdvTimeStart || index == kPlrPropAdvTimeStop) && planning_ != nullptr) {
    auto* pin = NodCast<TNodPropIOInInteger>(node);
    // Only a linked pin overrides the planning's own time; an unlinked one is treated like any
    // other node.
    if (pin != nullptr && pin->IsLinked()) {
      if (index == kPlrPropAdvTimeStart) {
        planning_->SetAdvTimeStart(pin->Value());
      } else {
        planning_->SetAdvTimeStop(pin->Value());
      }
      return;
    }
  }
  TNodRessScheduling::Changed(node);
}

// The two inputs and three outputs of the anticipation are switched together, so none is left
// enabled alone.
void TNodRessPlanning::EnableAdvancePins(bool on) {
  for (int32_t n : {kPlrPropAdvTimeStart, kPlrPropAdvTimeStop, kPlrPropAdvIndex,
                    kPlrPropAdvCaption, kPlrPropAdvValue})
    NodEnablePin(this, n, on);
}

// All three outputs derive from the advanced mode, so they are announced together.
void TNodRessPlanning::AdvanceModeChanged() {
  NotifyChildChange(kPlrPropAdvIndex);
  NotifyChildChange(kPlrPropAdvCaption);
  NotifyChildChange(kPlrPropAdvValue);
}

// Sets the witness again on each cycle, besides the changes announced by the planning, and picks
// up edits that were only marked when they were made.
void TNodRessPlanning::Cycle() {
  if (planning_ == nullptr) return;
  SetWitnessInput(planning_->Value() != 0);
  if (planning_->Modified()) JournalEdit();
}

// Who changed the programme: the user its editor noted with the change (a
// page's post, a terminal's step), else an outside source.
void TNodRessPlanning::JournalEdit() {
  if (one_shot_user_) {
    std::string text(GetLangText(kPlnTextModifiedBy));
    TNod* user = nullptr;
    // Id 0 means that no user was noted, as when a page without a user posts. An id that no longer
    // finds a node is also reported as an external source.
    if (planning_->ModifierId() != 0 && Root() != nullptr)
      user = Root()->FindByID(planning_->ModifierId());
    if (user != nullptr) {
      text += ": " + user->GetCaption();
    } else {
      text += " " + std::string(GetLangText(kPlnTextExternalSource));
    }
    JournalEvent(1, -1, text, 0, false);
  }
  // Done even when the journal entry is switched off; otherwise the mark would stay and each cycle
  // would come back here.
  planning_->ClearModified();
}

// Gives the period, then in brackets the forcing with its automatic return, then the anticipated
// period; each bracket appears only when it applies.
std::string TNodRessPlanning::ValueText() {
  if (planning_ == nullptr) return TNodRessScheduling::ValueText();
  std::string text = std::string(GetLangText(kPlnTextPeriod)) + ": " +
                     planning_->PeriodText(planning_->Value());
  // The time-range kind sets forcing_shown_ to false, which leaves this part out.
  if (forcing_shown_ && planning_->Forced()) {
    text += " (" + std::string(GetLangText(kPlnTextManual));
    if (planning_->ReturnAuto()) text += ", " + std::string(GetLangText(kPlnTextReturnAutoShort));
    text += ")";
  }
  if (planning_->Advance())
    text += " (" + std::string(GetLangText(kPlnTextAnticipated)) + ": " +
            planning_->PeriodText(planning_->AdvMode()) + ")";
  return text;
}

// UpdateSprite casts the sprite child to this same class, so the two must be changed together.
const TNodClass* TNodRessPlanning::SpriteClass() const {
  return &TNodSpritePlanning::StaticClass();
}

void TNodRessPlanning::UpdateSprite(THTMLBuffer& page) {
  auto* sprite = NodCast<TNodSpritePlanning>(SpriteChild());
  if (sprite == nullptr || planning_ == nullptr) return;
  const int period = planning_->Value();
  // A forced planning passes its manual period, any other the value reserved for automatic
  // running.
  const uint8_t forcing =
      planning_->Forced() ? static_cast<uint8_t>(planning_->Manual()) : kSpritePlanningAuto;
  SpriteShowPlanning(page, *sprite, planning_->PeriodCaption(period),
                     planning_->PeriodValue(period), period, forcing, planning_);
}

char TNodRessPlanning::ActiveChar() { return Enabled() ? 'P' : '.'; }

// Builds exactly 16 characters: 13 of caption, a colon and 2 of value. "Comfort" with value 2
// gives "Comfort", six spaces, ":" and " 2".
std::string TNodRessPlanning::ValueText16() {
  std::string caption =
      StrRemoveAccents(planning_ != nullptr ? planning_->PeriodCaption(planning_->Value()) : "");
  // Pads a short caption and cuts a long one. Accents are removed beforehand, so the cut works on
  // the plain text.
  caption.resize(13, ' ');
  std::string value = IntToText(planning_ != nullptr ? planning_->Value() : 0);
  if (value.size() < 2) value.insert(0, 2 - value.size(), ' ');
  return caption + ":" + value.substr(0, 2);
}

// The state is whether the planning is forced. The return value is true even without a planning,
// and the state is then false.
bool TNodRessPlanning::StateFlag(bool& out) {
  out = planning_ != nullptr && planning_->Forced();
  return true;
}

void TNodRessPlanning::IconRecord(TRessIconRecord& out) {
  TNodRessScheduling::IconRecord(out);
  out.KindTextId = kPlnTextPlanificationKind;
  out.Picture = kPicturePlanningRess;
  const bool advance = planning_ != nullptr && planning_->Advance();
  // The icon area is larger with anticipation: 27 by 23 instead of 20 by 20.
  out.Width = advance ? 27 : 20;
  out.Height = advance ? 23 : 20;
}

void TNodRessPlanning::DefaultPageSize(int& width, int& height) {
  TNodRessScheduling::DefaultPageSize(width, height);
  // Replaces the width alone and keeps the base class's height.
  width = 835;
}

void TNodRessPlanning::SetAdvanceStart(int32_t minutes) {
  if (planning_ != nullptr) planning_->SetAdvTimeStart(minutes);
}

// -1 tells a missing planning apart from 0, which is a valid period index here and a valid mode
// below.
int TNodRessPlanning::AdvancePeriod() { return planning_ != nullptr ? planning_->AdvPeriod() : -1; }
int TNodRessPlanning::AdvanceMode() { return planning_ != nullptr ? planning_->AdvMode() : -1; }

// ---- the kinds --------------------------------------------------------------------------

void TNodRessPlanningQ::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPlanningQ, kIconPlanningRess, kPlnTextDailyLabel);
}
const TNodClass& TNodRessPlanningQ::PlanningClass() const { return TNodPlanningDay::StaticClass(); }

// The daily kind accepts one point class more than the base and reports it as commandable.
bool TNodRessPlanningQ::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCPlanningQ) {
    commandable = true;
    return true;
  }
  return TNodRessPlanning::AcceptsPTClass(class_id, commandable);
}

void TNodRessPlanningQ::CreatePTC() {
  TRessPointExchange* ptc = PTChild();
  if (ptc == nullptr || Planning() == nullptr) return;
  // Each period's text followed by "|".
  std::string names;
  // Two periods A and B give "A|B|"; the separator also follows the last name.
  for (int n = 0; n < Planning()->PeriodCount(); ++n) names += Planning()->GetPeriodText(n) + "|";
  ptc->DescribePlanning(names);
}

// Exchanges the daily profile and the current period with the point, then applies what it
// commands. The same interval is returned whether or not there was anything to exchange.
int32_t TNodRessPlanningQ::PTCKind() {
  TRessPointExchange* ptc = PTChild();
  auto* day = NodCast<TNodPlanningDay>(Planning());
  TNodPropPlanningDay* profile = day != nullptr ? day->Profile() : nullptr;
  if (ptc == nullptr || profile == nullptr) return kRessPTCRefreshSecs;
  CreatePTC();  // the periods' texts as they are now
  std::string day_text;
  // 254 is neither 255 nor below 15, so an exchange that leaves it untouched commands no period.
  uint8_t period = 254;
  if (ptc->ExchangePlanning(CommandKind(), Planning()->Value(), DayProfileToHex(profile->Profile()),
                            day_text, period)) {
    // An empty text means that no new profile was sent, and the present one is kept.
    if (!day_text.empty()) {
      // Starts from a zeroed profile, not from the current one.
      TDayProfile commanded{};
      DayProfileFromText(day_text, commanded);
      profile->SetProfile(commanded);
    }
    // 0 to 14 and 255 are passed on as the manual setting; everything between is ignored.
    if (period == 255 || period < 15) Planning()->SetManual(period);
  }
  return kRessPTCRefreshSecs;
}

void TNodRessPlanningH::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPlanningH, kIconPlanningRess, kPlnTextWeeklyLabel);
}
const TNodClass& TNodRessPlanningH::PlanningClass() const {
  return TNodPlanningWeek::StaticClass();
}

void TNodRessPlanningA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPlanningA, kIconPlanningRess, kPlnTextYearlyLabel);
}
const TNodClass& TNodRessPlanningA::PlanningClass() const {
  return TNodPlanningYear::StaticClass();
}

void TNodRessPlanningA::Action(int action) {
  TNodRessPlanning::Action(action);
  // This Props is the table of this class, which hides the base's. The base declared its own rows
  // during the call above.
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodRessPlanningA>& TNodRessPlanningA::Props() {
  using P = TProps<TNodRessPlanningA>;
  using T = TNodRessPlanningA;
  static constexpr P::Row kRows[] = {
      P::Short({kPlrPropYearModified, kVShort, kPropFlagsStored, 0}, &T::year_modified_)
          .AnswersChange(),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodRessPlanningA::PropertyName(int32_t index) const {
  if (index == kPlrPropYearModified) return TNodName("YearModified");
  return TNodRessPlanning::PropertyName(index);
}

// Looks in this class's table, then through the base method in the common table, and at last in
// the classes above.
bool TNodRessPlanningA::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessPlanning::GetProperty(index, rec);
}

bool TNodRessPlanningA::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessPlanning::SetProperty(index, rec);
}

void TNodRessPlanningPA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPlanningPA, kIconPlanningRess, kPlnTextPlagesLabel);
}
const TNodClass& TNodRessPlanningPA::PlanningClass() const {
  return TNodPlanningPlages::StaticClass();
}

// The base class must act first: it sets the option that is removed here, and in the other order
// the option would come back.
void TNodRessPlanningPA::Action(int action) {
  TNodRessPlanning::Action(action);
  if (action == kActCreate) {
    // Small-screen pages do not command time ranges.
    SetOptions(uint16_t(Options() & ~kRessOptGroupCommands));
    forcing_shown_ = false;
  }
}

std::string TNodRessPlanningPA::ValueText() { return TNodRessPlanning::ValueText(); }

// Reports a state that is always off, where the base class would show the forcing; the true result
// still says that there is a state.
bool TNodRessPlanningPA::StateFlag(bool& out) {
  out = false;
  return true;
}
