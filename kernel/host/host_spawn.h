// Starting host programs: never through a shell, and detached, so the
// station neither waits for them nor leaves a zombie behind.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_spawn.cpp (posix_spawn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/host/host_error.h"

// Starts argv[0] (looked up in PATH) with the other entries as its
// arguments, each passed as it is, in dir (empty: the present directory),
// with stdin from /dev/null. True once the program was started.
bool HostSpawnDetached(const std::vector<std::string>& argv, const std::string& dir,
                       THostError* error = nullptr);

// "http://127.0.0.1:PORT/", or "http://127.0.0.1/" for port 0.
std::string LocalWebAddress(uint16_t port);

// Opens an address in the desktop's browser with the opener program
// (xdg-open).
bool HostOpenBrowser(const std::string& address, THostError* error = nullptr,
                     const std::string& opener = "xdg-open");
