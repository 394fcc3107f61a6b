// The scripts' time: the monotonic milliseconds of the kernel clock's
// source, read for the time budget of a run.
#pragma once

#include <cstdint>

#include "kernel/lib/clock.h"

inline int64_t ScriptMonotonicMs() { return KernelClock().Source().Read().monotonicMs; }
