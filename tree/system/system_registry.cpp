/*
 * Registers the typed value classes first, then the System and process node classes, through their
 * static class objects.
 */
#include "tree/system/system_registry.h"

#include "tree/core/class_registry.h"
#include "tree/system/process_node.h"
#include "tree/system/system_node.h"
#include "tree/values/values_registry.h"

void RegisterTreeSystemClasses() {
  RegisterTreeValuesClasses();
  RegisterNodClass(TNodSystem::StaticClass());
  RegisterNodClass(TNodProcess::StaticClass());
}
