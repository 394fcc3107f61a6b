// The DALI lighting sectors and ballasts behind the TAVEL DALI module.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kMetersDaliSubsystem;
