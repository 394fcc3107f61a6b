/*
 * Registers the node classes of the M-Bus sites and their address property, then the protocol,
 * from one callback that a constant-initialised descriptor holds beside the names of the needed
 * subsystems.
 */
#include "meters/mbus/meters_mbus_subsystem.h"

#include "meters/mbus/mbus_driver.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_tavel.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core", "fieldbus_tavel"};

void Register() {
  RegisterNodClass(TNodRessIESiteMBus::StaticClass());
  RegisterNodClass(TNodRessIESiteMBusTavel::StaticClass());
  RegisterNodClass(TNodPropIEAddressMBus::StaticClass());
  RegisterMBusProtocol();
}

}  // namespace

constinit const TSubsystem kMetersMBusSubsystem{"meters_mbus", kNeeds, &Register};
