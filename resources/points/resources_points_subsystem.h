// The resources_points library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): digital, analog and text points.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kResourcesPointsSubsystem;
