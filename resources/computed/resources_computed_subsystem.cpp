/*
 * Describes the computed resources as one subsystem: its name, the subsystems it needs and the
 * function that registers its classes.
 */
#include "resources/computed/resources_computed_subsystem.h"

#include "resources/computed/computed_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "logic_blocks"};

void Register() { RegisterResourcesComputedClasses(); }

}  // namespace

constinit const TSubsystem kResourcesComputedSubsystem{"resources_computed", kNeeds, &Register};
