// The station's own TCP/IP stack as a subsystem of the assembly.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kLinksTcpipSubsystem;

// Makes the stack's classes known (also for tests).
void RegisterLinksTcpipClasses();
