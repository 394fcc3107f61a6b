// The resources_outputs library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): intrusion alarm, PID and valve,
// pilot-wire, setpoint, double-output and analog-output points.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kResourcesOutputsSubsystem;
