/*
 * Turns timed setpoints into change points sorted by local time. SetPointStart gives a setpoint's
 * first local start, TOccurrences steps on from there by the rule, and Expand clips what it yields
 * to the period and to now before Insert lays it over items_. A setpoint laid later covers what
 * was there for its own span, so the order of the Insert calls decides which one wins. InForce and
 * NextAfter rely on the time order.
 */
#include "schedules/setpoints/setpoint_timeline.h"

#include <algorithm>
#include <cstdint>

#include "kernel/lib/clock.h"

int32_t AddDays(int32_t t, int n) { return t + n * kSecsPerDay; }

// Works on one running count of months, so a step can cross years; d.year counts from 2000. 31
// January 2024 plus 1 gives total 24289, thus year 2024 and month 2, and the day is cut from 31 to
// 29.
int32_t AddMonthsKeepTime(int32_t t, int months) {
  const TDateRec d = SecsToDateRec(t);
  int total = (d.year + 2000) * 12 + (d.month - 1) + months;
  const int year = total / 12;
  const int month = total % 12 + 1;
  if (year > kCalendarLastYear) return kNoEnd;
  const int day = std::min<int>(d.day, DaysInMonth(year, month));
  return EncodeSecs(year, month, day, d.hour, d.minute, d.second);
}

namespace {

// The date of the anchor's year and month (or the rule's month) with the
// rule's day, cut to the month's last day.
int32_t RuleDate(int32_t anchor, int month, int day) {
  const TDateRec a = SecsToDateRec(anchor);
  const int m = month >= 1 && month <= 12 ? month : a.month;
  const int last = DaysInMonth(a.year + 2000, m);
  return EncodeSecs(a.year + 2000, m, std::clamp(day, 1, last), 0, 0, 0);
}

}  // namespace

int32_t SetPointStart(int32_t date_start_utc, int32_t offset, const TRecurrenceRule* rule) {
  // Without a usable rule the offset counts from the exact UTC start, so 09:00 UTC plus 60 s is
  // 10:01 local at UTC+1; with one it counts from a local midnight.
  if (rule == nullptr || rule->Type == kRecNone || rule->Type > kRecYearly)
    return UTCToLocal(date_start_utc + offset);
  int32_t a = DayStart(UTCToLocal(date_start_utc));
  switch (rule->Type) {
    case kRecWeekly:
      a = AddDays(a, 1 - DayOfWeek(a));
      break;
    case kRecMonthly: {
      const int32_t date = RuleDate(a, 0, rule->DayNum);
      // A day already past moves on a month: from 16 December with DayNum 5, 5 December becomes 5
      // January. The anchor's own day stays.
      a = date < a ? AddMonthsKeepTime(date, 1) : date;
      break;
    }
    case kRecYearly: {
      const int32_t date = RuleDate(a, rule->MonthNum, rule->DayNum);
      a = date < a ? AddMonthsKeepTime(date, 12) : date;
      break;
    }
    default:
      break;
  }
  return a + offset;
}

TOccurrences::TOccurrences(const TRecurrenceRule& rule, int32_t base, int32_t duration,
                           int32_t period_end, int32_t local_now)
    : rule_(rule),
      base_(base),
      duration_(duration),
      period_end_(period_end),
      horizon_(AddDays(local_now, kHorizonDays)) {}

// Each start is computed from base_, not from the one before, so monthly steps from 31 January
// 2024 give 29 February and then 31 March. When it returns false, start and end are left as they
// were.
bool TOccurrences::Next(int32_t& start, int32_t& end) {
  ++k_;
  if (rule_.Type == kRecNone || rule_.Type > kRecYearly) return false;
  if (rule_.NbOccur != 0 && k_ > rule_.NbOccur) return false;
  // An interval of 0 would give the first occurrence again and again.
  if (k_ > kMaxOccurrences || (k_ > 1 && rule_.NbOnType == 0)) return false;
  const int steps = (k_ - 1) * rule_.NbOnType;
  int32_t s = base_;
  switch (rule_.Type) {
    case kRecDaily: s = AddDays(base_, steps); break;
    case kRecWeekly: s = AddDays(base_, steps * 7); break;
    case kRecMonthly: s = AddMonthsKeepTime(base_, steps); break;
    case kRecYearly: s = AddMonthsKeepTime(base_, steps * 12); break;
    default: break;
  }
  if (s > horizon_) return false;
  if (period_end_ != 0 && period_end_ != kNoEnd && s >= period_end_) return false;
  start = s;
  end = duration_ == kNoEnd ? kNoEnd : s + duration_;
  return true;
}

void TInstructionTimeline::Insert(int32_t s, int32_t e, uint8_t index, double value, int32_t now) {
  const TInstruction n{std::max(s, now), value, index};
  const size_t pos = size_t(std::count_if(items_.begin(), items_.end(),
                                          [&](const TInstruction& c) { return c.Time < n.Time; }));
  bool has_tail = false;
  TInstruction tail;
  // No end lies beyond every time, the last instruction's span included.
  constexpr int64_t kBeyond = INT64_MAX;
  const int64_t end = e == kNoEnd ? kBeyond : int64_t(e);
  for (size_t i = 0; i < items_.size();) {
    TInstruction& c = items_[i];
    const int64_t t = i + 1 < items_.size() ? int64_t(items_[i + 1].Time) : kBeyond;
    // The span from c.Time to t is split when it reaches past both ends of the new one, pushed to
    // e when it starts inside and ends later, and erased when it lies wholly inside. Laying 13 to
    // 15 over 10:1 14:2 16:1 keeps 10 and moves 14 to 15.
    if (c.Time < n.Time && end < t) {
      tail = c;
      tail.Time = e;
      has_tail = true;
    } else if (c.Time >= n.Time && t > end && c.Time < end) {
      c.Time = e;  // it resumes where the new one ends
    } else if (c.Time >= n.Time && t <= end) {
      items_.erase(items_.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (items_[i].Time >= end) break;
    ++i;
  }
  size_t at = std::min(pos, items_.size());
  if (at > 0 && items_[at - 1].SameSetPoint(n)) {
    at = size_t(-1);
  } else {
    items_.insert(items_.begin() + std::ptrdiff_t(at), n);
  }
  if (at == size_t(-1)) return;
  if (has_tail && !tail.SameSetPoint(n)) items_.insert(items_.begin() + std::ptrdiff_t(at + 1), tail);
  const size_t after = at + 1 + (has_tail && !tail.SameSetPoint(n) ? 1 : 0);
  if (after < items_.size() && items_[after].SameSetPoint(n))
    items_.erase(items_.begin() + std::ptrdiff_t(after));
}

void TInstructionTimeline::Expand(TOccurrences& occurrences, int32_t period_start,
                                  int32_t period_end, uint8_t index, double value, int32_t now) {
  int32_t s = 0;
  int32_t e = 0;
  while (occurrences.Next(s, e)) {
    if (now > e) continue;
    s = std::max(s, now);
    if (period_start > s) {
      if (period_start > e) continue;
      s = period_start;
    }
    if (period_end != 0) e = std::min(e, period_end);
    // Insert does not test for an empty span, so one has to stop here. The loop goes on, as a
    // later occurrence may still fall in the period.
    if (e <= s) continue;
    Insert(s, e, index, value, now);
  }
}

void TInstructionTimeline::MergeNeighbours() {
  size_t i = 0;
  while (i + 1 < items_.size()) {
    if (items_[i + 1].SameSetPoint(items_[i])) {
      items_.erase(items_.begin() + std::ptrdiff_t(i + 1));
      i += 2;
    } else if (items_[i + 1].Time == items_[i].Time) {
      items_.erase(items_.begin() + std::ptrdiff_t(i));
      i += 1;
    } else {
      i += 1;
    }
  }
}

int TInstructionTimeline::InForce(int32_t now) const {
  int found = -1;
  for (size_t i = 0; i < items_.size() && items_[i].Time <= now; ++i) found = int(i);
  return found;
}

// Searches from the end for the last item at or before now and returns its successor; when all
// items are still ahead, that is position 0.
int TInstructionTimeline::NextAfter(int32_t now) const {
  for (int i = int(items_.size()) - 1; i >= 0; --i)
    if (items_[size_t(i)].Time <= now) return i + 1 < int(items_.size()) ? i + 1 : -1;
  return items_.empty() ? -1 : 0;
}
