/*
 * Keeps one state object, built on first use, behind free functions, so that all callers share the
 * same loop pointer, trace switch and hooks. A closed object goes to the loop if one is installed,
 * otherwise to a local queue that LinkDrainDeferred empties. Reports and trace lines are dropped
 * while no hook is set.
 */
#include "links/core/link_runtime.h"

#include <memory>
#include <utility>
#include <vector>

#include "kernel/host/host_loop.h"
#include "links/core/link_objects.h"

namespace {

struct TLinkRuntime {
  THostLoop* loop = nullptr;
  std::vector<std::unique_ptr<TObjTele>> deferred;
  bool trace_on = false;
  TNetTraceHook hook;
  TLinkReportHook report;
};

TLinkRuntime& Runtime() {
  static TLinkRuntime runtime;
  return runtime;
}

}  // namespace

// The loop is not owned, and objects already in the local queue stay there when one is installed.
void SetLinkHostLoop(THostLoop* loop) { Runtime().loop = loop; }

THostLoop* LinkHostLoop() { return Runtime().loop; }

void LinkFreeLater(TObjTele* object) {
  if (object == nullptr) return;
  std::unique_ptr<TObjTele> owned(object);
  if (THostLoop* loop = Runtime().loop) {
    loop->DeleteLater(std::move(owned));
  } else {
    Runtime().deferred.push_back(std::move(owned));
  }
}

void LinkDrainDeferred() {
  // A destructor may close and defer more objects: drain until empty.
  auto& queue = Runtime().deferred;
  while (!queue.empty()) {
    // Swapping first lets a destructor that calls LinkFreeLater push into the emptied queue, not
    // into the vector being destroyed; the next turn frees those.
    std::vector<std::unique_ptr<TObjTele>> batch;
    batch.swap(queue);
  }
}

size_t LinkDeferredCount() { return Runtime().deferred.size(); }

bool NetTraceOn() { return Runtime().trace_on; }

void SetNetTraceOn(bool on) { Runtime().trace_on = on; }

void SetNetTraceHook(TNetTraceHook hook) { Runtime().hook = std::move(hook); }

bool HasNetTraceHook() { return static_cast<bool>(Runtime().hook); }

void CallNetTraceHook(TNodNet* net, uint8_t kind, TNod* object, int channel,
                      std::string_view text) {
  // A copy: the hook may remove itself (the monitor window closing).
  if (TNetTraceHook hook = Runtime().hook) hook(net, kind, object, channel, text);
}

void SetLinkReportHook(TLinkReportHook hook) { Runtime().report = std::move(hook); }

void LinkReport(std::string_view line) {
  if (TLinkReportHook hook = Runtime().report) hook(line);
}
