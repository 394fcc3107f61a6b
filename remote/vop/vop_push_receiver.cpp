/*
 * Holds a single receiver pointer it does not own; a later registration replaces the earlier.
 */
#include "remote/vop/vop_push_receiver.h"

namespace {
TVOPPushReceiver* g_push_receiver = nullptr;
}  // namespace

TVOPPushReceiver* VOPPushReceiver() { return g_push_receiver; }
void SetVOPPushReceiver(TVOPPushReceiver* receiver) { g_push_receiver = receiver; }
