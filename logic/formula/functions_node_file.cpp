// Web file (85-90), node copy (187-199), file (200-213) and flash store
// (214-223) functions; the families live in functions_node_copy.cpp and
// functions_files.cpp.
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"

void RegisterNodeFileFunctions() {
  RegisterNodeCopyFunctions();
  RegisterFileFunctions();
}
