#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kFieldbusSensorsSubsystem;

// The sensor, hub and carrier classes (also for tests without the
// station's table).
void RegisterFieldbusSensorsClasses();
