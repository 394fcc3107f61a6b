/*
 * Works out which period a planning is in and keeps that number as the node's value. A cycle runs
 * every second, but the programme is read again only when the minute changes or something marked
 * the planning dirty; the slot of the current quarter-hour then passes through manual forcing and,
 * if enabled, anticipation. Property writes go through the tables to handlers that set reset_ and
 * dirty_ and evaluate at once. Periods are child nodes named P0, P1 and so on, and the day and
 * week kinds differ mainly in the profile that DayAt returns for a time.
 */
#include "schedules/planning/planning.h"

#include <algorithm>
#include <cstdio>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_plages.h"
#include "schedules/planning/planning_ress.h"
#include "tree/core/root.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodPlanningPeriod, TNodVarStr31)
BRIXY_NOD_CLASS_DEFINE(TNodPlanning, TNodPropIOOutAnalog)

namespace {

constexpr const char* kDefaultColors[] = {"#C0C0C0", "#00FF00", "#FF0000", "#0000FF", "#FFFF00",
                                          "#808080", "#80FF80", "#FF8080", "#00FFFF", "#FFFF80",
                                          "#606060", "#008000", "#800000", "#000080", "#D5D500"};

// Page ids only need to differ among the plannings of one station.
uint32_t g_page_counter = 0;

// Reads the number after a prefix of the given length: "P12" with prefix 1 gives 12. A missing
// number, a character that is no digit or a value above 99 gives -1, and the early exit keeps n
// from overflowing.
int NameNumber(std::string_view name, size_t prefix) {
  if (name.size() <= prefix) return -1;
  int n = 0;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
    if (n > 99) return -1;
  }
  return n;
}

}  // namespace

std::string PlanningDefaultColor(int n) {
  return n >= 0 && n < 15 ? kDefaultColors[n] : "#FFFFFF";
}

// A period text has the form caption=value. Without a '=' the search returns npos and substr keeps
// the whole text.
std::string PeriodTextCaption(std::string_view text) {
  return std::string(text.substr(0, text.find('=')));
}

std::string PeriodTextValue(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return {};
  const std::string_view rest = text.substr(eq + 1);
  // A second '=' ends the value, so "Comfort=21=x" gives "21".
  return std::string(rest.substr(0, rest.find('=')));
}

// ---- periods ----------------------------------------------------------------------

void TNodPlanningPeriod::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, kClassIdPlanningPeriod);
}

void TNodPlanningPeriod::Action(int action) {
  TNodVarStr31::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    return;
  }
  if (action == kActStop) {
    auto* planning = NodCast<TNodPlanning>(Parent());
    // The period that anticipation works towards is going away, so the setting falls back to
    // period 0. Writing it as a property also notifies and evaluates again.
    if (planning != nullptr && planning->Advance() && Number() == planning->AdvPeriod()) {
      TVODRecord rec;
      MakeValueLong(rec, 0);
      planning->SetProperty(kPlnPropAdvPeriod, rec);
    }
  }
}

TNodName TNodPlanningPeriod::PropertyName(int32_t index) const {
  static constexpr const char* kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
  if (index == kPeriodPropColor) return TNodName("Color");
  if (index >= kPlnPropFirstDay && index < kPlnPropFirstDay + 7)
    return TNodName(kDays[index - kPlnPropFirstDay]);
  if (index == kPeriodPropActivity) return TNodName("Activity");
  return TNodVarStr31::PropertyName(index);
}

const TPropTable<TNodPlanningPeriod>& TNodPlanningPeriod::Props() {
  using P = TProps<TNodPlanningPeriod>;
  using T = TNodPlanningPeriod;
  // Time-range periods carry their ranges per weekday instead of a colour.
  static constexpr auto in_plages = [](const T& p) {
    return NodCast<TNodPlanningPlages>(p.Parent()) != nullptr;
  };
  static constexpr auto not_in_plages = [](const T& p) {
    return NodCast<TNodPlanningPlages>(p.Parent()) == nullptr;
  };
  // The seven weekday rows and the colour row have opposite conditions on the parent, so a period
  // has either its ranges or a colour.
  constexpr auto day = [](int32_t i) {
    return P::Declared({kPlnPropFirstDay + i, &TNodPlanningDayPlg::StaticClass, kPropFlagsStored, 0})
        .OnlyIf(in_plages);
  };
  static constexpr P::Row kRows[] = {
      P::String({kPeriodPropColor, kVString, kPropFlagsStored, 0}, &T::color_, 7)
          .WrittenBy([](T& p, int32_t index, const TVODRecord& rec) {
            return p.PutColor(index, rec, p.color_);
          })
          .OnlyIf(not_in_plages),
      day(0), day(1), day(2), day(3), day(4), day(5), day(6),
      P::Bool({kPeriodPropActivity, kVBool, kPropFlagsShown, 0}, &T::activity_)
          .AnswersChange()
          .OnlyIf(in_plages),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodPlanningPeriod::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table does not serve this index, and the base class answers. A
  // false from a row is a real answer and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarStr31::GetProperty(index, rec);
}

bool TNodPlanningPeriod::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarStr31::SetProperty(index, rec);
}

void TNodPlanningPeriod::Changed(TNod* node) {
  TNodVarStr31::Changed(node);
  // A time range of this period changed: the planning evaluates again.
  if (node != this && node->Parent() == this)
    if (auto* planning = NodCast<TNodPlanning>(Parent())) planning->MarkDirty();
}

// The first character of the name is skipped without being checked; a name without a number gives
// -1.
int TNodPlanningPeriod::Number() const { return NameNumber(GetName().View(), 1); }

void TNodPlanningPeriod::SetActivity(bool on) { StoreBoolean(kPeriodPropActivity, on, activity_); }

// ---- the planning base ------------------------------------------------------------

const TPropTable<TNodPlanning>& TNodPlanning::Props() {
  using P = TProps<TNodPlanning>;
  using T = TNodPlanning;
  // The advance times are minutes, at most one day. A change of either restarts anticipation
  // through OnAdvPeriodChanged.
  static constexpr P::Row kRows[] = {
      P::Small({kPlnPropKind, kVSmall, kPropFlagsStored, 0}, &T::legend_kind_, 0, 2),
      P::Computed({kPlnPropManual, kVSmall, kPropFlagsStored, 0},
                  [](T& self, TVODRecord& rec) {
                    MakeValueSmall(rec, self.manual_);
                    return true;
                  },
                  &T::SetManualRow),
      P::Bool({kPlnPropReturnAuto, kVBool, kPropFlagsStored, 0}, &T::return_auto_)
          .OnChange(&T::OnReturnAutoChanged),
      P::Bool({kPlnPropAdvance, kVBool, kPropFlagsStored, 0}, &T::advance_)
          .OnChange(&T::OnAdvanceChanged),
      P::Computed({kPlnPropAdvPeriod, kVSmall, kPropFlagsStored, 0},
                  [](T& self, TVODRecord& rec) {
                    MakeValueSmall(rec, self.adv_period_);
                    return true;
                  },
                  &T::SetAdvPeriodRow),
      P::Long({kPlnPropAdvTimeStart, kVLong, kPropFlagsStored, 0}, &T::adv_start_, 0, 1440)
          .OnChange(&T::OnAdvPeriodChanged),
      P::Long({kPlnPropAdvTimeStop, kVLong, kPropFlagsStored, 0}, &T::adv_stop_, 0, 1440)
          .OnChange(&T::OnAdvPeriodChanged),
      P::Small({kPlnPropAdvMode, kVSmall, kPropFlagsStored, 0}, &T::adv_mode_, 0, 14),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodPlanning::SetManualRow(TNodPlanning& self, int32_t index, const TVODRecord& rec) {
  int32_t v = ValueAsLong(rec);
  // 255 (the terminal's and the file's automatic) and -1 (the page's) are
  // the same state; nothing above 14 can be forced.
  const int8_t next = v < 0 || v > 14 ? int8_t(-1) : int8_t(v);
  // Writing the present state again succeeds without a notification, an evaluation or a journal
  // entry.
  if (next == self.manual_) return true;
  self.manual_ = next;
  self.NotifyChildChange(index);
  self.OnManualChanged();
  return true;
}

bool TNodPlanning::SetAdvPeriodRow(TNodPlanning& self, int32_t index, const TVODRecord& rec) {
  // The highest number allowed is the last existing period: with four periods a written 9 becomes
  // 3. The outer max keeps the upper bound at 0 when there are no periods, as clamp needs a bound
  // not below its lower one.
  const int32_t high = std::max(0, std::min(self.PeriodCount(), self.MaxPeriods()) - 1);
  const int8_t next = int8_t(std::clamp<int32_t>(ValueAsLong(rec), 0, high));
  if (next == self.adv_period_) return true;
  self.adv_period_ = next;
  self.NotifyChildChange(index);
  self.OnAdvPeriodChanged();
  return true;
}

TNodName TNodPlanning::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {"Kind",         "Manual",      "ReturnAuto", "Advance",
                                           "AdvPeriod",    "AdvTimeStart", "AdvTimeStop",
                                           "AdvMode"};
  // The names stand in the order of the property ids, counted from 1, so a new id inside this
  // range needs its name at the same place.
  if (index >= kPlnPropKind && index <= kPlnPropAdvMode) return TNodName(kNames[index - 1]);
  return TNodPropIOOutAnalog::PropertyName(index);
}

bool TNodPlanning::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIOOutAnalog::GetProperty(index, rec);
}

bool TNodPlanning::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIOOutAnalog::SetProperty(index, rec);
}

bool TNodPlanning::GetValue(TVODRecord& rec) {
  MakeValueSmall(rec, int8_t(value_));
  return true;
}

// The period comes from the programme only; links read it.
bool TNodPlanning::SetValue(const TVODRecord& rec) {
  (void)rec;
  return false;
}

std::string TNodPlanning::GetCaption() const {
  std::string caption = Parent() != nullptr ? Parent()->GetCaption() + "." : std::string();
  caption += GetName().View();
  // The cut at 63 counts bytes, and the parent's caption comes first, so a long one can push the
  // node's own name out.
  if (caption.size() > 63) caption.resize(63);
  return caption;
}

void TNodPlanning::DeclareBase() { Props().Declare(*this, kPlnPropKind, kPlnPropReturnAuto); }

int TNodPlanning::MinPeriods() const { return kPlanningMinPeriods; }
int TNodPlanning::MaxPeriods() const { return kPlanningMaxPeriods; }

void TNodPlanning::Action(int action) {
  TNodPropIOOutAnalog::Action(action);
  switch (action) {
    case kActCreate: {
      char id[16];
      std::snprintf(id, sizeof id, "Pl_%08X", ++g_page_counter);
      page_id_ = id;
      SetFlags(uint8_t(RawFlags() & ~kNodSettable));
      DeclareBase();
      Props().Declare(*this, kPlnPropAdvance, kPlnPropAdvMode);
      // Default periods are made only for a planning that has none; existing ones keep their
      // texts.
      if (PeriodCount() == 0) {
        AddChild(TNodPlanningPeriod::StaticClass(), "P0", false)
            ->SetText(GetLangText(kPlnTextInactive));
        if (MinPeriods() > 1)
          AddChild(TNodPlanningPeriod::StaticClass(), "P1", false)
              ->SetText(GetLangText(kPlnTextActive));
      }
      // Anticipation works towards the highest period by default, P1 of P0 and P1. The field is
      // written directly, so nothing is notified or evaluated during creation.
      adv_period_ = int8_t(std::max(0, PeriodCount() - 1));
      return;
    }
    case kActStart:
      // Declared as a pin (settable): its value still comes from the
      // programme only.
      SetFlags(uint8_t(RawFlags() & ~kNodSettable));
      SetScheduled(true);
      // The pins on the parent follow the stored setting, which may have been loaded without a
      // change being reported.
      if (auto* r = NodCast<TNodRessPlanning>(Parent())) r->EnableAdvancePins(advance_);
      MarkDirty();
      // The programme is first read while the station starts (the value is
      // kept): a sanitized build checks the type of a first call through a
      // pipe, which a station out of descriptors later could not open.
      (void)ValueAt(Root() != nullptr ? Root()->LocalTime() : 0);
      // Colours already set are kept. A gap in the numbering makes Period(n) null and is passed
      // over.
      for (int n = 0; n < PeriodCount(); ++n)
        if (TNodPlanningPeriod* p = Period(n); p != nullptr && p->Color().empty())
          p->SetColor(PlanningDefaultColor(n));
      return;
    case kActCycle:
      Evaluate();
      // Most cycles end at once in EvaluationDue; the short interval makes a dirty mark take
      // effect within about a second.
      ScheduleIn(1000);
      return;
    case kActClockChanged:
      // A clock change from 10:15 to 11:15 leaves the minute equal, so the minute test alone would
      // miss it.
      MarkDirty();
      return;
    default:
      return;
  }
}

void TNodPlanning::Changed(TNod* node) {
  TNodPropIOOutAnalog::Changed(node);
  if (node != this && node->Parent() == this && node->IsA(TNodPropPlanningDay::StaticClass()))
    MarkDirty();
}

// A true answer uses up the dirty mark and records the minute, so this may be asked just once per
// evaluation. During the first 5 s of uptime it answers false and leaves the mark in place, so the
// request is served later.
bool TNodPlanning::EvaluationDue() {
  if (State() != kNodRunning || Root() == nullptr || UptimeSecs() < 5) return false;
  Root()->RefreshClock();
  const int minute = Root()->LocalDate().minute;
  if (!dirty_ && minute == last_minute_) return false;
  dirty_ = false;
  last_minute_ = minute;
  return true;
}

void TNodPlanning::StoreValue(int v) {
  if (v == value_) return;
  value_ = v;
  NotifyChange();
}

// The parent is told about a real change only, after the new mode has been stored and notified.
void TNodPlanning::StoreAdvMode(int v) {
  const int8_t next = int8_t(std::clamp(v, 0, 14));
  if (next == adv_mode_) return;
  adv_mode_ = next;
  NotifyChildChange(kPlnPropAdvMode);
  if (auto* r = NodCast<TNodRessPlanning>(Parent())) r->AdvanceModeChanged();
}

void TNodPlanning::Evaluate() {
  if (!EvaluationDue()) return;
  const int32_t now = Root()->LocalTime();
  TNodPropPlanningDay* d = DayAt(now);
  // Without a profile for the day the last value stays. The dirty mark is already used up, so the
  // next attempt comes with the next minute or change.
  if (d == nullptr) return;
  int a = d->Slot(QuarterOfTime(now));
  bool resumed = false;
  if (manual_ < 0) {
    // scheduled_ is the programme's period as last seen in automatic mode; a forcing is compared
    // with it to notice that the programme has moved on.
    scheduled_ = a;
    if (advance_) Anticipate(a);
  } else if (a != scheduled_ && return_auto_) {
    // The programme moved on: the forcing ends with it.
    manual_ = -1;
    resumed = true;
    if (advance_) Anticipate(a);
  } else {
    // Under forcing the programme's slot is set aside, and the advance mode follows the forced
    // period without looking ahead.
    a = manual_;
    if (advance_) StoreAdvMode(a);
  }
  StoreValue(a);
  if (resumed) {
    // This comes after StoreValue so that the journal entry names the new period. OnManualChanged
    // evaluates once more, now in the automatic branch, which brings scheduled_ up to date;
    // manual_ is already -1, so the nesting ends there.
    NotifyChildChange(kPlnPropManual);
    OnManualChanged();
  }
}

// Gives the programme's own value at a local time, without forcing or anticipation, and 0 when
// there is no profile.
int TNodPlanning::ValueAt(int32_t local) {
  TNodPropPlanningDay* d = DayAt(local);
  return d != nullptr ? d->Slot(QuarterOfTime(local)) : 0;
}

// Walks the programme minute by minute and looks for changes into the advance period, or out of it
// when into is false. The loop does not stop at a match, so found is the last one in the window:
// entries 30 and 90 minutes ahead give the one at 90. The first step compares the start with
// itself, so a change at from itself is not seen.
bool TNodPlanning::AnticipationScan(int32_t from, int32_t to, bool into, int32_t& found) {
  bool any = false;
  const int p = adv_period_;
  int b = ValueAt(from);
  for (int32_t t = from; t <= to; t += 60) {
    const int m = ValueAt(t);
    if (m != b && (into ? m == p : b == p)) {
      found = t;
      any = true;
    }
    b = m;
  }
  return any;
}

void TNodPlanning::Anticipate(int v) {
  if (!advance_ || Root() == nullptr) return;
  const int p = adv_period_;
  const int32_t now = Root()->LocalTime();
  // After a setting or the forcing changed, the old plan no longer applies: the state is taken
  // from the current slot, and both waiting times are set to now so that nothing is held back.
  if (reset_) {
    reset_ = false;
    in_advance_ = v == p;
    hold_until_ = now;
    next_change_ = now;
  }
  // Until the announced start is reached the decision stands; evaluating again could drop the mode
  // before the programme gets there.
  if (now < hold_until_) return;
  int32_t t = 0;
  if (!in_advance_) {
    // With a start time of 30 minutes and the period beginning at 8:00, the scan at 7:30 finds
    // 8:00; the mode changes at once and is held until then.
    if (adv_start_ > 0 && AnticipationScan(now, now + 60 * adv_start_, true, t)) {
      StoreAdvMode(p);
      in_advance_ = true;
      hold_until_ = t;
      return;
    }
    // With no start in sight the mode follows the programme, but not before next_change_, which an
    // early stop may have set ahead.
    if (now >= next_change_) {
      StoreAdvMode(v);
      in_advance_ = v == p;
    }
    return;
  }
  const bool leaves = adv_stop_ != 0 && AnticipationScan(now, now + 60 * adv_stop_, false, t);
  if (!leaves) {
    // No end is in sight, so the mode stays. With a stop time of 0 there is no early stop, and the
    // mode ends when the programme itself has left the period; the end is then now.
    if (adv_stop_ != 0 || v == p) {
      StoreAdvMode(p);
      return;
    }
    t = now;
  }
  int32_t t2 = 0;
  // Before the mode is dropped, the start window is checked as well. If the period ends at 12:00
  // and begins again at 12:30, a start time of 60 minutes bridges the gap and the mode is held
  // until 12:30.
  if (adv_start_ > 0 && AnticipationScan(now, now + 60 * adv_start_, true, t2)) {
    StoreAdvMode(p);
    hold_until_ = t2;
    return;
  }
  in_advance_ = false;
  // The mode takes the value that the programme will have at the change. With a stop time of 20
  // minutes and an end at 18:00 this happens at 17:40; next_change_ then keeps the slot, which
  // still shows the old period, from bringing the mode back before 18:00.
  StoreAdvMode(ValueAt(t));
  next_change_ = t;
}

void TNodPlanning::OnManualChanged() {
  reset_ = true;
  dirty_ = true;
  // Evaluated before the journal entry below, which reads value_ for the text of the period now in
  // force.
  Evaluate();
  auto* r = NodCast<TNodRessPlanning>(Parent());
  if (r != nullptr && r->OneShotMA()) {
    const uint32_t id = manual_ < 0 ? kPlnTextAutomaticResume : kPlnTextForcingPeriod;
    r->JournalEvent(1, -1, std::string(GetLangText(id)) + ": " + GetPeriodText(value_), 0, false);
  }
}

void TNodPlanning::OnReturnAutoChanged() {
  // Refresh the scheduled period without ending the forcing.
  const int8_t saved = manual_;
  // Only the automatic branch of Evaluate writes scheduled_, so the forcing is lifted for this one
  // call. The notifications are muted meanwhile, so the passing value is not announced.
  manual_ = -1;
  MuteNotify(true);
  dirty_ = true;
  Evaluate();
  MuteNotify(false);
  manual_ = saved;
}

void TNodPlanning::OnAdvanceChanged() {
  // The pins are switched before the evaluation, which may already store a new advance mode.
  if (auto* r = NodCast<TNodRessPlanning>(Parent())) r->EnableAdvancePins(advance_);
  reset_ = true;
  dirty_ = true;
  Evaluate();
}

void TNodPlanning::OnAdvPeriodChanged() {
  reset_ = true;
  dirty_ = true;
  Evaluate();
}

// Written as a property, so a call from code gets the same limits, notification and evaluation as
// a write from outside; the setters below do likewise.
void TNodPlanning::SetManual(int period) {
  TVODRecord rec;
  MakeValueLong(rec, period);
  SetProperty(kPlnPropManual, rec);
}

void TNodPlanning::SetReturnAuto(bool on) {
  TVODRecord rec;
  MakeValueBoolean(rec, on);
  SetProperty(kPlnPropReturnAuto, rec);
}

void TNodPlanning::SetAdvTimeStart(int32_t minutes) {
  TVODRecord rec;
  MakeValueLong(rec, std::clamp(minutes, 0, 1440));
  SetProperty(kPlnPropAdvTimeStart, rec);
}

void TNodPlanning::SetAdvTimeStop(int32_t minutes) {
  TVODRecord rec;
  MakeValueLong(rec, std::clamp(minutes, 0, 1440));
  SetProperty(kPlnPropAdvTimeStop, rec);
}

void TNodPlanning::NoteModified(int32_t user_id) {
  modified_ = true;
  // The first user id is kept and later ones are ignored while it is not 0.
  if (modifier_id_ == 0) modifier_id_ = user_id;
}

// ---- periods of the planning ---------------------------------------------------------

TNodPlanningPeriod* TNodPlanning::Period(int n) const {
  if (n < 0) return nullptr;
  // Found by name and not by position among the children.
  return NodCast<TNodPlanningPeriod>(
      ChildByNameOfClass("P" + std::to_string(n), TNodPlanningPeriod::StaticClass()));
}

int TNodPlanning::PeriodCount() const {
  // Counts by class, whatever the names. Other methods take count - 1 as the last number, so
  // periods have to be numbered from P0 without gaps.
  return CountChildrenOfClass(TNodPlanningPeriod::StaticClass());
}

std::string TNodPlanning::GetPeriodText(int n) {
  TNodPlanningPeriod* p = Period(n);
  return p != nullptr ? p->AsText() : std::string();
}

std::string TNodPlanning::PeriodText(int n) { return GetPeriodText(n); }
std::string TNodPlanning::PeriodCaption(int n) { return PeriodTextCaption(GetPeriodText(n)); }
std::string TNodPlanning::PeriodValue(int n) { return PeriodTextValue(GetPeriodText(n)); }

std::string TNodPlanning::LegendText(int n) {
  const std::string text = PeriodText(n);
  // For "Comfort=21" kind 1 shows "Comfort", kind 2 "21" and kind 0 the whole text. A text without
  // '=' is shown whole for each kind; otherwise kind 2 would leave the legend empty.
  if (text.find('=') == std::string::npos) return text;
  if (legend_kind_ == 1) return PeriodTextCaption(text);
  if (legend_kind_ == 2) return PeriodTextValue(text);
  return text;
}

std::string TNodPlanning::PeriodColor(int n) {
  TNodPlanningPeriod* p = Period(n);
  // A colour counts only at the full length of "#RRGGBB"; anything else gives the default for the
  // number.
  if (p != nullptr && p->Color().size() == 7) return p->Color();
  return PlanningDefaultColor(n);
}

bool TNodPlanning::SetPeriodText(int n, std::string_view text) {
  TNodPlanningPeriod* p = Period(n);
  // Texts that differ only in letter case count as equal, so nothing is written or notified for
  // them.
  if (p == nullptr || StrUpper(p->AsText()) == StrUpper(text)) return false;
  p->SetText(text);
  MarkDirty();
  NotifyChange();
  return true;
}

bool TNodPlanning::AddOrRemovePeriod(std::string_view text, bool add) {
  const int count = PeriodCount();
  if (add) {
    if (count >= MaxPeriods()) return false;
    // The count is also the next free number: with P0 and P1 present the new period is P2. Removal
    // takes the last one, which keeps the numbering without gaps.
    TNod* p = AddChild(TNodPlanningPeriod::StaticClass(), "P" + std::to_string(count), true);
    if (p == nullptr) return false;
    p->SetText(text);
    if (auto* period = NodCast<TNodPlanningPeriod>(p)) period->SetColor(PlanningDefaultColor(count));
  } else {
    if (count <= MinPeriods()) return false;
    TNod* last = Period(count - 1);
    if (last == nullptr) return false;
    TNod::Free(last);
  }
  MarkDirty();
  return true;
}

void TNodPlanning::ClearPeriods() {
  // Calls at the minimum are refused and change nothing, so MinPeriods() periods remain.
  for (int i = 0; i < kPlanningMaxPeriods; ++i) AddOrRemovePeriod({}, false);
}

// ---- the day and week kinds -----------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodPlanningDay, TNodPlanning)
BRIXY_NOD_CLASS_DEFINE(TNodPlanningWeek, TNodPlanning)

void TNodPlanningDay::Describe(TNodDescriptor& d) { NodDescribe(d, kVtSmall, kClassIdPlanningDay); }

void TNodPlanningDay::Action(int action) {
  // The base runs first and sets up the shared properties and periods; the profile is added on
  // creation only.
  TNodPlanning::Action(action);
  if (action != kActCreate) return;
  DeclareProperty(kPlnPropFirstDay, TNodPropPlanningDay::StaticClass(), kPropFlagsStored, 0);
  SetKindByte(kPlanningKindDay);
}

TNodName TNodPlanningDay::PropertyName(int32_t index) const {
  if (index == kPlnPropFirstDay) return TNodName("Day");
  return TNodPlanning::PropertyName(index);
}

TNodPropPlanningDay* TNodPlanningDay::Profile() const {
  return NodCast<TNodPropPlanningDay>(PropertyNode(kPlnPropFirstDay));
}

TNodPropPlanningDay* TNodPlanningDay::DayAt(int32_t local) {
  (void)local;
  // One profile serves every date, so the time asked for does not matter.
  return Profile();
}

void TNodPlanningDay::SetRange(int value, const TDateRec& start, bool whole, const TDateRec& end) {
  TNodPropPlanningDay* d = Profile();
  if (d == nullptr) return;
  // The day field of the records is not used. The end minute is part of the range, and an end
  // before the start wraps past midnight.
  const bool changed = whole ? d->Fill(uint8_t(value), 1, kDaySlots)
                             : d->SetRange(uint8_t(value), start.hour, start.minute, end.hour,
                                           end.minute);
  if (changed) modified_ = true;
}

void TNodPlanningWeek::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtSmall, kClassIdPlanningWeek);
}

void TNodPlanningWeek::Action(int action) {
  TNodPlanning::Action(action);
  if (action != kActCreate) return;
  // The ids follow the weekdays from Monday, which Profile relies on when it adds weekday - 1.
  for (int i = 0; i < 7; ++i)
    DeclareProperty(kPlnPropFirstDay + i, TNodPropPlanningDay::StaticClass(), kPropFlagsStored, 0);
  SetKindByte(kPlanningKindWeek);
}

TNodName TNodPlanningWeek::PropertyName(int32_t index) const {
  static constexpr const char* kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
  if (index >= kPlnPropFirstDay && index < kPlnPropFirstDay + 7)
    return TNodName(kDays[index - kPlnPropFirstDay]);
  return TNodPlanning::PropertyName(index);
}

TNodPropPlanningDay* TNodPlanningWeek::Profile(int weekday) const {
  // A weekday outside 1..7 would reach the id of another property.
  if (weekday < 1 || weekday > 7) return nullptr;
  return NodCast<TNodPropPlanningDay>(PropertyNode(kPlnPropFirstDay + weekday - 1));
}

TNodPropPlanningDay* TNodPlanningWeek::DayAt(int32_t local) { return Profile(DayOfWeek(local)); }

void TNodPlanningWeek::SetRange(int value, const TDateRec& start, bool whole, const TDateRec& end) {
  // Records carry the weekday in their day field (1 Monday .. 7 Sunday).
  auto quarter = [](const TDateRec& r) {
    // Counts quarter-hours from Monday 0:00, starting at 0: Tuesday 8:00 is 96 + 32 = 128.
    return (r.day - 1) * 96 + r.hour * 4 + r.minute * 60 / 900;
  };
  int from = 0;
  // 7 x 96 - 1, the last quarter-hour of the week.
  int to = 671;
  if (!whole) {
    from = quarter(start);
    const int qe = quarter(end);
    // The end itself lies outside the range, unlike in the day kind: Tuesday 8:00 to 10:00 gives
    // 128..135. An empty or reversed range changes nothing and does not wrap.
    to = qe - 1;
    if (qe == 0 || to < from) return;
  }
  bool changed = false;
  for (int i = from / 96; i <= to / 96 && i < 7; ++i) {
    TNodPropPlanningDay* d = Profile(i + 1);
    if (d == nullptr) continue;
    // Only the first and last day can be partial. Monday 22:00 to Tuesday 6:00 gives 88..119, that
    // is slots 89..96 on Monday and 1..24 on Tuesday; days between are filled whole.
    const int first = i == from / 96 ? from % 96 + 1 : 1;
    const int last = i == to / 96 ? to % 96 + 1 : 96;
    changed |= d->Fill(uint8_t(value), first, last);
  }
  // Set once after all the days, and only if a slot really changed.
  if (changed) modified_ = true;
}
