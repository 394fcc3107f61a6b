/*
 * Checks the time ranges typed for a weekday and works out from them which period is in force at
 * the local time. Text written to a day node goes through SetValue and the parser, which compares
 * it with the other periods of the same planning; the node then holds both the parsed ranges and
 * their text rewritten in normal form. Evaluate reads only the parsed ranges, through DayRanges,
 * to store the planning's value and then its advanced mode. A refused range leaves the other
 * period's text in the planning, where it stays until it is cleared or replaced.
 */
#include "schedules/planning/planning_plages.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "schedules/planning/planning_ids.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodPlanningDayPlg, TNodVarString)
BRIXY_NOD_CLASS_DEFINE(TNodPlanningPlages, TNodPlanning)

namespace {

// Takes v as zero or positive: 5 gives "05" and 125 gives "25".
std::string LastTwoDigits(int v) {
  return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10);
}

// Folds the time into one day first, so -60 reads as 23:59, and drops the seconds: an end cut to
// 35999 prints as "09:59".
std::string HourMinute(int32_t secs) {
  secs = (secs % 86400 + 86400) % 86400;
  return LastTwoDigits(secs / 3600) + ":" + LastTwoDigits(secs / 60 % 60);
}

// Field i (0-based) of a text cut at sep; empty past the end.
std::string_view Field(std::string_view text, char sep, int i) {
  // Skips i separators; when the text has fewer, the field is empty, which the time parser later
  // reads as invalid.
  size_t start = 0;
  for (int k = 0; k < i; ++k) {
    const size_t p = text.find(sep, start);
    if (p == std::string_view::npos) return {};
    start = p + 1;
  }
  const size_t end = text.find(sep, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

struct TRawRange {
  std::string s, e;
};

// Cuts each half to 15 characters; anything after a second ";" is ignored.
TRawRange RawRange(std::string_view text, int i) {
  const std::string_view field = Field(text, '|', i);
  TRawRange r{std::string(Field(field, ';', 0).substr(0, 15)),
              std::string(Field(field, ';', 1).substr(0, 15))};
  // Has to come before the time parser, which would clamp "24:00" to 23:00 and refuse "24" for
  // want of a colon. Only the end is treated this way.
  if (r.e == "24:00" || r.e == "24") r.e = "23:59";
  return r;
}

// A range's start and end as the parser takes them: "24:00" is 23:59, a
// missing end one minute after the start (within the day); -1 invalid.
void RangeTimes(std::string_view text, int i, int32_t& start, int32_t& end) {
  const TRawRange raw = RawRange(text, i);
  start = PlgRangeTime(raw.s);
  end = PlgRangeTime(raw.e);
  // "08:00;99:99" becomes 08:00 to 08:01. A start of 23:59 gets an end equal to itself, and the
  // parser then rejects the range as empty.
  if (start >= 0 && end < 0) end = std::min(start + 60, 23 * 3600 + 59 * 60);
}

}  // namespace

// Accepts one or two digits on each side of the first colon, so "8:5" is 08:05. A second colon
// fails the digit test.
int32_t PlgRangeTime(std::string_view text) {
  // Tested before anything else, because further down any text that comes out as 23:59 after
  // clamping is turned into -1.
  if (text == "23:59") return 23 * 3600 + 59 * 60;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon - 1 < 1 ||
      text.size() - colon - 1 > 2)
    return -1;
  int h = 0;
  int m = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    if (text[i] < '0' || text[i] > '9') return -1;
    (i < colon ? h : m) = (i < colon ? h : m) * 10 + (text[i] - '0');
  }
  // Clamps rather than refuses: "24:30" reads as 23:30 and "12:75" as 12:59.
  h = std::min(h, 23);
  m = std::min(m, 59);
  // "99:99" and the like read as 23:59: the page's unset mark.
  if (h == 23 && m == 59) return -1;
  return h * 3600 + m * 60;
}

// Needs count to be at most 4, the size of the array. Each range keeps its slot, so a dropped one
// shows as zeros between its neighbours.
std::string PlgRangesText(const TPlgRanges& ranges, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '|';
    const TPlgRange& r = ranges[size_t(i)];
    text += r.Set() ? HourMinute(r.Start) + ";" + HourMinute(r.End) : "00:00;00:00";
  }
  return text;
}

// Takes the ranges in order: reads one, cuts its end at later starts, drops it if its start is not
// after every earlier start, then asks the other periods. A dropped range leaves its slot unset
// and the following ones stay in place.
TPlgRanges PlgParseRanges(std::string_view text, int count, TPlgOverlapCheck* others,
                          std::string& error) {
  TPlgRanges out{};
  // The result has four slots, so a count outside 1..4 must not reach the loops.
  count = std::clamp(count, 1, 4);
  // Empty text clears the day and leaves error as it was.
  if (text.empty()) return out;
  for (int i = 0; i < count; ++i) {
    int32_t start = 0;
    int32_t end = 0;
    RangeTimes(text, i, start, end);
    // An invalid or reversed range ends the day's list.
    if (start < 0 || end < 0 || start >= end) break;
    // Later ranges are read as they will be stored (their missing end
    // included), so that a range of the same period never overlaps them.
    for (int j = count - 1; j > i; --j) {
      int32_t sj = 0;
      int32_t ej = 0;
      RangeTimes(text, j, sj, ej);
      // A later range that is itself invalid or reversed does not cut this one.
      if (sj < 0 || ej < 0 || sj >= ej) continue;
      // In "08:00;11:00|10:00;12:00" the first end, 39600, is past the second start, 36000, and
      // becomes 35999. A range ending exactly at the next start also loses its last second.
      if (end >= sj && start < sj) end = sj - 1;
    }
    // Starts must strictly increase. In "10:00;12:00|08:00;09:00" the second start, 28800, is
    // below the first, 36000, so the second range is dropped. Earlier starts are taken from the
    // text, whether or not those ranges were kept.
    bool dropped = false;
    for (int j = 0; j < i && !dropped; ++j) {
      const int32_t sj = PlgRangeTime(RawRange(text, j).s);
      if (sj >= 0 && sj >= start) dropped = true;
    }
    // The other periods see the range with its end already cut. A hit drops this range alone, and
    // the loop goes on with the next.
    std::string other;
    if (!dropped && others != nullptr && others->Overlaps(start, end, other)) {
      dropped = true;
      error = other;
    }
    if (!dropped) out[size_t(i)] = {start, end};
  }
  return out;
}

// ---- one weekday of a period -----------------------------------------------------------

void TNodPlanningDayPlg::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, kClassIdPlanningDayPlg);
}

// A day node is a property of its period and the period is a child of the planning, hence two
// steps up. The result is null when the node has no period above it.
TNodPlanningPlages* TNodPlanningDayPlg::Planning() const {
  return Parent() != nullptr ? NodCast<TNodPlanningPlages>(Parent()->Parent()) : nullptr;
}

namespace {

// The set ranges of the other periods of the planning on one weekday.
class TOtherPeriods final : public TPlgOverlapCheck {
 public:
  // Lives only for one parse and owns nothing. The own pointer is the period being written.
  TOtherPeriods(TNodPlanningPlages& planning, const TNod* own, int weekday)
      : planning_(planning), own_(own), weekday_(weekday) {}
  bool Overlaps(int32_t start, int32_t end, std::string& period_text) override {
    TNod* cursor = nullptr;
    while (planning_.NextChildOfClass(cursor, TNodPlanningPeriod::StaticClass())) {
      // The period's own day still holds its former ranges here, so without this skip a rewrite
      // would collide with what it replaces.
      if (cursor == own_) continue;
      auto* period = static_cast<TNodPlanningPeriod*>(cursor);
      TNodPlanningDayPlg* day = planning_.DayRanges(period, weekday_);
      if (day == nullptr) continue;
      for (const TPlgRange& r : day->Ranges()) {
        // Both comparisons are strict, so 08:00-12:00 and 12:00-13:00 may touch, while 11:00-13:00
        // hits 08:00-12:00.
        if (r.Set() && r.End > start && r.Start < end) {
          period_text = period->AsText();
          return true;
        }
      }
    }
    return false;
  }

 private:
  TNodPlanningPlages& planning_;
  const TNod* own_;
  int weekday_;
};

}  // namespace

// Keeps the parsed ranges, then passes the base class their rewritten text instead of the text
// received, so that readers of the node see what was accepted: a refused range reads back as
// "00:00;00:00".
bool TNodPlanningDayPlg::SetValue(const TVODRecord& rec) {
  TNodPlanningPlages* planning = Planning();
  // Without a planning above, all four ranges are read and no other period is consulted.
  const int count = planning != nullptr ? planning->PlgCount() : 4;
  std::string error;
  if (planning != nullptr) {
    TOtherPeriods others(*planning, Parent(), Weekday());
    ranges_ = PlgParseRanges(ValueAsText(rec), count, &others, error);
  } else {
    ranges_ = PlgParseRanges(ValueAsText(rec), count, nullptr, error);
  }
  // The planning keeps the refusal; a page that posted the ranges hands it
  // to its own session (HandlePost).
  if (!error.empty() && planning != nullptr) planning->SetLastOverlapError(error);
  TVODRecord text;
  MakeValueString(text, PlgRangesText(ranges_, count));
  return TNodVarString::SetValue(text);
}

// ---- the planning -------------------------------------------------------------------------

const TPropTable<TNodPlanningPlages>& TNodPlanningPlages::Props() {
  using P = TProps<TNodPlanningPlages>;
  using T = TNodPlanningPlages;
  // The period count is computed from the children and has no setter. The range count has the
  // bounds 1 and 4, the slots of TPlgRanges, on which the parser and the page rely.
  static constexpr P::Row kRows[] = {
      P::Computed({kPlgPropPeriodCount, kVSmall, kPropFlagsShown, 0},
                  [](T& self, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(self.PeriodCount()));
                    return true;
                  }),
      P::Small({kPlgPropPlgCount, kVSmall, kPropFlagsStored, 0}, &T::plg_count_, 1, 4)
          .OnChange([](T& self) { self.MarkDirty(); }),
      P::Text({kPlgPropDefaultCaption, kVString, kPropFlagsStored, 0}, &T::default_caption_, 31),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodPlanningPlages::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtSmall, kClassIdPlanningPlages);
}

void TNodPlanningPlages::DeclareBase() {
  // Adds the first period only when there is none, so periods already present are left alone.
  if (PeriodCount() == 0)
    AddChild(TNodPlanningPeriod::StaticClass(), "P0", false)
        ->SetText(std::string(GetLangText(kPlnTextPeriod)) + "1");
  Props().Declare(*this);
  SetKindByte(kPlanningKindPlages);
}

// The cycle asks for its own next run; without that call the evaluation would stop after one pass.
// It does not go on to the base class.
void TNodPlanningPlages::Action(int action) {
  if (action == kActCycle) {
    Evaluate();
    ScheduleIn(1000);
    return;
  }
  TNodPlanning::Action(action);
}

TNodName TNodPlanningPlages::PropertyName(int32_t index) const {
  if (index == kPlgPropPeriodCount) return TNodName("PeriodCount");
  if (index == kPlgPropPlgCount) return TNodName("PlgCount");
  if (index == kPlgPropDefaultCaption) return TNodName("DefaultCaption");
  return TNodPlanning::PropertyName(index);
}

// An index the table does not serve comes back empty and goes to the base class; a served one
// returns the table's own answer, even when that is false.
bool TNodPlanningPlages::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPlanning::GetProperty(index, rec);
}

bool TNodPlanningPlages::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPlanning::SetProperty(index, rec);
}

int TNodPlanningPlages::MinPeriods() const { return kPlagesMinPeriods; }
int TNodPlanningPlages::MaxPeriods() const { return kPlagesMaxPeriods; }

// Here n is a planning value: 0 means outside every range and gives the default caption, and 2
// reads the period at index 1.
std::string TNodPlanningPlages::PeriodText(int n) {
  return n == 0 ? default_caption_ : GetPeriodText(n - 1);
}
std::string TNodPlanningPlages::PeriodCaption(int n) {
  return n == 0 ? default_caption_ : PeriodTextCaption(GetPeriodText(n - 1));
}
std::string TNodPlanningPlages::PeriodValue(int n) {
  return n == 0 ? std::string() : PeriodTextValue(GetPeriodText(n - 1));
}

// Monday, weekday 1, is the first day property. A null period or a weekday outside 1..7 gives
// null, so callers test the result.
TNodPlanningDayPlg* TNodPlanningPlages::DayRanges(TNodPlanningPeriod* period, int weekday) const {
  if (period == nullptr || weekday < 1 || weekday > 7) return nullptr;
  return NodCast<TNodPlanningDayPlg>(period->PropertyNode(kPlnPropFirstDay + weekday - 1));
}

// The end is excluded: a range up to 12:00 is no longer active at 12:00:00, and one up to 23:59
// leaves out the day's last minute. With update false the period is not touched.
bool TNodPlanningPlages::PeriodActiveAt(TNodPlanningPeriod* period, int32_t local, bool update) {
  bool active = false;
  if (TNodPlanningDayPlg* day = DayRanges(period, DayOfWeek(local))) {
    const int32_t t = TimeOfDay(local);
    for (const TPlgRange& r : day->Ranges())
      if (r.Set() && r.Start <= t && t < r.End) active = true;
  }
  if (update) period->SetActivity(active);
  return active;
}

// With update false this is a pure query that stops at the first match. With update true it walks
// all the periods before choosing, so that a period that has just ended loses its flag too.
int TNodPlanningPlages::PeriodAt(int32_t local, bool update) {
  int position = 0;
  TNod* cursor = nullptr;
  while (NextChildOfClass(cursor, TNodPlanningPeriod::StaticClass())) {
    ++position;
    // Every period's Activity is refreshed: at most one can be active.
    if (PeriodActiveAt(static_cast<TNodPlanningPeriod*>(cursor), local, update) && !update)
      return position;
  }
  if (!update) return 0;
  // The second walk counts from the start again and reads the flags after every period has been
  // brought up to date.
  position = 0;
  cursor = nullptr;
  while (NextChildOfClass(cursor, TNodPlanningPeriod::StaticClass())) {
    ++position;
    if (static_cast<TNodPlanningPeriod*>(cursor)->Activity()) return position;
  }
  return 0;
}

// Shifted, a range 08:00-12:00 with 30 minutes of start and 15 of stop anticipation holds from
// 07:30 to 11:45; window_end is then 11:45 and real_end 12:00. Both outputs are left alone when
// the result is false.
bool TNodPlanningPlages::PeriodWindow(TNodPlanningPeriod* period, int32_t t, bool shifted,
                                      int32_t& window_end, int32_t& real_end) {
  const int32_t s = 60 * adv_start_;
  const int32_t e = 60 * adv_stop_;
  // The day is taken from the shifted time, so at 23:45 on Monday with 30 minutes of anticipation
  // a Tuesday range starting at 00:00 is already found.
  const int32_t ref = shifted ? t + s : t;
  TNodPlanningDayPlg* day = DayRanges(period, DayOfWeek(ref));
  if (day == nullptr) return false;
  const int32_t date = DayStart(ref);
  for (const TPlgRange& r : day->Ranges()) {
    if (!r.Set()) continue;
    const int32_t start = date + r.Start;
    const int32_t end = date + r.End;
    const int32_t from = shifted ? start - s : start;
    // The stop anticipation may be longer than the range; the window then ends at the real start,
    // not before it.
    const int32_t to = shifted ? std::max(end - e, start) : end;
    if (from <= t && t < to) {
      window_end = to;
      real_end = end;
      return true;
    }
  }
  return false;
}

// Stores the value first, since the advanced mode may fall back on it. The advanced mode then has
// three phases: inside the shifted window it is the advanced period, from there to the real end it
// is the period that follows, and otherwise it equals the value.
void TNodPlanningPlages::Evaluate() {
  if (!EvaluationDue()) return;
  const int32_t now = Root()->LocalTime();
  StoreValue(PeriodAt(now, true));
  if (!advance_) return;
  TNodPlanningPeriod* a = Period(adv_period_);
  if (a == nullptr) return;
  int32_t window_end = 0;
  int32_t real_end = 0;
  // A reset forgets the held window. If the period is running now, its real end is kept, so a
  // reset between the window's end and the real end still goes to the phase that announces the
  // next period.
  if (reset_) {
    reset_ = false;
    in_advance_ = true;
    hold_until_ = 0;
    next_change_ = PeriodWindow(a, now, false, window_end, real_end) ? real_end : 0;
  }
  // Nothing is recomputed until the window that was found has ended.
  if (now < hold_until_) return;
  if (PeriodWindow(a, now, true, window_end, real_end)) {
    // adv_period_ counts from 0 and the stored mode from 1, like the value.
    hold_until_ = window_end;
    next_change_ = real_end;
    StoreAdvMode(adv_period_ + 1);
    in_advance_ = true;
  } else if (now < next_change_) {
    // Stores the next period once only. With a window ending at 11:45 and a real end of 12:00, the
    // first pass after 11:45 stores the period in force at 12:00, and in_advance_ then blocks
    // further passes. The lookup does not update the Activity flags, which must go on describing
    // the present.
    if (!in_advance_) return;
    StoreAdvMode(PeriodAt(next_change_, false));
    in_advance_ = false;
  } else {
    // From the real end on the advanced mode follows the value, and the flag is set again for the
    // next window.
    StoreAdvMode(value_);
    in_advance_ = true;
  }
}
