// A plan of commands for a unit of production comes from the data centre
// as the eighth field of a command body. The reader must stay within the
// body and keep the text within its slot; the plan that takes the text
// must stay a plan: at most fifteen entries in date order, no two
// neighbours alike, never a run as its last command, and a text form that
// fits its 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "energy/production/up_plan.h"
#include "energy/production/up_reflection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto text = UPPtcReadPlanCommand(body);
  if (!text) return 0;
  if (text->size() > kUPPtcPlanTextMax || text->size() > body.size()) std::abort();
  // A fixed "now" (2026-01-01) so that dated entries can be ahead of it.
  constexpr int32_t kNow = 820540800;
  TUPPlan plan;
  plan.Clear(kNow);
  plan.CommandRunFor(600, kUPStandby, kNow);
  plan.ApplyText(*text, kNow);
  plan.ApplyText(*text, kNow + 300);
  if (plan.FilledCount() > kUPPlanEntries) std::abort();
  if (plan.Text().size() > 255) std::abort();
  int last = -1;
  for (int i = 0; i < kUPPlanEntries; ++i) {
    const TUPEntry& e = plan.Entry(i);
    if (!e.Filled()) continue;
    if (last >= 0) {
      const TUPEntry& before = plan.Entry(last);
      if (e.date < before.date || e.command == before.command) std::abort();
    }
    last = i;
  }
  if (last >= 0 && plan.Entry(last).command == kUPRun) std::abort();
  return 0;
}
