// The tree_journal library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the event journal.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTreeJournalSubsystem;
