// Web session (225-231) and communication channel (232-245) functions.
//
// Not built yet: the slots of these functions stay empty, so each answers
// its default result (function_table.h).
#include "logic/formula/function_table.h"

void RegisterSessionChannelFunctions() {}
