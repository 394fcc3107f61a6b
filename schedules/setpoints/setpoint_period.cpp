/*
 * Keeps a plan as tree nodes whose fields double as stored properties. Each class has a static
 * table of rows that serves property reads and writes by index, and what the table does not serve
 * goes to the base class; the setters bypass the table and store straight into the field. A period
 * also holds list_, its own order of setpoint children, which can differ from the children in the
 * tree: MakeSetPoint creates or recovers a child, and the caller lists it. Code that changes list_
 * ends with SyncCount, so that the stored count follows the list.
 */
#include "schedules/setpoints/setpoint_period.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "schedules/setpoints/setpoint_list.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRecurrence, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodSetPoint, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodPeriod, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodPeriodEvt, TNodPeriod)

namespace {

// Eight characters long, the number that TNodSetPoint::Number() skips; changing the prefix means
// changing that number too.
constexpr const char* kSetPointPrefix = "SetPoint";

// The number after the prefix's length in a name; 0 without digits.
int NumberAfter(std::string_view name, size_t prefix) {
  // Only the length of the prefix is checked, not its text. A name that ends with the prefix has
  // no number and gives 0.
  if (name.size() <= prefix) return 0;
  int n = 0;
  for (char c : name.substr(prefix)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    // The cap is tested after each digit, so n is at most 100000 before the next multiplication
    // and an int cannot overflow, however long the name is.
    if (n > 100000) return 0;
  }
  return n;
}

// A text record of digits (or "-1") is a number; any other text a colour.
int32_t ColorOfRecord(const TVODRecord& rec) {
  // Records that are not text carry the colour as a number already.
  if (rec.ValueType != kVtString) return ValueAsLong(rec);
  const std::string_view text = rec.Text();
  // all_of is true for an empty range, so without the empty() test an empty text would count as a
  // number.
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  if (digits || text == "-1") return TextToIntLoose(text);
  return ColorFromText(text, -1);
}

}  // namespace

// ---- rules --------------------------------------------------------------------------------

void TNodRecurrence::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBoolean, 0);
}

const TPropTable<TNodRecurrence>& TNodRecurrence::Props() {
  using P = TProps<TNodRecurrence>;
  using T = TNodRecurrence;
  // The bounds of 0 to 255 match Rule(), which casts each of these fields to uint8_t.
  static constexpr P::Row kRows[] = {
      P::Short({kRecPropType, kVShort, kPropFlagsStored, 0}, &T::type_, 0, 255),
      P::Short({kRecPropNbOnType, kVShort, kPropFlagsStored, 0}, &T::nb_on_type_, 0, 255),
      P::Short({kRecPropNbOccur, kVShort, kPropFlagsStored, 0}, &T::nb_occur_, 0, 255),
      P::Short({kRecPropWeekNum, kVShort, kPropFlagsStored, 0}, &T::week_num_, 0, 255),
      P::Short({kRecPropMonthNum, kVShort, kPropFlagsStored, 0}, &T::month_num_, 0, 255),
      P::Short({kRecPropDayNum, kVShort, kPropFlagsStored, 0}, &T::day_num_, 0, 255),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodRecurrence::Action(int action) {
  TNodVarBoolean::Action(action);
  // The rows are declared once, at creation, after the base class has handled the action.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodRecurrence::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {"Type",    "NbOnType", "NbOccur",
                                           "WeekNum", "MonthNum", "DayNum"};
  // The name is found by index - 1, so the ids must run from 1 without gaps, in the order of
  // kNames.
  if (index >= kRecPropType && index <= kRecPropDayNum) return TNodName(kNames[index - 1]);
  return TNodVarBoolean::PropertyName(index);
}

bool TNodRecurrence::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is final even when it is false; only an index it does not serve reaches the
  // base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodRecurrence::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

TRecurrenceRule TNodRecurrence::Rule() const {
  // The values are matched by position, so their order must follow the fields of TRecurrenceRule.
  return {uint8_t(type_),     uint8_t(nb_on_type_), uint8_t(nb_occur_),
          uint8_t(week_num_), uint8_t(month_num_),  uint8_t(day_num_)};
}

void TNodRecurrence::SetRule(const TRecurrenceRule& r) {
  StoreShort(kRecPropType, r.Type, type_);
  StoreShort(kRecPropNbOnType, r.NbOnType, nb_on_type_);
  StoreShort(kRecPropNbOccur, r.NbOccur, nb_occur_);
  StoreShort(kRecPropWeekNum, r.WeekNum, week_num_);
  StoreShort(kRecPropMonthNum, r.MonthNum, month_num_);
  StoreShort(kRecPropDayNum, r.DayNum, day_num_);
}

// ---- setpoints ----------------------------------------------------------------------------

void TNodSetPoint::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBoolean, 0);
}

const TPropTable<TNodSetPoint>& TNodSetPoint::Props() {
  using P = TProps<TNodSetPoint>;
  using T = TNodSetPoint;
  // Two rows differ from plain storage: Value is read through GetLiveValue, so a reader of the
  // property does not get value_, and Color is written through SetColorRow, which also accepts
  // text.
  static constexpr P::Row kRows[] = {
      P::Long({kSptPropStartOffset, kVLong, kPropFlagsStored, 0}, &T::start_offset_),
      P::Long({kSptPropDuration, kVLong, kPropFlagsStored, 0}, &T::duration_),
      P::Double({kSptPropValue, kVDouble, kPropFlagsStored, 0}, &T::value_)
          .ReadBy(&T::GetLiveValue),
      P::Text({kSptPropLabel, kVString, kPropFlagsStored, 0}, &T::label_, kSetPointTextMax),
      P::Text({kSptPropDescription, kVString, kPropFlagsStored, 0}, &T::description_,
              kSetPointTextMax),
      P::Short({kSptPropIndex, kVShort, kPropFlagsStored, 0}, &T::index_, 0, 255),
      P::Long({kSptPropColor, kVLong, kPropFlagsStored, 0}, &T::color_).WrittenBy(&T::SetColorRow),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSetPoint::GetLiveValue(TNodSetPoint& self, TVODRecord& rec) {
  TNodRessSetPointsPlannedList* list = self.List();
  // Without a list there is no live value and the read fails; it does not fall back on value_,
  // which stays available through StoredValue().
  if (list == nullptr) return false;
  MakeValueDouble(rec, list->SetPointValueOr0(self.index_));
  return true;
}

bool TNodSetPoint::SetColorRow(TNodSetPoint& self, int32_t index, const TVODRecord& rec) {
  // The record is converted first, so color_ holds a number whether the writer sent digits, a
  // colour text or a numeric record.
  self.StoreLong(index, ColorOfRecord(rec), self.color_);
  return true;
}

void TNodSetPoint::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSetPoint::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {"StartOffset", "Duration", "Value", "SPLabel",
                                           "Description", "Index",    "Color"};
  if (index >= kSptPropStartOffset && index <= kSptPropColor) return TNodName(kNames[index - 1]);
  return TNodVarBoolean::PropertyName(index);
}

bool TNodSetPoint::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodSetPoint::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

int TNodSetPoint::Number() const {
  // 8 is the length of kSetPointPrefix.
  return NumberAfter(GetName().View(), 8);
}

void TNodSetPoint::SetLabel(std::string_view v) {
  StoreString(kSptPropLabel, v.substr(0, kSetPointTextMax), label_, kSetPointTextMax);
}

void TNodSetPoint::SetDescription(std::string_view v) {
  StoreString(kSptPropDescription, v.substr(0, kSetPointTextMax), description_, kSetPointTextMax);
}

void TNodSetPoint::SetIndex(int v) {
  // The clamp comes before the cast, as a large int would not fit an int16_t: 70000 becomes 255.
  StoreShort(kSptPropIndex, int16_t(std::clamp(v, 0, 255)), index_);
}

void TNodSetPoint::Reset() {
  // The negative offset is what marks the slot as free; SetCount looks at nothing else when it
  // decides what to free. The node itself stays in the tree, and in list_ if it was listed.
  SetStartOffset(-1);
  SetDuration(0);
  SetStoredValue(0);
  SetLabel({});
  SetDescription({});
  SetIndex(0);
  SetColor(-1);
}

TNodRessSetPointsPlannedList* TNodSetPoint::List() const {
  TNod* period = Parent();
  return period != nullptr ? NodCast<TNodRessSetPointsPlannedList>(period->Parent()) : nullptr;
}

// ---- periods ------------------------------------------------------------------------------

void TNodPeriod::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBoolean, 0);
}

const TPropTable<TNodPeriod>& TNodPeriod::Props() {
  using P = TProps<TNodPeriod>;
  using T = TNodPeriod;
  // Recurence and Reset are child nodes and have no field here. The setpoints are not in the table
  // either: MakeSetPoint declares them one by one. The event period shares these rows, so NbMaxSp
  // may go up to kSpMaxEventSetPoints and MaxSetPoints() lowers it for a plain period.
  static constexpr P::Row kRows[] = {
      P::Text({kPerPropLabel, kVString, kPropFlagsStored, 0}, &T::label_, kSetPointTextMax),
      P::Text({kPerPropDescription, kVString, kPropFlagsStored, 0}, &T::description_,
              kSetPointTextMax),
      P::Long({kPerPropDateStart, kVLong, kPropFlagsStored, 0}, &T::date_start_),
      P::Long({kPerPropDateEnd, kVLong, kPropFlagsStored, 0}, &T::date_end_),
      P::Short({kPerPropPriority, kVShort, kPropFlagsStored, 0}, &T::priority_, 0, kSpMaxPeriods),
      P::Long({kPerPropCreatorId, kVLong, kPropFlagsStored, 0}, &T::creator_id_),
      P::Long({kPerPropCreateDate, kVLong, kPropFlagsStored, 0}, &T::create_date_),
      P::Long({kPerPropUpdaterId, kVLong, kPropFlagsStored, 0}, &T::updater_id_),
      P::Long({kPerPropUpdateDate, kVLong, kPropFlagsStored, 0}, &T::update_date_),
      P::Short({kPerPropCountIndex, kVShort, kPropFlagsStored, 0}, &T::count_index_, 0,
               kSpMaxEventSetPoints),
      P::Bool({kPerPropHasRecurence, kVBool, kPropFlagsStored, 0}, &T::has_recurence_),
      P::Declared({kPerPropRecurence, &TNodRecurrence::StaticClass, kPropFlagsStored, 0}),
      P::Short({kPerPropStatus, kVShort, kPropFlagsStored, 0}, &T::status_, 0, 2),
      P::Short({kPerPropType, kVShort, kPropFlagsStored, 0}, &T::type_, 0, 3),
      P::Declared({kPerPropReset, &TNodPropProcedure::StaticClass, kPropFlagsStored, 0}),
      P::Short({kPerPropNbMaxSp, kVShort, kPropFlagsStored, 0}, &T::nb_max_sp_, 0,
               kSpMaxEventSetPoints),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodPeriod::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action == kActCreate) {
    // DefaultMaxSetPoints is virtual, so an event period gets its own larger limit and number of
    // slots from this same code.
    nb_max_sp_ = int16_t(DefaultMaxSetPoints());
    Props().Declare(*this);
    // The new slots are listed without SyncCount, so count_index_ does not yet tell how many there
    // are. At start, SetCount compares it with the real size of the list.
    for (int n = 1; n <= DefaultMaxSetPoints(); ++n)
      if (TNodSetPoint* sp = MakeSetPoint(n)) list_.push_back(sp);
    return;
  }
  if (action == kActStart) {
    // The table declares a rule child for each new period; one that does not repeat loses it here.
    if (!has_recurence_) DropRecurrence();
    SetCount(count_index_);
  }
}

TNodName TNodPeriod::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {
      "PeriodLabel", "Description", "DateStart",  "DateEnd",    "Priority",     "CreatorId",
      "CreateDate",  "UpdaterId",   "UpdateDate", "CountIndex", "HasRecurence", "Recurence",
      "Status",      "Type",        "Reset",      "NbMaxSp"};
  if (index >= kPerPropLabel && index <= kPerPropNbMaxSp) return TNodName(kNames[index - 1]);
  // This numbering must stay the same as in MakeSetPoint: kPerPropFirstSetPoint is "SetPoint1",
  // the next index "SetPoint2". The range covers the larger event period for both kinds.
  if (index >= kPerPropFirstSetPoint && index < kPerPropFirstSetPoint + kSpMaxEventSetPoints)
    return TNodName(kSetPointPrefix + std::to_string(index - kPerPropFirstSetPoint + 1));
  return TNodVarBoolean::PropertyName(index);
}

bool TNodPeriod::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodPeriod::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

void TNodPeriod::Changed(TNod* node) {
  TNodVarBoolean::Changed(node);
  // Writing true to the Reset child works as a command. The parent test keeps out nodes from
  // deeper levels whose property index happens to be the same.
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kPerPropReset &&
      node->AsBoolean())
    Reset();
}

void TNodPeriod::ChildRemoved(TNod* child) {
  TNodVarBoolean::ChildRemoved(child);
  // A child can be deleted from outside this class, and list_ would then keep a dangling pointer.
  // For a child that is not listed this does nothing.
  list_.erase(std::remove(list_.begin(), list_.end(), child), list_.end());
}

void TNodPeriod::SetLabel(std::string_view v) {
  StoreString(kPerPropLabel, v.substr(0, kSetPointTextMax), label_, kSetPointTextMax);
}
void TNodPeriod::SetDescription(std::string_view v) {
  StoreString(kPerPropDescription, v.substr(0, kSetPointTextMax), description_, kSetPointTextMax);
}
void TNodPeriod::SetDateStart(int32_t v) {
  StoreLong(kPerPropDateStart, v, date_start_);
}
void TNodPeriod::SetDateEnd(int32_t v) {
  StoreLong(kPerPropDateEnd, v, date_end_);
}
void TNodPeriod::SetPriority(int v) {
  // The setters do not pass through the table, so this one and those for status and type clamp to
  // the same ranges as their rows.
  StoreShort(kPerPropPriority, int16_t(std::clamp(v, 0, kSpMaxPeriods)), priority_);
}
void TNodPeriod::SetCreatorId(int32_t v) {
  StoreLong(kPerPropCreatorId, v, creator_id_);
}
void TNodPeriod::SetCreateDate(int32_t v) {
  StoreLong(kPerPropCreateDate, v, create_date_);
}
void TNodPeriod::SetUpdaterId(int32_t v) {
  StoreLong(kPerPropUpdaterId, v, updater_id_);
}
void TNodPeriod::SetUpdateDate(int32_t v) {
  StoreLong(kPerPropUpdateDate, v, update_date_);
}
void TNodPeriod::SetHasRecurence(bool on) {
  // Sets the flag only. Making or freeing the rule child is left to EnsureRecurrence and
  // DropRecurrence.
  StoreBoolean(kPerPropHasRecurence, on, has_recurence_);
}
void TNodPeriod::SetStatus(int v) {
  StoreShort(kPerPropStatus, int16_t(std::clamp(v, 0, 2)), status_);
}
void TNodPeriod::SetType(int v) {
  StoreShort(kPerPropType, int16_t(std::clamp(v, 0, 3)), type_);
}

int TNodPeriod::Number() const {
  // 6 is the length of "Period".
  return NumberAfter(GetName().View(), 6);
}

TNodRecurrence* TNodPeriod::Recurrence() const {
  return NodCast<TNodRecurrence>(
      PropertyNodeOfClass(kPerPropRecurence, TNodRecurrence::StaticClass()));
}

TNodRecurrence* TNodPeriod::EnsureRecurrence() {
  if (TNodRecurrence* r = Recurrence()) return r;
  // HasRecurence is left as it is, so a caller must also turn it on before Repeats() becomes true.
  return NodCast<TNodRecurrence>(Props().Declare(*this, kPerPropRecurence));
}

void TNodPeriod::DropRecurrence() {
  // A pointer obtained earlier from Recurrence() must not be used after this.
  DeleteProperty(kPerPropRecurence, TNodRecurrence::StaticClass());
  SetHasRecurence(false);
}

bool TNodPeriod::Repeats() const {
  // Both are tested because flag and child are set separately; SetPointStart relies on this when
  // it uses the rule without a null check.
  return has_recurence_ && Recurrence() != nullptr;
}

int TNodPeriod::DefaultMaxSetPoints() const {
  return kSpMaxSetPoints;
}

int TNodPeriod::MaxSetPoints() const {
  const int limit = DefaultMaxSetPoints();
  // For a plain period with a default of 20, a NbMaxSp of 0 gives 20, 5 gives 5 and 60 gives 20.
  return nb_max_sp_ < 1 ? limit : std::min<int>(nb_max_sp_, limit);
}

int32_t TNodPeriod::SetPointStart(int32_t offset) const {
  // The leading :: is needed, since the member of the same name hides the free function. A null
  // rule stands for a period that does not repeat.
  if (!Repeats()) return ::SetPointStart(date_start_, offset, nullptr);
  const TRecurrenceRule rule = Recurrence()->Rule();
  return ::SetPointStart(date_start_, offset, &rule);
}

TNodRessSetPointsPlannedList* TNodPeriod::List() const {
  return NodCast<TNodRessSetPointsPlannedList>(Parent());
}

TNodSetPoint* TNodPeriod::MakeSetPoint(int n) {
  // FreeSetPointNumber returns 0 when it finds no number, and that 0 ends here as null.
  if (n < 1 || n > kSpMaxEventSetPoints) return nullptr;
  // A slot of that number left unlisted is taken again as it is.
  const std::string name = kSetPointPrefix + std::to_string(n);
  if (auto* old = NodCast<TNodSetPoint>(ChildByNameOfClass(name, TNodSetPoint::StaticClass()))) {
    if (std::find(list_.begin(), list_.end(), old) == list_.end()) {
      // Clearing the slot removes what its last use left, so the caller gets a free one, as with a
      // new node.
      old->Reset();
      return old;
    }
    // The number is in use by a listed setpoint. Callers that fill the list skip this null.
    return nullptr;
  }
  return NodCast<TNodSetPoint>(DeclareProperty(kPerPropFirstSetPoint + n - 1,
                                               TNodSetPoint::StaticClass(), kPropFlagsStored, 0));
}

void TNodPeriod::SyncCount() {
  StoreShort(kPerPropCountIndex, int16_t(list_.size()), count_index_);
}

void TNodPeriod::FreeSetPoint(TNodSetPoint* sp) {
  // Unlisted before deletion, so list_ at no time holds a deleted node. The count is not stored
  // here: SetCount and PurgeFrom do that once, after their loops.
  list_.erase(std::remove(list_.begin(), list_.end(), sp), list_.end());
  DeleteChild(sp);
}

std::vector<TNodSetPoint*> TNodPeriod::SortedByOffset(bool descending) const {
  // Sorting a copy leaves the list order alone and lets SetCount free setpoints while it walks the
  // result. Equal offsets keep their list order, and free slots come first when ascending, last
  // when descending.
  std::vector<TNodSetPoint*> sorted = list_;
  std::stable_sort(sorted.begin(), sorted.end(), [&](TNodSetPoint* a, TNodSetPoint* b) {
    return descending ? a->StartOffset() > b->StartOffset() : a->StartOffset() < b->StartOffset();
  });
  return sorted;
}

// The result can differ from n. With 20 listed, 4 of them in use and n = 3, the 16 free slots go
// and the 4 stay, so the final SyncCount replaces the stored 3 with 4.
void TNodPeriod::SetCount(int n) {
  n = std::clamp(n, 0, MaxSetPoints());
  const int count = Count();
  if (n == count) return;
  StoreShort(kPerPropCountIndex, int16_t(n), count_index_);
  if (count < n) {
    for (int k = count + 1; k <= n; ++k)
      if (TNodSetPoint* sp = MakeSetPoint(k)) list_.push_back(sp);
  } else {
    // Only free slots go, whatever the count asked for.
    for (TNodSetPoint* sp : SortedByOffset(true))
      if (sp->StartOffset() < 0) FreeSetPoint(sp);
  }
  SyncCount();
}

int TNodPeriod::FreeSetPointNumber() const {
  if (list_.empty()) return 1;
  if (Count() >= MaxSetPoints()) return 0;
  std::vector<int> numbers;
  for (const TNodSetPoint* sp : list_) numbers.push_back(sp->Number());
  std::sort(numbers.begin(), numbers.end());
  // Sorted numbers that start at 1 and end at the count have no gap: 1, 2, 3 gives 4.
  if (numbers.front() == 1 && numbers.back() == Count()) return Count() + 1;
  if (numbers.front() > 1) return 1;
  // Searches a gap by child name, so an unlisted child counts as taken: with 1, 2 and 5 listed and
  // an unlisted 3, the answer is 4.
  for (int n = 1; n <= kSpMaxEventSetPoints; ++n)
    if (ChildByName(kSetPointPrefix + std::to_string(n)) == nullptr) return n;
  return 0;
}

TNodSetPoint* TNodPeriod::NewSetPoint() {
  if (Count() >= MaxSetPoints()) return nullptr;
  // The setpoint is not listed yet, so call AddSetPoint before asking for another. With 1 to 3
  // listed, a second call would find "SetPoint4" unlisted, reset it and return the same node.
  return MakeSetPoint(FreeSetPointNumber());
}

void TNodPeriod::AddSetPoint(TNodSetPoint* sp) {
  if (sp == nullptr || sp->Parent() != this) return;
  // A reused setpoint may still be listed, as those from TNodPeriodEvt::NewSetPoint are; the
  // search keeps it from being listed twice.
  if (std::find(list_.begin(), list_.end(), sp) == list_.end()) list_.push_back(sp);
  SyncCount();
}

bool TNodPeriod::PurgeFrom(int32_t t) {
  bool removed = false;
  const bool repeats = Repeats();
  // Goes from the end because FreeSetPoint erases from list_: the entries still to be visited keep
  // their indices.
  for (size_t i = list_.size(); i-- > 0;) {
    TNodSetPoint* sp = list_[i];
    // SetPointStart gives local time and t is UTC, hence the conversion. A setpoint that starts
    // exactly at t stays.
    if (repeats || LocalToUTC(SetPointStart(sp->StartOffset())) > t) {
      FreeSetPoint(sp);
      removed = true;
    }
  }
  if (removed) SyncCount();
  return removed;
}

void TNodPeriod::Reset() {
  // With 0 as the limit, any setpoint that starts after time 0 is freed. When nothing was removed
  // the dates stay untouched.
  if (!PurgeFrom(0)) return;
  SetDateStart(UTCNow());
  SetDateEnd(kNoEnd);
  SetUpdateDate(UTCNow());
}

void TNodPeriod::AppendDefaultSetPoint(std::string_view label, std::string_view description,
                                       int32_t color, int index, double value) {
  TNodSetPoint* sp = nullptr;
  int32_t start = 0;
  if (!list_.empty()) {
    std::vector<TNodSetPoint*> sorted = SortedByOffset(true);
    // Descending order puts the latest start in front and the earliest at the back. With a period
    // start of 1000, a latest offset of 200 and a time now of 1500, the duration is 300 and the
    // new start offset 200 + 300 = 500.
    TNodSetPoint* latest = sorted.front();
    // The previous default ends now; the new one starts where it ends.
    const int32_t duration = UTCNow() - (date_start_ + latest->StartOffset());
    if (Count() >= MaxSetPoints()) {
      // A full period gives up its earliest setpoint. The duration had to be computed before this
      // Reset, which wipes the offset if that setpoint is also the latest.
      sp = sorted.back();
      sp->Reset();
    }
    if (latest != sp) latest->SetDuration(duration);
    start = latest->StartOffset() + duration;
    // With room for a single setpoint, the latest is the one just reset and its offset is now -1.
    // The sum above would give 299 in the example, so the start is taken from the clock: 1500 -
    // 1000 = 500.
    if (latest == sp) start = UTCNow() - date_start_;
  }
  if (sp == nullptr) sp = NewSetPoint();
  if (sp == nullptr) return;
  sp->SetStartOffset(start);
  // The newest default stays open until the next call closes it with a real duration.
  sp->SetDuration(kNoEnd);
  sp->SetStoredValue(value);
  sp->SetLabel(label);
  sp->SetDescription(description);
  sp->SetIndex(index);
  sp->SetColor(color);
  AddSetPoint(sp);
}

// ---- the event period ---------------------------------------------------------------------

void TNodPeriodEvt::Action(int action) {
  // The base class must run first: it makes the slots and declares the properties that are set
  // below.
  TNodPeriod::Action(action);
  if (action != kActCreate) return;
  SetType(kPerTypeEvent);
  SetDescription(GetLangText(kSpTextEventPeriod));
  SetPriority(1);
}

int TNodPeriodEvt::DefaultMaxSetPoints() const {
  return kSpMaxEventSetPoints;
}

TNodSetPoint* TNodPeriodEvt::NewSetPoint() {
  if (Count() < MaxSetPoints()) return TNodPeriod::NewSetPoint();
  std::vector<TNodSetPoint*> sorted = SortedByOffset(false);
  if (sorted.empty()) return nullptr;
  TNodSetPoint* earliest = sorted.front();
  // Added in 64 bits so that a very long duration cannot wrap to a past time. With a start of
  // 1000, offset 200 and duration 300, the end is 1500: at 1499 the call returns null, from 1500
  // on the slot is reused.
  const int64_t end = int64_t(DateStart()) + earliest->StartOffset() + earliest->Duration();
  if (end > UTCNow()) return nullptr;
  // It keeps its place in list_, so the count does not change when the caller passes it to
  // AddSetPoint.
  earliest->Reset();
  return earliest;
}
