// The function blocks' and script nodes' descriptor for the station's
// subsystem table.
// Register: the block classes, the script node classes and the routine calls
// of formulas; RegisterPages: the script editor.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kLogicBlocksSubsystem;
