// The share service's descriptor for the station's subsystem table.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kServicesShareSubsystem;
