#include "energy/heat/energy_heat_subsystem.h"

#include "energy/heat/degree_days.h"
#include "energy/heat/heat_integrator.h"
#include "energy/heat/heat_panels.h"
#include "resources/grid/ress_kinds.h"
#include "tree/core/class_registry.h"

namespace {

constexpr uint32_t kTextHVAC = 181001;  // "HVAC & ECS"
constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "resources_small_screen", "synoptics_sprites"};

}  // namespace

void RegisterEnergyHeatClasses() {
  RegisterNodClass(TNodRessHVAC_IET::StaticClass());
  RegisterRessKindCategory(TNodRessHVAC_IET::StaticClass(), kTextHVAC);
  RegisterNodClass(TNodRessHVAC_DJU::StaticClass());
  RegisterRessKindCategory(TNodRessHVAC_DJU::StaticClass(), kTextHVAC);
  RegisterHeatCommandPanels();
}

constinit const TSubsystem kEnergyHeatSubsystem{"energy_heat", kNeeds, &RegisterEnergyHeatClasses};
