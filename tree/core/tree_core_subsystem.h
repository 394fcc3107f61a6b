// The tree_core library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the node base, the root and the plain values.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTreeCoreSubsystem;
