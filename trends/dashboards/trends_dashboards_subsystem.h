// The dashboards page and the dashboard resources' base as a subsystem of
// the assembly.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTrendsDashboardsSubsystem;
