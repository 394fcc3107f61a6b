/*
 * Fills the descriptor by constant initialisation, so other files' static initialisers find it
 * complete.
 */
#include "kernel/flash/kernel_flash_subsystem.h"

#include "kernel/flash/flash_store.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core"};

void Register() {
  RegisterFlashClasses();
}

}  // namespace

constinit const TSubsystem kKernelFlashSubsystem{"kernel_flash", kNeeds, &Register};
