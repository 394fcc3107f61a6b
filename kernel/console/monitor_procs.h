// The console's procedure table: up to ten extension procedures that other
// parts of the station register (the flash store registers its commands
// here). A procedure answers:
//   mode 0 (kMonitorProcName): writes its name into the text;
//   mode 1 (kMonitorProcRun): runs the command in the text (the command
//     word and its arguments); it prints through the console, may replace
//     the text with a message and answers false when the command failed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class TMonitor;

inline constexpr int kMonitorProcName = 0;
inline constexpr int kMonitorProcRun = 1;
inline constexpr int kMonitorProcCount = 10;

using TMonitorProcMethod =
    std::function<bool(TMonitor& console, int mode, size_t max_length, std::string& text)>;

// Enters the procedure in the first free entry; 0 when the table is full,
// else its number (1..10). owner identifies it for UnregisterMonitorProc.
int RegisterMonitorProc(TMonitorProcMethod proc, const void* owner);
// Frees every entry of the owner (a store being released).
void UnregisterMonitorProc(const void* owner);
// The procedure of entry n (1..10); nil for a free or wrong number.
const TMonitorProcMethod* MonitorProc(int n);
const void* MonitorProcOwner(int n);
// Frees every entry (tests).
void ClearMonitorProcs();

// Installs the console's registry for the flash stores: each store created
// from now on enters a procedure named by the store running its commands.
void InstallFlashConsoleProcs();
// The first flash store in the table (the memory that MR, MW and MC reach);
// nil when none.
class TNodFlashDisk;
TNodFlashDisk* MonitorFlashStore();
