// BLOB (55-75), table (76-84), set (159-165) and trace export (224)
// functions; the families live in functions_blob.cpp and
// functions_table_set.cpp.
//
// The trace export (224) needs the trace blocks, which come later than the
// formula language: its slot stays empty and answers 0.
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"

void RegisterBlobTableSetFunctions() {
  RegisterBlobFunctions();
  RegisterTableSetFunctions();
}
