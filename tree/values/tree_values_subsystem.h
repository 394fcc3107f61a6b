// The tree_values library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): properties, variables, links, arrays and conversions.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTreeValuesSubsystem;
