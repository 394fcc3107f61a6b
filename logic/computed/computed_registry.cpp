/*
 * Enters the five computed classes in the class registry and gives them, together with the flow
 * meter, their add-panel categories. The resource core's classes go first and the kind table is
 * reset last.
 */
#include "logic/computed/computed_registry.h"

#include "logic/blocks/flow_meter.h"
#include "logic/computed/chrono.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/counter.h"
#include "logic/computed/planning_action.h"
#include "logic/computed/snapshot.h"
#include "logic/computed/transfer_law.h"
#include "resources/grid/ress_kinds.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"

void RegisterLogicComputedClasses() {
  RegisterResourcesCoreClasses();
  RegisterNodClass(TNodRessCptDcpt::StaticClass());
  RegisterNodClass(TNodRessChrono::StaticClass());
  RegisterNodClass(TNodRessLT::StaticClass());
  RegisterNodClass(TNodRessPlanningAction::StaticClass());
  RegisterNodClass(TNodRessSnapShot::StaticClass());
  RegisterRessKindCategory(TNodRessCptDcpt::StaticClass(), kCmpTextMeasureKind);
  RegisterRessKindCategory(TNodRessChrono::StaticClass(), kCmpTextMeasureKind);
  RegisterRessKindCategory(TNodRessLT::StaticClass(), kCmpTextMeasureKind);
  RegisterRessKindCategory(TNodRessFlow::StaticClass(), kCmpTextMeasureKind);
  RegisterRessKindCategory(TNodRessPlanningAction::StaticClass(), kCmpTextPlanificationKind);
  RegisterRessKindCategory(TNodRessSnapShot::StaticClass(), kCmpTextSafetyKind);
  // Comes after the category calls, so that a table built before them is not kept with the old
  // grouping.
  ResetRessKindTable();
}
