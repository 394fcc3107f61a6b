/*
 * Runs the common life of a sub-protocol around the hooks of its derived classes. Start stores the
 * line methods and calls OnStart if the switch is on, Tick calls Step while it stays on, and Stop
 * calls OnStop and drops the methods. Call state and tracing go through the parent network, and do
 * nothing without one.
 */
#include "links/serial/sub_protocol.h"

#include "kernel/host/result_codes.h"
#include "kernel/lib/vod_record.h"
#include "links/core/link_runtime.h"
#include "links/core/net_trace.h"
#include "links/serial/net_modem.h"
#include "tree/core/node_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodSubProtocol, TNodPropBoolean)

namespace {
}

void TNodSubProtocol::Action(int action) {
  TNodPropBoolean::Action(action);
  switch (action) {
    case kActCreate:
      result_ = kComEnd;
      DeclareProperty(kSubPropPhase, TNodPropVirtualString::StaticClass(), kPropFlagsComputed, 0);
      Stop();
      return;
    case kActStop:
      Stop();
      return;
    default:
      return;
  }
}

TNodName TNodSubProtocol::PropertyName(int32_t index) const {
  if (index == kSubPropPhase) return TNodName("Phase");
  return TNodPropBoolean::PropertyName(index);
}

bool TNodSubProtocol::GetProperty(int32_t index, TVODRecord& rec) {
  if (index == kSubPropPhase) {
    MakeValueString(rec, StatusText());
    return true;
  }
  return TNodPropBoolean::GetProperty(index, rec);
}

void TNodSubProtocol::Start(bool trace, TRoom room, TWrite write) {
  // Ends an earlier run while its own line methods are still in place.
  Stop();
  result_ = kComEnd;
  trace_ = trace;
  room_ = std::move(room);
  write_ = std::move(write);
  if (!Enabled()) return;
  running_ = true;
  OnStart();
}

void TNodSubProtocol::Tick() {
  if (!running_) return;
  if (Enabled()) {
    Step();
  } else {
    Stop();
  }
}

void TNodSubProtocol::Stop() {
  // OnStop comes first, so a derived class can still write a last time. It is also called on
  // creation and before each start, so it must bear being called when nothing runs.
  OnStop();
  running_ = false;
  write_ = nullptr;
  room_ = nullptr;
}

bool TNodSubProtocol::Write(std::string_view bytes) {
  if (!write_) return false;
  write_(bytes);
  return true;
}

TNodNetU* TNodSubProtocol::Net() const { return NodCast<TNodNetU>(Parent()); }

bool TNodSubProtocol::IsCallIncoming() const {
  TNodNetU* net = Net();
  return net != nullptr && net->CallIncoming();
}

void TNodSubProtocol::SetCallIncoming(bool on) {
  if (TNodNetU* net = Net()) net->SetCallIncoming(on);
}

void TNodSubProtocol::Trace(uint8_t kind, std::string_view text) {
  TNodNetU* net = Net();
  if (net == nullptr || !trace_ || !NetTraceOn()) return;
  net->Trace(kind, text, nullptr, 0);
}
