/*
 * Registers what planned setpoints need in one call: the planning classes first, then the list and
 * the setpoint node, each followed by its resource kind category. The kind table is reset once
 * both categories are in, and the agenda classes come last.
 */
#include "schedules/setpoints/setpoints_registry.h"

#include "resources/grid/ress_kinds.h"
#include "resources/ress_registry.h"
#include "schedules/planning/planning_registry.h"
#include "schedules/setpoints/agenda_service.h"
#include "schedules/setpoints/setpoint_ids.h"
#include "schedules/setpoints/setpoint_list.h"
#include "schedules/setpoints/setpoint_table.h"
#include "tree/core/class_registry.h"

void RegisterSchedulesSetpointsClasses() {
  RegisterSchedulesPlanningClasses();
  RegisterNodClass(TNodRessSetPointsPlannedList::StaticClass());
  RegisterRessKindCategory(TNodRessSetPointsPlannedList::StaticClass(), kSpTextPlanificationKind);
  RegisterNodClass(TNodRessSetPoint::StaticClass());
  RegisterRessKindCategory(TNodRessSetPoint::StaticClass(), kStpTextSetPoint);
  RegisterSetPointTableCommandPanel();
  ResetRessKindTable();
  RegisterAgendaClasses();
}
