// The kernel_console library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the text console that TELNET sessions carry.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kKernelConsoleSubsystem;
