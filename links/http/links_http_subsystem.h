// The HTTP client driver as a subsystem of the assembly.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kLinksHttpSubsystem;
