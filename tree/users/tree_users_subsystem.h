// The tree_users library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): users, their folder and rights sets.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTreeUsersSubsystem;
