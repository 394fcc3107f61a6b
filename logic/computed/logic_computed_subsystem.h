// The logic_computed library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): counters, chronometers, transfer
// laws, action schedules and photo recorders.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kLogicComputedSubsystem;
