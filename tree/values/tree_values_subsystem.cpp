/*
 * Ties the registration of the value node classes to a subsystem entry that needs tree_core.
 */
#include "tree/values/tree_values_subsystem.h"

#include "tree/values/values_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core"};

void Register() {
  RegisterTreeValuesClasses();
}

}  // namespace

constinit const TSubsystem kTreeValuesSubsystem{"tree_values", kNeeds, &Register};
