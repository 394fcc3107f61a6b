/*
 * Registers the node classes of the plannings and their resources in one call, then files the
 * resource kinds under their category.
 */
#include "schedules/planning/planning_registry.h"

#include "resources/grid/ress_kinds.h"
#include "resources/ress_registry.h"
#include "schedules/planning/day_profile.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_plages.h"
#include "schedules/planning/planning_ress.h"
#include "schedules/planning/planning_vn_point.h"
#include "tree/core/class_registry.h"

// The core resource classes go first, as the planning resources are built on them. A new planning
// or resource class needs its own line here.
void RegisterSchedulesPlanningClasses() {
  RegisterResourcesCoreClasses();
  RegisterNodClass(TNodPropPlanningDay::StaticClass());
  RegisterNodClass(TNodPlanningPeriod::StaticClass());
  RegisterNodClass(TNodPlanningDay::StaticClass());
  RegisterNodClass(TNodPlanningWeek::StaticClass());
  RegisterNodClass(TNodPlanningYear::StaticClass());
  RegisterNodClass(TNodPlanningDayType::StaticClass());
  RegisterNodClass(TNodPlanningPlages::StaticClass());
  RegisterNodClass(TNodPlanningDayPlg::StaticClass());
  RegisterNodClass(TNodRessPlanningQ::StaticClass());
  RegisterNodClass(TNodRessPlanningH::StaticClass());
  RegisterNodClass(TNodRessPlanningA::StaticClass());
  RegisterNodClass(TNodRessVNPA::StaticClass());
  RegisterNodClass(TNodRessPlanningPA::StaticClass());
  // Only these four kinds get the planning category; TNodRessVNPA is registered above but not
  // listed.
  for (const TNodClass* cls : {&TNodRessPlanningQ::StaticClass(), &TNodRessPlanningH::StaticClass(),
                               &TNodRessPlanningA::StaticClass(), &TNodRessPlanningPA::StaticClass()})
    RegisterRessKindCategory(*cls, kPlnTextPlanificationKind);
  // Comes last, when the classes and categories are in place.
  ResetRessKindTable();
}
