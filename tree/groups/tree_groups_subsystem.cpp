/*
 * Describes this library to the station's subsystem table: its name, the four subsystems it needs
 * and a function that registers its node classes, then the two classes used as standard children.
 */
#include "tree/groups/tree_groups_subsystem.h"

#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/node_set.h"
#include "tree/system/standard_classes.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_values", "tree_users", "tree_system"};

void Register() {
  RegisterTreeGroupsClasses();
  // The standard children that the System and process nodes declare.
  RegisterStandardNodeClass(TNodAttribFolderSet::StaticClass());
  RegisterStandardNodeClass(TNodFolderSet::StaticClass());
}

}  // namespace

constinit const TSubsystem kTreeGroupsSubsystem{"tree_groups", kNeeds, &Register};
