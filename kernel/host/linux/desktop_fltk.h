// The desktop windows on X through FLTK 1.3, driven from the station's event
// loop: the display's fd is watched by the loop and the toolkit is pumped on
// every tick (never its own run loop), so the 10 ms ticks go on while a box
// is open.
#pragma once

#include <memory>

#include "kernel/host/desktop_host.h"
#include "kernel/host/host_error.h"
#include "kernel/host/host_loop.h"

// The desktop on the display named by DISPLAY; nil (with the reason) when
// DISPLAY is unset or the display cannot be opened. One per process.
std::unique_ptr<TDesktop> CreateFltkDesktop(THostLoop& loop, THostError* error = nullptr);
