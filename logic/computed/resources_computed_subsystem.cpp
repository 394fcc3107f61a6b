/*
 * Lets the program register the computed resource classes and the transfer law command panel as
 * one subsystem, whose needs are given by name in kNeeds.
 */
#include "logic/computed/resources_computed_subsystem.h"

#include "logic/computed/computed_registry.h"
#include "logic/computed/transfer_law_panel.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "resources_small_screen",
                                        "logic_blocks"};

void Register() {
  RegisterResourcesComputedClasses();
  RegisterTransferLawCommandPanel();
}

}  // namespace

constinit const TSubsystem kResourcesComputedSubsystem{"resources_computed", kNeeds, &Register};
