// Date and time functions (112-135).
//
// Not built yet: the slots of these functions stay empty, so each answers
// its default result (function_table.h).
#include "logic/formula/function_table.h"

void RegisterDateFunctions() {}
