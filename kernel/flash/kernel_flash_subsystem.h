// The kernel_flash library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the flash store.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kKernelFlashSubsystem;
