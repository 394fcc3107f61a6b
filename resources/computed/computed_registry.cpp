/*
 * Makes the computed resource classes known to the class registry and gives each resource kind its
 * category text, measure, planning or safety. The core classes are registered first, before any
 * computed class, and the kind table is reset last, once every category of this function is in
 * place.
 */
#include "resources/computed/computed_registry.h"

#include "logic/blocks/flow_meter.h"
#include "resources/computed/chrono.h"
#include "resources/computed/computed_ids.h"
#include "resources/computed/counter.h"
#include "resources/computed/planning_action.h"
#include "resources/computed/snapshot.h"
#include "resources/computed/transfer_law.h"
#include "resources/grid/ress_kinds.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"

void RegisterResourcesComputedClasses() {
  RegisterResourcesCoreClasses();
  RegisterNodClass(TNodRessCptDcpt::StaticClass());
  RegisterNodClass(TNodRessChrono::StaticClass());
  RegisterNodClass(TNodRessLT::StaticClass());
  RegisterNodClass(TNodRessPlanningAction::StaticClass());
  RegisterNodClass(TNodRessSnapShot::StaticClass());
  RegisterRessKindCategory(TNodRessCptDcpt::StaticClass(), kCmpTextMeasureKind);
  RegisterRessKindCategory(TNodRessChrono::StaticClass(), kCmpTextMeasureKind);
  RegisterRessKindCategory(TNodRessLT::StaticClass(), kCmpTextMeasureKind);
  // The flow resource only gets its category here: this function makes no RegisterNodClass call
  // for it.
  RegisterRessKindCategory(TNodRessFlow::StaticClass(), kCmpTextMeasureKind);
  RegisterRessKindCategory(TNodRessPlanningAction::StaticClass(), kCmpTextPlanificationKind);
  RegisterRessKindCategory(TNodRessSnapShot::StaticClass(), kCmpTextSafetyKind);
  ResetRessKindTable();
}
