#include "meters/mbus/meters_mbus_subsystem.h"

#include "meters/mbus/mbus_driver.h"
#include "meters/mbus/mbus_site.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core"};

void Register() {
  RegisterNodClass(TNodRessIESiteMBus::StaticClass());
  RegisterNodClass(TNodPropIEAddressMBus::StaticClass());
  RegisterMBusProtocol();
}

}  // namespace

constinit const TSubsystem kMetersMBusSubsystem{"meters_mbus", kNeeds, &Register};
