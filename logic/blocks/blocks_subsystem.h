// The script nodes' place in the station's table of subsystems.
#pragma once

#include "kernel/lib/subsystem.h"

// Register: the script node classes and the routine calls of formulas;
// RegisterPages: the script editor.
extern const TSubsystem kLogicBlocksSubsystem;
