// The synoptic page editor, the menu actor and the schematic views.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kSynopticsEditorSubsystem;
