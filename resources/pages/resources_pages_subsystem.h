#pragma once

#include "kernel/lib/subsystem.h"

// The resource pages: a resource's configuration page, its information
// page and the children grid.
extern const TSubsystem kResourcesPagesSubsystem;
