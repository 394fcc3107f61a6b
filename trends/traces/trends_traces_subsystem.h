// The trace store and the trace blocks as a subsystem of the assembly.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTrendsTracesSubsystem;
