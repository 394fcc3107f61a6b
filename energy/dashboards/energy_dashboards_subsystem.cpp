/*
 * Registers the two energy dashboard classes, each under the dashboard category, and offers that
 * function to the program through a subsystem record with the names it needs.
 */
#include "energy/dashboards/energy_dashboards_subsystem.h"

#include "energy/dashboards/distribution_dashboard.h"
#include "energy/dashboards/multi_energy_dashboard.h"
#include "resources/grid/ress_kinds.h"
#include "trends/dashboards/dashboard_texts.h"
#include "tree/core/class_registry.h"

void RegisterEnergyDashboardsClasses() {
  RegisterNodClass(TNodRessTDB_Rep::StaticClass());
  RegisterRessKindCategory(TNodRessTDB_Rep::StaticClass(), kTDBTextDashboard);
  RegisterNodClass(TNodRessTDB_ME::StaticClass());
  RegisterRessKindCategory(TNodRessTDB_ME::StaticClass(), kTDBTextDashboard);
}

namespace {
constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "services_records",
                                       "trends_dashboards"};
}  // namespace

// constinit demands constant initialisation, so the record is complete before any dynamic
// initialiser can read it; kNeeds has to stay a compile-time array.
constinit const TSubsystem kEnergyDashboardsSubsystem{"energy_dashboards", kNeeds,
                                                      &RegisterEnergyDashboardsClasses};
