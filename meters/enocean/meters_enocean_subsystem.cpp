#include "meters/enocean/meters_enocean_subsystem.h"

#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_driver.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "meters/enocean/enocean_valve.h"
#include "resources/ress_site_only.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core"};

void Register() {
  RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
  RegisterEnOceanProtocol();
  RegisterEnOceanSiteClass();
  RegisterEnOceanSensorClasses();
  RegisterEnOceanValveClass();
  // Devices are made below their radio network site (its learning page),
  // never at the top of the resource folder.
  for (int32_t id : {360, 361, 362, 363, 364, 365, 366, 368, 369, 370, 373, 374, 375})
    RegisterRessSiteOnlyClass(NodClassByID(id));
}

}  // namespace

constinit const TSubsystem kMetersEnOceanSubsystem{"meters_enocean", kNeeds, &Register};
