// The schedules_planning library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): day, week, year and time-range
// plannings and their resources.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kSchedulesPlanningSubsystem;
