// The formula functions GetMonthPA and SetMonthPA reach the yearly
// planning resources through this service (logic/formula/eval_services.h):
// one hex digit a day of a month, the day's day type.
#pragma once

#include "logic/formula/eval_services.h"

class TPlanningMonthService final : public TEvalPlanningService {
 public:
  bool MonthText(TNod& node, int month, int year, std::string& text) override;
  bool SetMonth(TNod& node, int month, int year, std::span<const int8_t> days) override;
};

// The station's one instance, installed by the subsystem.
TPlanningMonthService& PlanningMonthService();
