/*
 * Keeps the installed trace and planning services and reads month codes. The setters only store
 * the pointer, so the service must outlive its installation.
 */
#include "logic/formula/eval_services.h"

namespace {

TEvalTraceService* g_traces = nullptr;
TEvalPlanningService* g_plannings = nullptr;

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

}  // namespace

void SetEvalTraceService(TEvalTraceService* service) { g_traces = service; }
TEvalTraceService* EvalTraceService() { return g_traces; }
void SetEvalPlanningService(TEvalPlanningService* service) { g_plannings = service; }
TEvalPlanningService* EvalPlanningService() { return g_plannings; }

// Month and year are written only on success: "0307" gives 3 and 2007, while "1307" returns false
// and leaves both as they were.
bool ParseMonthCode(std::string_view code, int& month, int& year) {
  if (code.size() != 4) return false;
  int d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = Digit(code[size_t(i)]);
    if (d[i] < 0) return false;
  }
  const int mm = d[0] * 10 + d[1];
  const int aa = d[2] * 10 + d[3];
  if (mm < 1 || mm > 12 || aa < 7 || aa > 49) return false;
  month = mm;
  year = 2000 + aa;
  return true;
}
