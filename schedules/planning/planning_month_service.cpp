/*
 * Reads one month of a yearly planning as a string of hex digits and writes a month back from a
 * list of numbers. Both ways first go from the node to its planning through YearOf and return
 * false when there is none. Calendar functions get the full year, while the planning is addressed
 * by the year less 2000.
 */
#include "schedules/planning/planning_month_service.h"

#include "kernel/lib/clock.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ress.h"

namespace {

// Gives null both for a node of another class and for a resource whose planning is not a yearly
// one.
TNodPlanningYear* YearOf(TNod& node) {
  auto* r = NodCast<TNodRessPlanningA>(&node);
  return r != nullptr ? NodCast<TNodPlanningYear>(r->Planning()) : nullptr;
}

}  // namespace

bool TPlanningMonthService::MonthText(TNod& node, int month, int year, std::string& text) {
  TNodPlanningYear* planning = YearOf(node);
  if (planning == nullptr) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  text.clear();
  const int yy = year - 2000;  // the planning's years are counted from 2000
  // February 2024 gives 29 digits, read from year 24; the mask keeps the index inside the 16
  // digits.
  for (int d = 1; d <= DaysInMonth(year, month); ++d)
    text += kHex[planning->DayType(yy, DayOfYearYMD(year, month, d)) & 15];
  return true;
}

bool TPlanningMonthService::SetMonth(TNod& node, int month, int year,
                                     std::span<const int8_t> days) {
  TNodPlanningYear* planning = YearOf(node);
  if (planning == nullptr) return false;
  const int yy = year - 2000;
  const int count = DaysInMonth(year, month);
  // A short list leaves the rest of the month alone, and a value outside 0 to 14, such as -1,
  // skips its day. The result is true even when no day was set.
  for (int d = 1; d <= count && size_t(d) <= days.size(); ++d)
    if (days[size_t(d - 1)] >= 0 && days[size_t(d - 1)] < 15)
      planning->SetDayType(yy, DayOfYearYMD(year, month, d), days[size_t(d - 1)]);
  return true;
}

TPlanningMonthService& PlanningMonthService() {
  static TPlanningMonthService service;
  return service;
}
