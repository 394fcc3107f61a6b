// The SMA driver's descriptor: sites and devices of SMA device managers,
// reached through the HTTP client.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kDriversSmaSubsystem;
