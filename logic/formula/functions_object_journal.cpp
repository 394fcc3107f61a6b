// Object and resource (136-158, 166-168) and event (169-186) functions; the
// families live in functions_object.cpp and functions_journal.cpp.
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"

void RegisterObjectJournalFunctions() {
  RegisterObjectFunctions();
  RegisterJournalFunctions();
}
