/*
 * Registers the SMA address, site and device classes through one descriptor, which also lists the
 * names of three other subsystems and points to the registering function.
 */
#include "drivers/sma/drivers_sma_subsystem.h"

#include "drivers/sma/sma_address.h"
#include "drivers/sma/sma_device.h"
#include "drivers/sma/sma_site.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_http", "resources_core", "remote_core"};

void Register() {
  RegisterNodClass(TNodPropIEAddressSMA::StaticClass());
  RegisterNodClass(TNodRessIESiteSMA::StaticClass());
  RegisterNodClass(TNodRessSMA_Device::StaticClass());
}

}  // namespace

constinit const TSubsystem kDriversSmaSubsystem{"drivers_sma", kNeeds, &Register};
