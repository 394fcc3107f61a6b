#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kFieldbusPelmoSubsystem;

// The energy meter's site class, registered for its catalogue entry (also
// for tests without the station's table).
void RegisterFieldbusPelmoClasses();
