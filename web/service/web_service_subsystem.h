// The web service's library as a subsystem of the assembly.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kWebServiceSubsystem;
