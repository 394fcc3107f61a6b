// The station's own row in the table of subsystems: the hardware node and
// its pages, and the glue that only the assembly can give, because it sees
// every layer: the journal's links to resources, users, groups and sets, the
// web menu entries of nodes below the web, and Config.ini's HTTP port that
// reaches the LAN through the hardware node.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kStationSubsystem;
