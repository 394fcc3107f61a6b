// The web_gui library's descriptor for the station's table of subsystems
// (kernel/lib/subsystem.h): the GUI folder, skins, styles and library files.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kWebGuiSubsystem;
