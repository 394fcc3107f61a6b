/*
 * Registers what the balances add to the program: the resource class, its command panel, the table
 * and pin classes, and the frozen-row source for sliced saves. The subsystem record hands this
 * function over with the names it depends on.
 */
#include "energy/balances/energy_balances_subsystem.h"

#include "energy/balances/balance_panel.h"
#include "energy/balances/balance_pin.h"
#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_table_node.h"
#include "resources/grid/ress_kinds.h"
#include "tree/core/class_registry.h"

void RegisterEnergyBalancesClasses() {
  RegisterNodClass(TNodRessBilan::StaticClass());
  // Offered under "Data storage" in the resources' add panel.
  RegisterRessKindCategory(TNodRessBilan::StaticClass(), 27855);
  RegisterBalanceCommandPanel();
  for (int k = 0; k < kBilanPeriodCount; ++k) RegisterNodClass(BilanTableClass(k));
  RegisterBilanFrozenRows();
  // Relies on the input kinds being consecutive and each having a class, since the pointer is
  // dereferenced unchecked.
  for (int32_t kind = kBilanInputAbsolute; kind <= kBilanInputIntegral; ++kind)
    RegisterNodClass(*BilanPinClass(kind));
}

namespace {
constexpr std::string_view kNeeds[] = {"tree_values",    "web_gui",
                                       "resources_core", "resources_grid",
                                       "resources_small_screen", "synoptics_sprites"};
}  // namespace

// Constant initialisation makes the record usable before dynamic initialisers run.
constinit const TSubsystem kEnergyBalancesSubsystem{"energy_balances", kNeeds,
                                                    &RegisterEnergyBalancesClasses};
