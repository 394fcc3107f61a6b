#include "alarms/drivers/alarms_drivers_subsystem.h"

#include "alarms/drivers/sia_driver.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "tree_system"};

void Register() { RegisterSiaProtocol(); }

}  // namespace

constinit const TSubsystem kAlarmsDriversSubsystem{"alarms_drivers", kNeeds, &Register};
