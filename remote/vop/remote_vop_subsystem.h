#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kRemoteVOPSubsystem;

// Makes the publications answer the VidUZ server's GET?.
void RegisterVOPGetSource();
