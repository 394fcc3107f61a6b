/*
 * Describes the schedules_setpoints library to the station by its name, the subsystems it needs
 * and its class registration function.
 */
#include "schedules/setpoints/schedules_setpoints_subsystem.h"

#include "schedules/setpoints/setpoints_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"schedules_planning", "web_ria"};

}  // namespace

constinit const TSubsystem kSchedulesSetpointsSubsystem{"schedules_setpoints", kNeeds,
                                                        &RegisterSchedulesSetpointsClasses};
