// The formula language's place in the station's table of subsystems.
#pragma once

#include "kernel/lib/subsystem.h"

// Register: fills the function table, installs the evaluator of the
// formula cells of array variables and registers the formula property.
extern const TSubsystem kLogicFormulaSubsystem;
