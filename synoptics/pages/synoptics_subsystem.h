// The synoptic views: the synoptic folder and pages, and their actors.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kSynopticsSubsystem;
