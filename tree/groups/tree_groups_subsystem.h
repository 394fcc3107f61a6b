// The tree_groups library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): attribute groups, zones and node sets.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTreeGroupsSubsystem;
