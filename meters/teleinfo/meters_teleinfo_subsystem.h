// The electricity meters' subsystem descriptor (station/subsystems.cpp).
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kMetersTeleinfoSubsystem;
