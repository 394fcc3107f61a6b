// The grapher service and the graph controls as a subsystem of the assembly.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTrendsGraphsSubsystem;
