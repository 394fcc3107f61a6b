// The services_codes library's descriptor for the station's table of
// subsystems (kernel/lib/subsystem.h): the unit-code tag page of resources.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kServicesCodesSubsystem;
