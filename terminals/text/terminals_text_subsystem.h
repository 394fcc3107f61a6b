#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTerminalsTextSubsystem;

// The text terminals' node classes and protocol 6; calling it again changes
// nothing.
void RegisterTerminalsTextClasses();
