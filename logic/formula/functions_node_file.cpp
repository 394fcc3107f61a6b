// Web file (85-90), node copy (187-199), file (200-213) and flash store (214-223) functions.
//
// Not built yet: the slots of these functions stay empty, so each answers
// its default result (function_table.h).
#include "logic/formula/function_table.h"

void RegisterNodeFileFunctions() {}
