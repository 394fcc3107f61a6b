#include "kernel/console/kernel_console_subsystem.h"

#include "kernel/console/monitor.h"
#include "kernel/lib/buffer.h"
#include "kernel/console/monitor_procs.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_system", "tree_users", "kernel_flash"};

void Register() {
  // Flash stores made from now on enter their commands in the console.
  InstallFlashConsoleProcs();
}

void Start(TNodRoot* root) {
  // TELNET sessions get the text console on this tree.
  InstallMonitorConsole(root);
}

void Stop() {
  // No console may reach a freed tree.
  SetConsoleFactory(nullptr);
}

}  // namespace

constinit const TSubsystem kKernelConsoleSubsystem{"kernel_console", kNeeds, &Register, nullptr, &Start, &Stop};
