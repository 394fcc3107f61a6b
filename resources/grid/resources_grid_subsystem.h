// The resources_grid library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): the resource folder's pages, its
// grid and tree, the add panel and the status list.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kResourcesGridSubsystem;
