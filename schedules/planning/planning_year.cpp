// The yearly planning: a day type per calendar day of 2007..2049 (Data),
// and the day types TD0..TD14 with their profiles.
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodPlanningDayType, TNodVarStr31)
BRIXY_NOD_CLASS_DEFINE(TNodPlanningYear, TNodPlanning)

// ---- day types ----------------------------------------------------------------------

void TNodPlanningDayType::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, kClassIdPlanningDayType);
}

// The base class runs first; the table's properties are declared only on creation, so other
// actions go to the base class alone.
void TNodPlanningDayType::Action(int action) {
  TNodVarStr31::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
}

// One static table serves the declaration in Action and the reads and writes in GetProperty and
// SetProperty, so a property added here reaches all three. Its name still has to be added to
// PropertyName.
const TPropTable<TNodPlanningDayType>& TNodPlanningDayType::Props() {
  using P = TProps<TNodPlanningDayType>;
  using T = TNodPlanningDayType;
  // Day is a child node holding the profile that Profile returns. Color lives in color_, and its
  // writes go through PutColor instead of a direct assignment.
  static constexpr P::Row kRows[] = {
      P::Declared({kDayTypePropDay, &TNodPropPlanningDay::StaticClass, kPropFlagsStored, 0}),
      P::String({kDayTypePropColor, kVString, kPropFlagsStored, 0}, &T::color_, 7)
          .WrittenBy([](T& t, int32_t index, const TVODRecord& rec) {
            return t.PutColor(index, rec, t.color_);
          }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodPlanningDayType::PropertyName(int32_t index) const {
  if (index == kDayTypePropDay) return TNodName("Day");
  if (index == kDayTypePropColor) return TNodName("Color");
  return TNodVarStr31::PropertyName(index);
}

bool TNodPlanningDayType::GetProperty(int32_t index, TVODRecord& rec) {
  // An answer from the table, even a false one, ends the lookup; the base class is asked only when
  // the table gives none.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarStr31::GetProperty(index, rec);
}

bool TNodPlanningDayType::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarStr31::SetProperty(index, rec);
}

void TNodPlanningDayType::Changed(TNod* node) {
  TNodVarStr31::Changed(node);
  // An edit inside the day profile has to mark the planning that owns this day type, since that
  // planning keeps the dirty state. Changes of this node itself are left to the base class.
  if (node != this && node->PropertyIndex() == kDayTypePropDay)
    if (auto* planning = NodCast<TNodPlanning>(AncestorOfClass(TNodPlanning::StaticClass())))
      planning->MarkDirty();
}

// Reads the number back from the node name: "TD12" gives 12, while "TD", "TDx" and "Day1" give -1.
// It is the reverse of the name that DayTypeNode builds.
int TNodPlanningDayType::Number() const {
  const TNodName own = GetName();  // the view below points into it
  const std::string_view name = own.View();
  if (name.size() < 3 || name.substr(0, 2) != "TD") return -1;
  int n = 0;
  for (char c : name.substr(2)) {
    if (c < '0' || c > '9') return -1;
    // For "TD12", n goes from 0 to 1, then to 1 * 10 + 2 = 12.
    n = n * 10 + (c - '0');
  }
  return n;
}

TNodPropPlanningDay* TNodPlanningDayType::Profile() const {
  return NodCast<TNodPropPlanningDay>(PropertyNode(kDayTypePropDay));
}

// ---- the yearly planning ------------------------------------------------------------

void TNodPlanningYear::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtSmall, kClassIdPlanningYear);
}

void TNodPlanningYear::Action(int action) {
  TNodPlanning::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    SetKindByte(kPlanningKindYear);
    return;
  }
  if (action != kActStart) return;
  // Day types are made only when there are none, so existing ones are never doubled. Names count
  // from 0 and texts from 1: TD0 gets the planning word followed by "1", TD1 the word followed by
  // "2".
  if (DayTypeCount() == 0) {
    const std::string word(GetLangText(kPlnTextPlanningWord));
    AddOrRemoveDayType(word + "1", true);
    AddOrRemoveDayType(word + "2", true);
  }
  // AddOrRemoveDayType already colours what it makes, so this fills in day types that exist
  // without a colour. Lookup is by name, hence the null test in case a number is absent.
  for (int n = 0; n < DayTypeCount(); ++n)
    if (TNodPlanningDayType* t = DayTypeNode(n); t != nullptr && t->Color().empty())
      t->SetColor(PlanningDefaultColor(n));
}

TNodName TNodPlanningYear::PropertyName(int32_t index) const {
  if (index == kPlnPropFirstDay) return TNodName("Data");
  if (index == kPlnPropYearSaturday) return TNodName("Saturday");
  if (index == kPlnPropYearSunday) return TNodName("Sunday");
  return TNodPlanning::PropertyName(index);
}

const TPropTable<TNodPlanningYear>& TNodPlanningYear::Props() {
  using P = TProps<TNodPlanningYear>;
  using T = TNodPlanningYear;
  static constexpr P::Row kRows[] = {
      P::Computed({kPlnPropFirstDay, &TNodPropVirtualBLOB::StaticClass, kPropFlagsStored, 0},
                  [](T& y, TVODRecord& rec) {
                    // The buffer is made on the first read and belongs to the node, because the
                    // record is handed a bare pointer to it. Each later read refills the same
                    // buffer from data_.
                    if (!y.blob_) y.blob_ = std::make_unique<TBuffer>();
                    y.blob_->SetStr(y.data_);
                    MakeValueBLOB(rec, y.blob_.get());
                    return true;
                  },
                  [](T& y, int32_t index, const TVODRecord& rec) {
                    // Only a whole year table is taken.
                    if (rec.ValueType != kVtBLOB || rec.Blob == nullptr ||
                        rec.Blob->Count() != kYearDataSize)
                      return false;
                    // The size was checked just above, and it must stay exact: DayType and
                    // SetDayType index data_ by year and day without looking at its length.
                    const std::string next(reinterpret_cast<const char*>(rec.Blob->Data()),
                                           kYearDataSize);
                    // Writing an identical table is accepted, but neither marks the planning dirty
                    // nor notifies a change.
                    if (next != y.data_) {
                      y.data_ = next;
                      y.MarkDirty();
                      y.NotifyChildChange(index);
                    }
                    return true;
                  }),
      P::Bool({kPlnPropYearSaturday, kVBool, kPropFlagsStored, 0}, &T::saturday_).AnswersChange(),
      P::Bool({kPlnPropYearSunday, kVBool, kPropFlagsStored, 0}, &T::sunday_).AnswersChange(),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodPlanningYear::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPlanning::GetProperty(index, rec);
}

bool TNodPlanningYear::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPlanning::SetProperty(index, rec);
}

// Years count from 2000, so 2026 is passed as 26, and days run from 1 to 366. False means either a
// date out of range or a day that already had this value; true means the table changed.
bool TNodPlanningYear::SetDayType(int year, int day, int value) {
  if (year < kYearFirst - 2000 || year > kYearLast - 2000 || day < 1 || day > 366) return false;
  // Two days share a byte: days 1 and 2 of a year use its byte 0, days 3 and 4 byte 1, and day 366
  // byte 182. The reference points into data_, so the assignment below changes the table in place.
  uint8_t& b = reinterpret_cast<uint8_t&>(
      data_[size_t((year - (kYearFirst - 2000)) * kYearDataBytes + (day - 1) / 2)]);
  // Only the low four bits fit a half-byte, so 17 would be stored as 1. With b = 0x21 and v = 5,
  // an odd day gives 0x25 and an even day 0x51; the neighbouring day keeps its half.
  const uint8_t v = uint8_t(value & 15);
  // Odd days in the low half-byte: the opposite order of a day profile.
  const uint8_t next = (day & 1) != 0 ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
  MarkDirty();
  if (next == b) return false;
  b = next;
  return true;
}

// Takes the same year and day ranges as SetDayType. A date outside them gives 0, which is also the
// number of the first day type, so callers need no error case.
int TNodPlanningYear::DayType(int year, int day) const {
  if (year < kYearFirst - 2000 || year > kYearLast - 2000 || day < 1 || day > 366) return 0;
  const uint8_t b =
      uint8_t(data_[size_t((year - (kYearFirst - 2000)) * kYearDataBytes + (day - 1) / 2)]);
  // With b = 0x21, the odd day has type 1 and the even day type 2.
  return (day & 1) != 0 ? b & 15 : b >> 4;
}

// Finds a day type by its name, not its position among the children. A negative number gives null.
TNodPlanningDayType* TNodPlanningYear::DayTypeNode(int n) const {
  if (n < 0) return nullptr;
  return NodCast<TNodPlanningDayType>(
      ChildByNameOfClass("TD" + std::to_string(n), TNodPlanningDayType::StaticClass()));
}

int TNodPlanningYear::DayTypeCount() const {
  return CountChildrenOfClass(TNodPlanningDayType::StaticClass());
}

std::string TNodPlanningYear::DayTypeColor(int n) {
  TNodPlanningDayType* t = DayTypeNode(n);
  // A stored colour counts only when it is exactly seven characters long; an empty one, or a
  // number without a node, gets the default colour for n.
  if (t != nullptr && t->Color().size() == 7) return t->Color();
  return PlanningDefaultColor(n);
}

// Day types are added and removed only at the end, which keeps their numbers running from 0
// without gaps. With three present, adding makes TD3 and removing deletes TD2. The text is used
// only when adding; false means a limit was reached or the child could not be made.
bool TNodPlanningYear::AddOrRemoveDayType(std::string_view text, bool add) {
  const int count = DayTypeCount();
  if (add) {
    if (count >= kPlanningMaxDayTypes) return false;
    TNod* t = AddChild(TNodPlanningDayType::StaticClass(), "TD" + std::to_string(count),
                       State() == kNodRunning);
    if (t == nullptr) return false;
    t->SetText(text);
    if (auto* type = NodCast<TNodPlanningDayType>(t)) type->SetColor(PlanningDefaultColor(count));
  } else {
    if (count <= kPlanningMinDayTypes) return false;
    // The calendar is not rewritten here: days that carry the removed number keep it in data_, and
    // DayAt uses TD0 for them until that number exists again.
    TNod::Free(DayTypeNode(count - 1));
  }
  MarkDirty();
  return true;
}

// Goes from a local time to its date, from the date to the half-byte in data_, and from that
// number to the day type's profile.
TNodPropPlanningDay* TNodPlanningYear::DayAt(int32_t local) {
  const TDateRec date = SecsToDateRec(local);
  const int n = DayType(date.year, DayOfYear(date));
  TNodPlanningDayType* t = DayTypeNode(n);
  // A calendar number without a day type falls back to TD0; the result is null when TD0 is absent
  // too.
  if (t == nullptr) t = DayTypeNode(0);
  return t != nullptr ? t->Profile() : nullptr;
}
