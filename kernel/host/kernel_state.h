// The kernel's process-wide state that the host classes and the tick share:
// the run flag and the kernel's own tick and reset.
//
// The run flag is 1 while a tree is built and running, 0 when there is none
// or a restart was asked for; the main window's tick rebuilds the tree when
// it finds 0. The hardware object itself is reached through Hard()
// (hard.h).
//
// Main thread only.
#pragma once

#include <cstdint>

uint8_t KernelRunFlag();
void SetKernelRunning();
// A restart: the next tick frees the tree and builds it again.
void ClearKernelRunning();

// Advances the kernel clock, then runs the hardware object's tick; answers
// the run flag as it was between the two.
uint8_t KernelTick();

// Before each (re)build: the clock's start and uptime are taken again, and
// the station texts are emptied through the reset hook.
void KernelReset();
// The hook that empties the station texts "Identity" and "URL"; the layer
// that keeps them sets it. Nil: nothing to empty.
using TKernelResetHook = void (*)();
TKernelResetHook SetKernelResetHook(TKernelResetHook hook);
