#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kFieldbusTavelSubsystem;

// The interface module, module and point classes, and the interface
// module's site class for its catalogue entries (also for tests without
// the station's table).
void RegisterFieldbusTavelClasses();
