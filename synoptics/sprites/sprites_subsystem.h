// The subsystem row of the synoptic sprites: the sprite classes of the
// resource kinds and the resource page's sprite tab.
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kSynopticsSpritesSubsystem;
