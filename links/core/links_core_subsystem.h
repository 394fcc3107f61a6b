// The links_core library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): networks, connections, channels and the LAN.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kLinksCoreSubsystem;
