#include "trends/traces/trends_traces_subsystem.h"

#include "tree/core/root.h"
#include "trends/traces/trace_blocks.h"
#include "trends/traces/trace_services.h"
#include "trends/traces/viduz_trace_source.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "logic_formula", "logic_blocks",
                                       "web_service"};

TNodRoot* g_root = nullptr;

void Start(TNodRoot* root) {
  g_root = root;
  InstallTraceServices(true);
  InstallVidUZTraceSource(true);
}

// The samples a running station gathered since their last save are written
// before the tree goes (the store still runs; the host finishes its queued
// writes before the program ends or restarts).
void Stop() {
  if (g_root != nullptr) SaveChangedTraces(g_root);
  g_root = nullptr;
  InstallTraceServices(false);
  InstallVidUZTraceSource(false);
}

}  // namespace

constinit const TSubsystem kTrendsTracesSubsystem{"trends_traces", kNeeds,
                                                  &RegisterTraceBlockClasses, nullptr, &Start,
                                                  &Stop};
