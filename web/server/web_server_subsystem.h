// The web_server library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the HTTP driver, sessions and the firewall.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kWebServerSubsystem;
