/*
 * Describes the link layer to the subsystem table: its name, the subsystems it needs and the
 * function that registers it.
 */
#include "links/core/links_core_subsystem.h"

#include "links/core/links_registry.h"
#include "links/core/protocol_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_values", "tree_users", "tree_groups"};

void Register() {
  RegisterLinksCoreClasses();
  RegisterLinksCoreProtocols();
}

}  // namespace

constinit const TSubsystem kLinksCoreSubsystem{"links_core", kNeeds, &Register};
