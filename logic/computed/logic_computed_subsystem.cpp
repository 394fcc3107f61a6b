/*
 * Describes the library to the station in one constant-initialized descriptor: its name, the
 * subsystems it needs, and the function that registers its classes and command panel.
 */
#include "logic/computed/logic_computed_subsystem.h"

#include "logic/computed/computed_registry.h"
#include "logic/computed/transfer_law_panel.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "resources_small_screen",
                                        "logic_blocks"};

void Register() {
  RegisterLogicComputedClasses();
  RegisterTransferLawCommandPanel();
}

}  // namespace

constinit const TSubsystem kLogicComputedSubsystem{"logic_computed", kNeeds, &Register};
