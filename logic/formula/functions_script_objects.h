// Helpers of the families that work on the running script's current BLOB,
// table and set, and the registrars of the families that share one
// registrar of the function table.
#pragma once

#include "logic/formula/eval_call.h"

class TBuffer;

// The running script's current BLOB. Nil when there is none; the result is
// then left as the initial error record without script, else the function's
// default.
TBuffer* CallScriptBLOB(TEvalCall& c);
// Writes the function's own default result.
void CallDefault(TEvalCall& c);

void RegisterBlobFunctions();      // 55-75
void RegisterTableSetFunctions();  // 76-84, 159-165, 224
void RegisterObjectFunctions();    // 136-158, 166-168
void RegisterJournalFunctions();   // 169-186
void RegisterNodeCopyFunctions();  // 85-90, 187-199
void RegisterFileFunctions();      // 200-223
