// The logic_scripted library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): user-defined and script resources,
// the script driver, the mail resource and the journal printer.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kLogicScriptedSubsystem;
