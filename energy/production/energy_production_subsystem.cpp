/*
 * Makes the unit of production known to the program through a constant descriptor, which holds a
 * name, the names of the subsystems it needs and the function that registers its class, reflection
 * and category.
 */
#include "energy/production/energy_production_subsystem.h"

#include "energy/production/up_reflection.h"
#include "energy/production/up_sequence.h"
#include "energy/production/up_texts.h"
#include "energy/production/up_unit.h"
#include "resources/grid/ress_kinds.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "synoptics_sprites",
                                      "services_reflections"};

}  // namespace

void RegisterEnergyProductionClasses() {
  RegisterNodClass(TNodRessUP::StaticClass());
  RegisterUnitOfProdReflection();
  RegisterRessKindCategory(TNodRessUP::StaticClass(), kUPTextSmartGrid);
}

// constinit has the descriptor ready before any dynamic initialisation runs.
constinit const TSubsystem kEnergyProductionSubsystem{"energy_production", kNeeds,
                                                      &RegisterEnergyProductionClasses};
