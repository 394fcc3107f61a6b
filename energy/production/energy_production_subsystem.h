#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kEnergyProductionSubsystem;

// The unit of production classes for the class-id factory (what the
// descriptor's Register does; tests call it alone).
void RegisterEnergyProductionClasses();
