/*
 * Defines the constant-initialized descriptor through which the station registers tree_core's node
 * classes.
 */
#include "tree/core/tree_core_subsystem.h"

#include "tree/core/class_registry.h"

namespace {

void Register() {
  RegisterTreeCoreClasses();
}

}  // namespace

constinit const TSubsystem kTreeCoreSubsystem{"tree_core", {}, &Register};
