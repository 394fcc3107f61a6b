// The process-wide state of the link layer: the event loop that carries its
// sockets and frees its closed objects, the global trace switch and the
// trace hook of the traffic-monitor window.
//
// Deferred frees. A link object (channel, protocol instance, session) that
// closes leaves its chain at once and is handed here; its memory goes when
// the loop's deferred-free queue drains after the current event, never
// under a caller that may still hold it (a tick, a receive, a notification
// up the stack). Without a loop (a test that drives the tree by hand) the
// objects wait in a queue of this file until LinkDrainDeferred.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class THostLoop;
class TObjTele;
class TNodNet;
class TNod;

// The loop that link sockets are watched on; nil when none is installed
// (networks on the host's sockets then cannot open, Part of their contract).
void SetLinkHostLoop(THostLoop* loop);
THostLoop* LinkHostLoop();

// Takes ownership of a closed link object and frees it after the current
// event.
void LinkFreeLater(TObjTele* object);
// Frees what waits in this file's own queue (objects closed while no loop
// was installed). Call it only where no link code is on the stack.
void LinkDrainDeferred();
size_t LinkDeferredCount();

// The global network-trace switch: trace lines are built only while it is
// on. The hardware node's "Monitor" property reads and writes it.
bool NetTraceOn();
void SetNetTraceOn(bool on);

// The station's log of link events that an operator must see even with
// tracing off (a server that cannot listen on its port); the assembly
// installs it (the program's error output). Nil removes it.
using TLinkReportHook = std::function<void(std::string_view line)>;
void SetLinkReportHook(TLinkReportHook hook);
void LinkReport(std::string_view line);

// The traffic-monitor window's hook: called with every trace line of every
// network after the network's own ring has it (network, kind, connection or
// other object, channel number, text). Nil removes it.
using TNetTraceHook =
    std::function<void(TNodNet* net, uint8_t kind, TNod* object, int channel, std::string_view text)>;
void SetNetTraceHook(TNetTraceHook hook);
bool HasNetTraceHook();
void CallNetTraceHook(TNodNet* net, uint8_t kind, TNod* object, int channel,
                      std::string_view text);
