/*
 * Registers the imported-measurement classes and then the energy node classes, either as a
 * subsystem with its two needs or by a direct call from a test.
 */
#include "fieldbus/energy/fieldbus_energy_subsystem.h"

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/import_measure.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "web_pages"};

void Register() {
  RegisterImportMeasureClasses();
  RegisterEnergyNodeClasses();
}

}  // namespace

void RegisterFieldbusEnergyClasses() {
  Register();
}

constinit const TSubsystem kFieldbusEnergySubsystem{"fieldbus_energy", kNeeds, &Register, nullptr};
