// The desktop windows loaded on demand: the toolkit's module
// (brixy-desktop.so, beside the program) is opened only when there is a
// display to show them on, so a station without one never loads the toolkit
// and the X libraries (tens of milliseconds of every start).
#pragma once

#include <memory>

#include "kernel/host/desktop_host.h"
#include "kernel/host/host_error.h"
#include "kernel/host/host_loop.h"

// The desktop on the display named by DISPLAY; nil (with the reason) when
// DISPLAY is unset, when the module is missing or cannot be loaded, or when
// the display cannot be opened. One per process.
std::unique_ptr<TDesktop> LoadDesktop(THostLoop& loop, THostError* error = nullptr);
