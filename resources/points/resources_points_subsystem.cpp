/*
 * Describes the point library as a subsystem that names resources_core as its need and registers
 * the point classes.
 */
#include "resources/points/resources_points_subsystem.h"

#include "resources/points/points_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core"};

void Register() {
  RegisterResourcesPointsClasses();
}

}  // namespace

constinit const TSubsystem kResourcesPointsSubsystem{"resources_points", kNeeds, &Register};
