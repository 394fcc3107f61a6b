// BLOB (55-75), table (76-84), set (159-165) and trace export (224)
// functions; the families live in functions_blob.cpp and
// functions_table_set.cpp.
//
// The trace export (224) reaches the trace blocks through the service that
// the trends install; without it the export answers 0.
#include <algorithm>

#include "logic/formula/eval_services.h"
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"

namespace {

uint32_t NextSeconds(TEvalCall& c) { return uint32_t(std::max<int32_t>(c.NextLong(), 0)); }

void FnTraceExportBlob(TEvalCall& c) {
  c.Out.SetNumber(0);
  TBuffer* blob = c.ArgScript() != nullptr ? c.ArgScriptBLOB() : nullptr;
  if (blob == nullptr || c.Owner == nullptr) return;
  TNod* node = c.NextArgNode();
  const uint32_t start = NextSeconds(c);
  const uint32_t end = NextSeconds(c);
  const int format = c.NextBool() ? kTraceDateFormatYMDHMS : kTraceDateFormatDMY;
  TEvalTraceService* traces = EvalTraceService();
  uint32_t count = 0;
  if (node == nullptr || traces == nullptr ||
      !traces->ExportTrace(*node, *blob, format, end, start, count)) {
    return;
  }
  c.Out.SetNumber(count);
}

constexpr TEvalFnImpl kBlobTableSetImpls[] = {{224, FnTraceExportBlob}};

}  // namespace

void RegisterBlobTableSetFunctions() {
  RegisterBlobFunctions();
  RegisterTableSetFunctions();
  RegisterEvalFunctions(kBlobTableSetImpls);
}
