// BLOB (55-75), table (76-84), set (159-165) and trace export (224) functions.
//
// Not built yet: the slots of these functions stay empty, so each answers
// its default result (function_table.h).
#include "logic/formula/function_table.h"

void RegisterBlobTableSetFunctions() {}
