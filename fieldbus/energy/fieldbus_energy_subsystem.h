#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kFieldbusEnergySubsystem;

// The energy node and imported-measurement classes (also for tests without
// the station's table).
void RegisterFieldbusEnergyClasses();
