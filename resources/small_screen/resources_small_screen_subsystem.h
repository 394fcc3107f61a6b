// The resources_small_screen library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): what resources show on small screens.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kResourcesSmallScreenSubsystem;
