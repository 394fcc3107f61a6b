// The station's table of subsystems: every library that plugs into the
// assembly, lowest first, each by its descriptor (kernel/lib/subsystem.h).
// Adding a subsystem is adding its row here, after the rows it needs.
//
// Main thread only.
#pragma once

#include <span>
#include <string>

#include "kernel/lib/subsystem.h"

class TNodRoot;

// The table, in order.
std::span<const TSubsystem* const> StationSubsystems();

// Checks the table's order, then registers every subsystem's classes and
// services, then every subsystem's pages, in table order, before the first
// tree is built. Calling it again registers nothing new. Empty when done;
// the order fault otherwise, and then nothing was registered.
std::string RegisterStationClasses();

// Starts every subsystem on the running tree (after it was built and
// loaded), in table order; StopStationSubsystems undoes it, in reverse
// order, before that tree is freed.
void StartStationSubsystems(TNodRoot* root);
void StopStationSubsystems();
