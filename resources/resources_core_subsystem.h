// The resources_core library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the resource base and the resources folder.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kResourcesCoreSubsystem;
