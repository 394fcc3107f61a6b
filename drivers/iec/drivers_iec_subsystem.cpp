/*
 * Defines the drivers_iec subsystem record with its three needs and its registration function.
 */
#include "drivers/iec/drivers_iec_subsystem.h"

#include "drivers/iec/iec_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core"};

}  // namespace

constinit const TSubsystem kDriversIecSubsystem{"drivers_iec", kNeeds, &RegisterIecClasses};
