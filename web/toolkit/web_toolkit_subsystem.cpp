/*
 * Pairs the toolkit's needs with a callback that installs the node page; constinit readies the
 * descriptor before dynamic initialization.
 */
#include "web/toolkit/web_toolkit_subsystem.h"

#include "web/toolkit/node_page.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_values", "tree_system", "tree_users", "tree_groups"};

void RegisterPages() {
  InstallGenericNodePage();
}

}  // namespace

constinit const TSubsystem kWebToolkitSubsystem{"web_toolkit", kNeeds, nullptr, &RegisterPages};
