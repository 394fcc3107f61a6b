// What a window manager sends when the user closes a window, for the
// desktop tests (Xvfb runs without a window manager).
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window (its X id in decimal) on the display;
// false when the display or the window could not be reached.
bool SendWindowCloseRequest(const std::string& display, const std::string& window);
