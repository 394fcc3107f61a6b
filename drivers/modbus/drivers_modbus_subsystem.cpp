/*
 * Describes the Modbus drivers as a subsystem: its name, the subsystems it needs, and one function
 * that registers the node classes and then the protocols.
 */
#include "drivers/modbus/drivers_modbus_subsystem.h"

#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "resources/ress_site_only.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core"};

void Register() {
  RegisterNodClass(TNodRessIESiteModBus::StaticClass());
  RegisterNodClass(TNodRessIEModBusAddRange::StaticClass());
  RegisterRessSiteOnlyClass(TNodRessIEModBusAddRange::StaticClass());
  RegisterNodClass(TNodRessIEModBusDigital::StaticClass());
  RegisterNodClass(TNodRessIEModBusMOT::StaticClass());
  RegisterNodClass(TNodRessIEModBusAnalog::StaticClass());
  RegisterNodClass(TNodRessIEModBusMOT16B::StaticClass());
  RegisterModbusProtocols();
}

}  // namespace

// constinit makes the compiler reject any run-time initialisation, so this entry is complete
// before dynamic initialisers in other files can read it.
constinit const TSubsystem kDriversModbusSubsystem{"drivers_modbus", kNeeds, &Register};
