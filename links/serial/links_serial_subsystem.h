// Serial lines and modems as a subsystem of the assembly.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kLinksSerialSubsystem;

// Makes the serial and modem classes known (also for tests).
void RegisterLinksSerialClasses();
