// The schedules_setpoints library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): the planned-setpoint lists and the
// agenda service.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kSchedulesSetpointsSubsystem;
