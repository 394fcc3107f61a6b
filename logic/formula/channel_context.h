// The channel context: the one record through which the communication
// functions of a task script read and write the link its script resource
// drives. The task's node loads it before each run of its script and
// unloads it after (copying the disconnect request back), so two channel
// scripts never see each other's buffers; outside a run it is inactive and
// every communication function gives its default.
#pragma once

#include <cstdint>

class TBuffer;

struct TChannelContext {
  bool Active = false;
  uint8_t LineEnd = 0;     // ends a line for RxLine and RxBLOB (CR or 0)
  TBuffer* Rx = nullptr;   // received bytes, oldest first (the link owner's)
  TBuffer* Tx = nullptr;   // bytes waiting to be sent (the link owner's)
  bool Connected = false;  // kept by the link owner
  bool DisconnectRequest = false;
};

// Active only when both buffers are given (otherwise no buffers and line
// end 0); connected and disconnect request cleared.
void MakeChannelContext(uint8_t line_end, TBuffer* rx, TBuffer* tx, TChannelContext& out);
// Inactive, no buffers.
void ClearChannelContext(TChannelContext& out);

// The process-wide record the communication functions see.
TChannelContext& ChannelContext();
