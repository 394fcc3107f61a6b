// The web_toolkit library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the page toolkit and the generic node page.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kWebToolkitSubsystem;
