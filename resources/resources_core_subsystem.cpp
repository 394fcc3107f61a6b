#include "resources/resources_core_subsystem.h"

#include "resources/ress_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_groups", "tree_journal", "web_controls"};

void Register() {
  RegisterResourcesCoreClasses();
}

}  // namespace

constinit const TSubsystem kResourcesCoreSubsystem{"resources_core", kNeeds, &Register};
