#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kTerminalsGraphicSubsystem;

// The resource (class 155), the users' terminal profiles, protocol 37.
void RegisterTerminalsGraphicClasses();
