/*
 * Registers the value classes, the tree core first because the variables then replace its minimal
 * carriers under the fall-back ids.
 */
#include "tree/values/values_registry.h"

#include "tree/core/class_registry.h"
#include "tree/values/array_var.h"
#include "tree/values/conversions.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

void RegisterTreeValuesClasses() {
  RegisterTreeCoreClasses();
  RegisterTypedPropertyClasses();
  RegisterVariableClasses();
  RegisterLinkClasses();
  RegisterArrayClasses();
  RegisterConversionClasses();
}
