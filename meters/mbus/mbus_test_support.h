// What the M-Bus tests share: the classes a meter site and its points need
// in a resource test tree.
#pragma once

#include "meters/mbus/mbus_site.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_point_text.h"
#include "resources/points/points_registry.h"
#include "tree/core/class_registry.h"

namespace mbus_test {

inline void RegisterMBusClasses() {
  RegisterResourcesPointsClasses();
  RegisterNodClass(TNodRessIEDigital::StaticClass());
  RegisterNodClass(TNodRessIEInteger::StaticClass());
  RegisterNodClass(TNodRessIEReal::StaticClass());
  RegisterNodClass(TNodRessIEString::StaticClass());
  RegisterNodClass(TNodPropIEAddressMBus::StaticClass());
  RegisterNodClass(TNodRessIESiteMBus::StaticClass());
}

}  // namespace mbus_test
