// The web_pages library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the station's own pages.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kWebPagesSubsystem;
