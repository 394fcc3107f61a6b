#include "meters/enocean/meters_enocean_subsystem.h"

#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_driver.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "meters/enocean/enocean_valve.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "remote_core"};

void Register() {
  RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
  RegisterEnOceanProtocol();
  RegisterEnOceanSiteClass();
  RegisterEnOceanSensorClasses();
  RegisterEnOceanValveClass();
}

}  // namespace

constinit const TSubsystem kMetersEnOceanSubsystem{"meters_enocean", kNeeds, &Register};
