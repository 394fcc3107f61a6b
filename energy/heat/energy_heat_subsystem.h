#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kEnergyHeatSubsystem;

// The heat metering classes for the class-id factory (what the
// descriptor's Register does; tests call it alone).
void RegisterEnergyHeatClasses();
