// The timeline of a planned-setpoint list: instructions (change points) in
// ascending local time, each holding from its time until the next one's,
// the last without end; and the computation that lays timed setpoints and
// their recurrences onto it.
//
// Period dates are UTC kernel seconds; setpoint offsets and durations are
// seconds; instruction times are local. kNoEnd stands for no end, both as a
// period end and as a duration. Every expansion of a recurrence stops at the
// 7-day horizon, and after a bounded number of occurrences whatever the rule
// says (an interval of 0 never moves on).
//
// Main thread only; plain values, no nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int32_t kNoEnd = 1893455999;  // 2059-12-31 23:59:59
inline constexpr int kHorizonDays = 7;
// No recurrence yields more occurrences than one a minute over the horizon.
inline constexpr int kMaxOccurrences = kHorizonDays * 24 * 60;

struct TInstruction {
  int32_t Time = 0;  // local
  double Value = 0;
  uint8_t Index = 0;
  bool SameSetPoint(const TInstruction& o) const { return Value == o.Value && Index == o.Index; }
};

enum : uint8_t { kRecNone = 0, kRecDaily = 1, kRecWeekly = 2, kRecMonthly = 3, kRecYearly = 4 };

struct TRecurrenceRule {
  uint8_t Type = kRecNone;
  uint8_t NbOnType = 1;  // every N days, weeks, months or years
  uint8_t NbOccur = 0;   // 0 unlimited
  uint8_t WeekNum = 0;   // kept and exchanged only
  uint8_t MonthNum = 0;  // of a yearly rule
  uint8_t DayNum = 0;    // of a monthly or yearly rule
};

// Calendar steps on local times, keeping the time of day; a day past the
// end of a shorter month is cut to its last day.
int32_t AddDays(int32_t t, int n);
int32_t AddMonthsKeepTime(int32_t t, int months);

// The local start of a setpoint at offset from its period's start (UTC);
// with a rule, from the rule's anchor (TNodPeriod.SetPointStart).
int32_t SetPointStart(int32_t date_start_utc, int32_t offset, const TRecurrenceRule* rule);

// The occurrences of a repeating setpoint (NextOccurrence): base is its
// first start (local), ends at the horizon, at NbOccur, or at the period's
// end (local; 0 open).
class TOccurrences {
 public:
  TOccurrences(const TRecurrenceRule& rule, int32_t base, int32_t duration, int32_t period_end,
               int32_t local_now);
  // The next occurrence's start and end (kNoEnd: none); false at the end.
  bool Next(int32_t& start, int32_t& end);

 private:
  TRecurrenceRule rule_;
  int32_t base_;
  int32_t duration_;
  int32_t period_end_;
  int32_t horizon_;
  int k_ = 0;
};

class TInstructionTimeline {
 public:
  void Clear() { items_.clear(); }
  bool Empty() const { return items_.empty(); }
  size_t Count() const { return items_.size(); }
  const std::vector<TInstruction>& Items() const { return items_; }

  // InsertInstruction: the setpoint index with value from s to e (kNoEnd)
  // laid over what is there, at the local time now.
  void Insert(int32_t s, int32_t e, uint8_t index, double value, int32_t now);
  // The repeating setpoint's occurrences, each clipped to the period (local
  // start and end, end 0 open) and to now.
  void Expand(TOccurrences& occurrences, int32_t period_start, int32_t period_end, uint8_t index,
              double value, int32_t now);
  // The final pass: a neighbour with the same setpoint goes, then one of two
  // at the same time.
  void MergeNeighbours();
  // The position of the instruction in force at now (the last one at or
  // before it); -1 when none.
  int InForce(int32_t now) const;
  // The first instruction after now; -1 when none.
  int NextAfter(int32_t now) const;

 private:
  std::vector<TInstruction> items_;
};
