// Object (136-158), resource (166-168) and journal event (169-186) functions.
//
// Not built yet: the slots of these functions stay empty, so each answers
// its default result (function_table.h).
#include "logic/formula/function_table.h"

void RegisterObjectJournalFunctions() {}
