// What the Modbus tests share: the classes a site, its ranges and their
// points need in a resource test tree.
#pragma once

#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "resources/points/points_registry.h"
#include "tree/core/class_registry.h"

namespace modbus_test {

inline void RegisterModbusClasses() {
  RegisterResourcesPointsClasses();
  RegisterNodClass(TNodRessIESiteModBus::StaticClass());
  RegisterNodClass(TNodRessIEModBusAddRange::StaticClass());
  RegisterNodClass(TNodRessIEModBusDigital::StaticClass());
  RegisterNodClass(TNodRessIEModBusMOT::StaticClass());
  RegisterNodClass(TNodRessIEModBusAnalog::StaticClass());
  RegisterNodClass(TNodRessIEModBusMOT16B::StaticClass());
}

}  // namespace modbus_test
