// The tree_system library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the System node and its children, the process node, Config.ini.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTreeSystemSubsystem;
