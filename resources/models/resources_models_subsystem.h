// The resources_models library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): resource models and their pages.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kResourcesModelsSubsystem;
