/*
 * Describes this library to the station in one constant record: its name, the subsystems it needs,
 * and the function that registers its classes and the System node's standard children.
 */
#include "tree/system/tree_system_subsystem.h"

#include "tree/journal/jrnl_node.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_registry.h"
#include "tree/users/user_folder.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_values", "tree_users", "tree_journal"};

void Register() {
  RegisterTreeSystemClasses();
  // The standard children that the System node declares.
  RegisterStandardNodeClass(TNodFolderUser::StaticClass());
  RegisterStandardNodeClass(TNodJrnlRAM::StaticClass());
}

}  // namespace

constinit const TSubsystem kTreeSystemSubsystem{"tree_system", kNeeds, &Register};
