#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kFieldbusKelBusSubsystem;

// The networks, folder and site classes (also for tests without the
// station's table).
void RegisterFieldbusKelBusClasses();
