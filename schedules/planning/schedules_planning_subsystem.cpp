/*
 * Describes the schedules_planning library to the station: its name, the subsystems it needs, and
 * the function that registers its classes, month evaluation service and user pages.
 */
#include "schedules/planning/schedules_planning_subsystem.h"

#include "schedules/planning/planning_month_service.h"
#include "schedules/planning/planning_registry.h"
#include "schedules/planning/planning_user_tab.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "resources_pages",
                                       "logic_formula", "remote_core"};

void Register() {
  RegisterSchedulesPlanningClasses();
  SetEvalPlanningService(&PlanningMonthService());
  RegisterUserPlanningPages();
}

}  // namespace

// constinit guarantees initialization before any dynamic initializer runs.
constinit const TSubsystem kSchedulesPlanningSubsystem{"schedules_planning", kNeeds, &Register};
