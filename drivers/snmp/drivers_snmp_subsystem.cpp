/*
 * Defines the SNMP driver subsystem: the names of the subsystems it needs and a function that
 * registers two site classes and then the protocol.
 */
#include "drivers/snmp/drivers_snmp_subsystem.h"

#include "drivers/snmp/snmp_driver.h"
#include "drivers/snmp/snmp_site.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core"};

void Register() {
  RegisterNodClass(TNodRessIESiteSnmp::StaticClass());
  RegisterNodClass(TNodRessIESiteTrapSnmp::StaticClass());
  RegisterSnmpProtocol();
}

}  // namespace

constinit const TSubsystem kDriversSnmpSubsystem{"drivers_snmp", kNeeds, &Register};
