/*
 * Enters the three creatable point classes in the class-id factory; a new kind of point needs its
 * own line here, after the core's.
 */
#include "resources/points/points_registry.h"

#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/text_point.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"

void RegisterResourcesPointsClasses() {
  RegisterResourcesCoreClasses();
  RegisterNodClass(TNodRessDigital::StaticClass());
  RegisterNodClass(TNodRessAnalog::StaticClass());
  RegisterNodClass(TNodRessString::StaticClass());
}
