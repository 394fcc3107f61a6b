// The web_controls library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): grids, actor controls and the node explorer.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kWebControlsSubsystem;
