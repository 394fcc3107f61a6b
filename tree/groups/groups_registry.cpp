/*
 * Runs the registration function of each class family in this library, one after another.
 */
#include "tree/groups/groups_registry.h"

#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"

void RegisterTreeGroupsClasses() {
  RegisterAttributeModelClasses();
  RegisterZoneClasses();
  RegisterNodeSetClasses();
}
