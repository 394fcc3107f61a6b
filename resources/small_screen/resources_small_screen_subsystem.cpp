/*
 * Describes this library to the table of subsystems: its name, the subsystems it needs and its
 * registration function.
 */
#include "resources/small_screen/resources_small_screen_subsystem.h"

#include "resources/small_screen/ppc_resource_parts.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "web_pages"};

void Register() {
  RegisterSmallScreenResourceParts();
}

}  // namespace

constinit const TSubsystem kResourcesSmallScreenSubsystem{"resources_small_screen", kNeeds, &Register};
