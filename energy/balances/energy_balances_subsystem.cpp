#include "energy/balances/energy_balances_subsystem.h"

#include "energy/balances/balance_pin.h"
#include "energy/balances/balance_table_node.h"
#include "tree/core/class_registry.h"

void RegisterEnergyBalancesClasses() {
  for (int k = 0; k < kBilanPeriodCount; ++k) RegisterNodClass(BilanTableClass(k));
  for (int32_t kind = kBilanInputAbsolute; kind <= kBilanInputIntegral; ++kind)
    RegisterNodClass(*BilanPinClass(kind));
}

namespace {
constexpr std::string_view kNeeds[] = {"tree_values", "web_gui"};
}  // namespace

constinit const TSubsystem kEnergyBalancesSubsystem{"energy_balances", kNeeds,
                                                    &RegisterEnergyBalancesClasses};
