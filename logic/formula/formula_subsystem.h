// The formula language's place in the station's table of subsystems.
#pragma once

#include "kernel/lib/subsystem.h"

// Register: fills the function table and installs the evaluator of the
// formula cells of array variables.
extern const TSubsystem kLogicFormulaSubsystem;
