/*
 * Makes the heat metering classes known to the program. The descriptor at the end carries the
 * subsystem's name, the names it needs and the function that registers both resource classes, each
 * with its kind category, and then the command panels.
 */
#include "energy/heat/energy_heat_subsystem.h"

#include "energy/heat/degree_days.h"
#include "energy/heat/heat_integrator.h"
#include "energy/heat/heat_panels.h"
#include "energy/heat/heat_texts.h"
#include "resources/grid/ress_kinds.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "resources_small_screen", "synoptics_sprites"};

}  // namespace

void RegisterEnergyHeatClasses() {
  RegisterNodClass(TNodRessHVAC_IET::StaticClass());
  RegisterRessKindCategory(TNodRessHVAC_IET::StaticClass(), kHeatTextHVAC);
  RegisterNodClass(TNodRessHVAC_DJU::StaticClass());
  RegisterRessKindCategory(TNodRessHVAC_DJU::StaticClass(), kHeatTextHVAC);
  RegisterHeatCommandPanels();
}

constinit const TSubsystem kEnergyHeatSubsystem{"energy_heat", kNeeds, &RegisterEnergyHeatClasses};
