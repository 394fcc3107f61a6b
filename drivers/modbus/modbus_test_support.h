// What the Modbus tests share: the classes a site, its ranges and their
// points need in a resource test tree.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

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

// A request as a master sends it (unit 1), served by the site.
inline TModbusExchange& Serve(TNodRessIESiteModBus* site, uint8_t function, uint16_t address,
                              uint16_t quantity, std::vector<uint8_t> data = {}) {
  TModbusExchange& x = site->Exchange();
  x.Clear();
  x.Unit = 1;
  x.Function = function;
  x.Address = address;
  x.Quantity = quantity;
  x.Data = std::move(data);
  site->ServeRequest();
  return x;
}

}  // namespace modbus_test
