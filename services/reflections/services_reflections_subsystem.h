// The point reflections' descriptor for the station's subsystem table.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kServicesReflectionsSubsystem;
