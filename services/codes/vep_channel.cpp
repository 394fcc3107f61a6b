/*
 * Keeps the host pointer in a function-local static, null until one is set.
 */
#include "services/codes/vep_channel.h"

namespace {

TVepChannelHost*& Slot() {
  static TVepChannelHost* host = nullptr;
  return host;
}

}  // namespace

TVepChannelHost* VepChannelHost() { return Slot(); }
void SetVepChannelHost(TVepChannelHost* host) { Slot() = host; }
