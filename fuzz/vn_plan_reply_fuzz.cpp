// A "PA=" reply of a remote yearly planning, arbitrary bytes as its line,
// stored into a yearly planning: the day types stay at most fifteen, every
// day of the year gets a day type 0..15, and the month texts written back
// keep their counts (the grid positions before 1 January and the days).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "schedules/planning/planning.h"
#include "schedules/planning/planning_registry.h"
#include "schedules/planning/planning_vn_point.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TNodRootPtr root = [] {
    RegisterTreeValuesClasses();
    RegisterSchedulesPlanningClasses();
    return TNodRoot::CreateRoot();
  }();
  auto* planning =
      NodCast<TNodPlanningYear>(root->AddChild(TNodPlanningYear::StaticClass(), "Planning", true));
  if (planning == nullptr) std::abort();
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const int year = 2026;
  VNPlanStoreReply(*planning, year, line);
  if (planning->DayTypeCount() > 15) std::abort();
  for (int day = 1; day <= 365; ++day) {
    if (planning->DayType(year - 2000, day) > 15) std::abort();
  }
  int32_t total = 0;
  for (int month = 1; month <= 12; ++month) {
    int32_t count = 0;
    const std::string text = VNPlanMonthText(*planning, year, month, count);
    if (count < 28 || text.size() != size_t(count) * 4 - 1) std::abort();
    total += count;
  }
  if (total != VNPlanGridStart(year) + 365) std::abort();
  TNod::Free(planning);
  return 0;
}
