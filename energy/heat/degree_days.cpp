/*
 * Computes heating or cooling degree days from an outdoor temperature and totals them day by day.
 * Cycle runs MinuteStep once a minute, which tracks the day's extremes, works out the running
 * value by the chosen mode and, at the first step at or after the top time of a new day, adds it
 * to the totals. The totals are held twice, as exact doubles and as the integers derived from
 * them, and both must be changed together. Values that others can see go through Store, which
 * notifies only on a real change. Changing the settings restarts the running day through
 * ResetCycle, except while the tree is loading.
 */
#include "energy/heat/degree_days.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "energy/heat/heat_resource_kit.h"
#include "energy/heat/heat_sprites.h"
#include "energy/heat/heat_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessHVAC_DJU, TNodRess)

namespace {

constexpr uint32_t kIconDJU = 4141412;
constexpr uint32_t kPictureDJU = 4141610;
constexpr uint32_t kTextDJULabel = 142701;
constexpr uint32_t kTextToday = 274341;
constexpr double kDoubleMax = 99999999999999.0;
constexpr int32_t kLongMax = 2147483647;
constexpr int kTopFormat = 5;  // "HH:MM"

double Round2(double v) { return RoundFloat(2, v); }

// A number right-aligned in 10 characters, or in exponent notation when it
// does not fit.
std::string Number10(double v) {
  if (std::fabs(v) <= 9999999999.0) {
    std::string text = FloatToTextTrim(v);
    // Padding goes in front, so that numbers of different lengths end in the same column.
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return text;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.5E", v);
  std::string text(buffer);
  // Eleven characters are allowed because the plus sign is dropped below: 12345678901 gives
  // "1.23457E+10" and ends as "1.23457E10", ten characters. A minus sign or a three-digit exponent
  // makes twelve, and one decimal less brings it back.
  if (text.size() > 11) {
    std::snprintf(buffer, sizeof buffer, "%.4E", v);
    text = buffer;
  }
  text.erase(std::remove(text.begin(), text.end(), '+'), text.end());
  return text;
}

}  // namespace

double DJUDayValue(int mode, bool cooling, double s, double day_max, double day_min) {
  const double m = (day_max + day_min) / 2;
  if (mode == kDJUMean) return std::max(0.0, cooling ? m - s : s - m);
  if (!cooling) {
    if (s > day_max) return s - m;
    // Here day_min < s <= day_max, so the divisor cannot be zero. At s equal to day_max the factor
    // is 0.08 + 0.42 = 0.5, half the spread, which equals s - m and joins the case above without a
    // jump.
    if (s > day_min)
      return (s - day_min) * (0.08 + 0.42 * (s - day_min) / (day_max - day_min));
    return 0;
  }
  if (s > day_max) return 0;
  // The heating formula mirrored, measured down from the maximum: s 18, maximum 24 and minimum 14
  // give 6 * (0.08 + 0.42 * 6 / 10) = 1.992. At s equal to day_min it meets m - s.
  if (s > day_min) return (day_max - s) * (0.08 + 0.42 * (day_max - s) / (day_max - day_min));
  return m - s;
}

// Reads and writes by index for the computed rows of Props. A new computed row needs a case in
// both switches, or the default answers false for it.
struct TDJURows {
  using T = TNodRessHVAC_DJU;
  static bool Get(T& n, int32_t index, TVODRecord& rec) {
    switch (index) {
      case kDJUOldValue: MakeValueDouble(rec, n.old_value_); return true;
      case kDJUValue: MakeValueDouble(rec, n.value_); return true;
      case kDJUTotal: MakeValueLong(rec, n.total_); return true;
      case kDJUCount: MakeValueLong(rec, n.count_); return true;
      case kDJUMaximum: MakeValueDouble(rec, n.maximum_); return true;
      case kDJUMinimum: MakeValueDouble(rec, n.minimum_); return true;
      case kDJUFullTotal: MakeValueDouble(rec, n.full_total_); return true;
      case kDJUFullCount: MakeValueDouble(rec, n.full_count_); return true;
      case kDJUReference: MakeValueDouble(rec, n.reference_); return true;
      case kDJUTop: MakeValueString(rec, FormatSecs(n.top_, kTopFormat)); return true;
      default: return false;
    }
  }
  // Limits what is written through a property: a negative value becomes 0. MinuteStep and
  // ResetCycle store their own results without passing here.
  static double Clamped(const TVODRecord& rec) {
    return std::clamp(ValueAsDouble(rec), 0.0, kDoubleMax);
  }
  static bool Set(T& n, int32_t index, const TVODRecord& rec) {
    switch (index) {
      case kDJUOldValue: n.Store(index, n.old_value_, Clamped(rec)); return true;
      case kDJUValue: n.Store(index, n.value_, Clamped(rec)); return true;
      case kDJUMaximum: n.Store(index, n.maximum_, Clamped(rec)); return true;
      case kDJUMinimum: n.Store(index, n.minimum_, Clamped(rec)); return true;
      case kDJUFullTotal: n.Store(index, n.full_total_, Clamped(rec)); return true;
      case kDJUFullCount: n.Store(index, n.full_count_, Clamped(rec)); return true;
      case kDJUCount: n.Store(index, n.count_, std::clamp(ValueAsLong(rec), 0, kLongMax)); return true;
      // A different total goes through SetTotal so that full_total_ takes the same value. If only
      // total_ were written, the next day close would derive it from the old full_total_ again and
      // the write would be lost.
      case kDJUTotal: {
        const int32_t v = std::clamp(ValueAsLong(rec), 0, kLongMax);
        // While a file loads, the totaliser comes whole with FullTotal.
        if (n.Loading())
          n.Store(index, n.total_, v);
        else if (v != n.total_)
          n.SetTotal(v);
        return true;
      }
      // Only the integral mode restarts, because its sum was gathered against the old reference.
      // The other modes work the value out afresh from the extremes at each minute step. Store
      // comes first in the condition, so writing the same reference restarts nothing.
      case kDJUReference:
        if (n.Store(index, n.reference_, Clamped(rec)) && n.mode_ == kDJUIntegral && !n.Loading())
          n.ResetCycle(false);
        return true;
      // The text is reduced to a time within one day, the range CycleDayForNow and MinuteStep
      // compare with. A new time restarts the day's measures but leaves cycle_day_ as it was.
      case kDJUTop: {
        const int32_t secs = TimeOfDay(ParseSecs(ValueAsText(rec), kTopFormat));
        if (n.Store(index, n.top_, secs) && !n.Loading()) n.ResetCycle(false);
        return true;
      }
      default:
        return false;
    }
  }
};

// Index is pasted into the getter, so the lambda captures nothing and can stand in a constexpr
// table; Set receives the index as an argument instead. Both macros rely on the P and T aliases
// declared where they are used.
#define DJU_ROW(Index, Name, Cls)                                                  \
  P::Computed({Index, Cls, kPropFlagsStored, 0},                                    \
              [](T& n, TVODRecord& rec) { return TDJURows::Get(n, Index, rec); }, \
              &TDJURows::Set)                                                        \
      .Named(Name)
#define DJU_PIN_ROW(Index, Name)                                                   \
  P::Computed(PropByHand(Index),                                                    \
              [](T& n, TVODRecord& rec) { return TDJURows::Get(n, Index, rec); }, \
              &TDJURows::Set)                                                        \
      .Named(Name)

const TPropTable<TNodRessHVAC_DJU>& TNodRessHVAC_DJU::Props() {
  using T = TNodRessHVAC_DJU;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // Shared by Type and Mode: a running value worked out under the old setting cannot be continued
  // under the new one. While loading it does nothing, so the counts and old value read from the
  // file are kept.
  constexpr auto kModeChange = [](T& n) {
    if (!n.Loading()) n.ResetCycle(true);
  };
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kDJUOutDoorTemp)).Named("OutDoorTemp"),
      P::Declared(PropByHand(kDJUClearCount)).Named("ClearCount"),
      DJU_PIN_ROW(kDJUOldValue, "OldValue"),
      DJU_PIN_ROW(kDJUValue, "Value"),
      DJU_PIN_ROW(kDJUTotal, "Total"),
      DJU_PIN_ROW(kDJUCount, "Count"),
      DJU_PIN_ROW(kDJUMaximum, "Maximum"),
      DJU_PIN_ROW(kDJUMinimum, "Minimum"),
      DJU_ROW(kDJUFullTotal, "FullTotal", kVDouble),
      DJU_ROW(kDJUFullCount, "FullCount", kVDouble),
      P::Small({kDJUType, kVSmall, kPropFlagsStored, 0}, &T::type_, 0, 1)
          .OnChange(kModeChange)
          .Named("Type"),
      P::Small({kDJUMode, kVSmall, kPropFlagsStored, 0}, &T::mode_, 0, 2)
          .OnChange(kModeChange)
          .Named("Mode"),
      DJU_ROW(kDJUReference, "Reference", kVDouble),
      DJU_ROW(kDJUTop, "Top", kVString),
      P::Small({kDJUEventMode, kVSmall, kPropFlagsStored, 0}, &T::event_mode_, 0, 5)
          .Named("EventMode"),
      P::Small({kDJUEventTop, kVSmall, kPropFlagsStored, 0}, &T::event_top_, 0, 5)
          .Named("EventTop"),
      P::Small({kDJUEventInitCalcul, kVSmall, kPropFlagsStored, 0}, &T::event_calcul_, 0, 5)
          .Named("EventInitCalcul"),
      P::Small({kDJUEventInitTotal, kVSmall, kPropFlagsStored, 0}, &T::event_total_, 0, 5)
          .Named("EventInitTotal"),
      P::Small({kDJUStateKind, kVSmall, kPropFlagsStored, 0}, &T::state_kind_, 0, 2)
          .Named("StateKind"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

#undef DJU_ROW
#undef DJU_PIN_ROW

void TNodRessHVAC_DJU::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessHVACDJU, kIconDJU, kTextDJULabel);
}

TNodName TNodRessHVAC_DJU::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

void TNodRessHVAC_DJU::Action(int action) {
  // Set for every action and before the base class acts, so the base class already finds these
  // options in place.
  SetOptions(uint16_t(Options() | kRessOptNoWitness | kRessOptJrnlPulses));
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      SetOptions(uint16_t(Options() | kRessOptGroupCommands));
      static constexpr TPinDecl kPins[] = {
          {kDJUOutDoorTemp, &TNodPropIOInAnalog::StaticClass, "OutDoorTemp", 6, true},
          {kDJUClearCount, &TNodPropIOInBoolean::StaticClass, "ClearCount", 18, false},
          {kDJUOldValue, &TNodPropIOOutVirtualAnalog::StaticClass, "OldValue", 3, false},
          {kDJUValue, &TNodPropIOOutVirtualAnalog::StaticClass, "Value", 6, true},
          {kDJUTotal, &TNodPropIOOutVirtualInteger::StaticClass, "Total", 9, false},
          {kDJUCount, &TNodPropIOOutVirtualInteger::StaticClass, "Count", 12, false},
          {kDJUMaximum, &TNodPropIOOutVirtualAnalog::StaticClass, "Maximum", 15, false},
          {kDJUMinimum, &TNodPropIOOutVirtualAnalog::StaticClass, "Minimum", 18, false},
      };
      NodDeclarePins(this, kPins);
      Props().Declare(*this);
      // Without this, a node created after the top time would close a cycle at its first minute
      // step.
      cycle_day_ = CycleDayForNow();
      break;
    }
    case kActStart:
      // The restart itself waits for the first Cycle, so the outdoor temperature is read then and
      // not during the start action.
      start_ = true;
      break;
    default:
      break;
  }
}

bool TNodRessHVAC_DJU::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result passes the index on to the base class; a result of false is an answer and is
  // returned as such.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessHVAC_DJU::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Clears the count when the ClearCount input goes from false to true; an input that stays true
// clears once. The totaliser is not touched.
void TNodRessHVAC_DJU::Changed(TNod* node) {
  if (node != this && node->Parent() == this && node->PropertyIndex() == kDJUClearCount) {
    auto* pin = NodCast<TNodPropIOInBoolean>(node);
    const bool value = pin != nullptr && pin->Value();
    const bool rose = value && !clear_in_;
    // Remembered even while loading, so an input that is already true in the file is not taken for
    // a rise afterwards.
    clear_in_ = value;
    if (rose && !Loading()) {
      // Both forms are cleared, as the day close derives count_ from full_count_.
      Store(kDJUFullCount, full_count_, 0.0);
      Store(kDJUCount, count_, int32_t{0});
    }
  }
  TNodRess::Changed(node);
}

bool TNodRessHVAC_DJU::Loading() const { return Root() != nullptr && Root()->Loading(); }

// Returns whether the value changed, which callers use to decide on a restart. The member is
// assigned before the notification, so whoever reads it in response sees the new value.
template <class V>
bool TNodRessHVAC_DJU::Store(int32_t index, V& member, V v) {
  if (member == v) return false;
  member = v;
  NotifyChildChange(index);
  return true;
}

// Level 0 turns the event off; each kind of event has its own level setting.
void TNodRessHVAC_DJU::Event(int8_t level, std::string_view text) {
  if (level > 0) JournalEvent(kHeatEventAppearance, level, text, 0, false);
}

// Reads 0 when the input pin is missing, and the calculation then treats that as a temperature.
double TNodRessHVAC_DJU::OutDoor() {
  auto* pin = NodCast<TNodPropIOInAnalog>(PropertyNode(kDJUOutDoorTemp));
  return pin != nullptr ? pin->Value() : 0;
}

// Tells which day counts as already closed. With the top at 06:00, 05:00 gives 0, so the step at
// 06:00 closes the cycle; 07:00 gives today, so the next close waits until 06:00 tomorrow. With
// the top at midnight it is always today.
int32_t TNodRessHVAC_DJU::CycleDayForNow() const {
  const int32_t now = LocalNow();
  return TimeOfDay(now) < top_ ? 0 : DayStart(now);
}

// Sets both forms, which drops any fraction that full_total_ had gathered: from 120.7, setting 100
// leaves exactly 100.
void TNodRessHVAC_DJU::SetTotal(int32_t total) {
  Store(kDJUTotal, total_, total);
  Store(kDJUFullTotal, full_total_, double(total));
  Event(event_total_, Lang(kHeatTextTotaliserSet) + ": " + Lang(kHeatTextTotaliser) + "= " +
                          FloatToTextTrim(double(total_)) + " " + Lang(kHeatTextDJU));
}

void TNodRessHVAC_DJU::WriteOutputText(bool raw, std::string_view text) {
  (void)raw;
  const int32_t v = std::clamp(TextToIntLoose(text), 0, kLongMax);
  // Writing the total already shown changes nothing, which preserves the fraction in full_total_
  // and writes no event.
  if (v != total_) SetTotal(v);
}

// Restarts the running day from the present temperature and leaves the totaliser alone. A mode
// change also clears the count and the previous day's value, and decides anew when the cycle
// closes; a plain restart keeps that day, so the close still comes at its time.
void TNodRessHVAC_DJU::ResetCycle(bool mode_change) {
  sample_count_ = 0;
  sample_sum_ = 0;
  day_max_ = OutDoor();
  Store(kDJUMaximum, maximum_, Round2(day_max_));
  day_min_ = day_max_;
  Store(kDJUMinimum, minimum_, Round2(day_min_));
  // Makes Cycle take a step at its next check, unless the clock itself stands at minute 0.
  last_minute_ = 0;
  // With maximum and minimum equal, the mean is the temperature itself, so this start value suits
  // every mode: reference 18 and 5 outside give 13 for heating and 0 for cooling.
  day_value_ = std::max(0.0, type_ == 0 ? reference_ - day_max_ : day_max_ - reference_);
  Store(kDJUValue, value_, Round2(day_value_));
  if (mode_change) {
    Store(kDJUFullCount, full_count_, 0.0);
    Store(kDJUCount, count_, int32_t{0});
    Store(kDJUOldValue, old_value_, 0.0);
    cycle_day_ = CycleDayForNow();
    Event(event_mode_,
          Lang(kHeatTextModeChange) + ": " + Lang(kHeatMethodTexts[std::clamp<int>(mode_, 0, 2)]));
  } else {
    Event(event_calcul_, Lang(kHeatTextCalculStart) + ": " + Lang(kHeatTextTotaliser) + "= " +
                             FloatToTextTrim(double(total_)) + " " + Lang(kHeatTextDJU));
  }
}

void TNodRessHVAC_DJU::Cycle() {
  // Comes before the minute check so that the extremes are set from a real reading before
  // MinuteStep compares with them.
  if (start_) {
    start_ = false;
    ResetCycle(false);
  }
  const int minute = SecsToDateRec(LocalNow()).minute;
  // Only a difference is tested, so several passes within one minute give one sample, and minutes
  // missed between passes are not made up.
  if (minute == last_minute_) return;
  last_minute_ = minute;
  MinuteStep();
}

void TNodRessHVAC_DJU::MinuteStep() {
  const int32_t now = LocalNow();
  const int32_t day = DayStart(now);
  // Read once, so the extremes, the value and the start of a new cycle all rest on the same
  // reading.
  const double t = OutDoor();
  if (t > day_max_) {
    day_max_ = t;
    Store(kDJUMaximum, maximum_, Round2(t));
  } else if (t < day_min_) {
    day_min_ = t;
    Store(kDJUMinimum, minimum_, Round2(t));
  }
  const bool cooling = type_ == 1;
  if (mode_ == kDJUIntegral) {
    // Every sample counts in the divisor but only those past the reference add to the sum. Heating
    // with reference 18 and samples 16, 20 and 15 gives (2 + 0 + 3) / 3, about 1.67. Counting
    // first also keeps the divisor above zero.
    ++sample_count_;
    const double x = cooling ? t - reference_ : reference_ - t;
    if (x > 0) sample_sum_ += x;
    day_value_ = sample_sum_ / sample_count_;
  } else {
    day_value_ = DJUDayValue(mode_, cooling, reference_, day_max_, day_min_);
  }
  Store(kDJUValue, value_, Round2(day_value_));
  // Testing for "at or after" the top, not for the exact minute, lets a later step close the day
  // when that minute was missed. Setting cycle_day_ below then prevents a second close on the same
  // day.
  if (day == cycle_day_ || TimeOfDay(now) < top_) return;
  // The cycle changes: the day closes.
  cycle_day_ = day;
  // Written before the totals move, so the text shows the closing day's value with the total that
  // does not yet include it.
  Event(event_top_, ValueText());
  Store(kDJUOldValue, old_value_, Round2(day_value_));
  // The unrounded value is added and the integer derived from the sum, so fractions carry over:
  // three days of 3.4 reach 10.2, where adding whole days would stop at 9.
  Store(kDJUFullTotal, full_total_, full_total_ + day_value_);
  Store(kDJUTotal, total_, FloatToIntSat(full_total_));
  Store(kDJUFullCount, full_count_, full_count_ + day_value_);
  Store(kDJUCount, count_, FloatToIntSat(full_count_));
  // The present sample has counted in the day just closed, so the new sum starts empty. value_
  // keeps the closed day's result until the next minute step.
  sample_count_ = 0;
  sample_sum_ = 0;
  day_max_ = t;
  Store(kDJUMaximum, maximum_, Round2(t));
  day_min_ = day_max_;
  Store(kDJUMinimum, minimum_, Round2(t));
}

// State kind 1 gives the day's value, 2 the totaliser, and 0 both.
std::string TNodRessHVAC_DJU::ValueText() {
  const std::string today =
      Lang(kTextToday) + "= " + FloatToTextTrim(value_) + " " + Lang(kHeatTextDJU);
  const std::string total =
      Lang(kHeatTextTotaliser) + "= " + FloatToTextTrim(double(total_)) + " " + Lang(kHeatTextDJU);
  if (state_kind_ == 1) return today;
  if (state_kind_ == 2) return total;
  return today + " ; " + total;
}

// Fills 16 characters: four for the unit, padded or cut, one letter, a colon and ten for the
// number. Kind 1 shows the day's value under R; kinds 0 and 2 show the total under T, as both do
// not fit.
std::string TNodRessHVAC_DJU::ValueText16() {
  const bool value = state_kind_ == 1;
  std::string unit = Lang(kHeatTextDJU);
  unit.resize(4, ' ');
  return (unit + (value ? "R" : "T") + ":" + Number10(value ? value_ : double(total_))).substr(0, 16);
}

void TNodRessHVAC_DJU::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Picture = kPictureDJU;
  rec.KindTextId = kHeatTextHVAC;
}

const TNodClass* TNodRessHVAC_DJU::SpriteClass() const { return &TNodSpriteHVACDJU::StaticClass(); }

void TNodRessHVAC_DJU::UpdateSprite(THTMLBuffer& page) {
  // The temperature is read at this moment, while value_ dates from the last minute step, so the
  // two can differ slightly.
  if (auto* sprite = NodCast<TNodSpriteHVACDJU>(SpriteChild())) sprite->Refresh(page, OutDoor(), value_, old_value_, double(total_));
}
