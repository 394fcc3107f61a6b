// A stand-in for the station's VEP customer: it keeps the channels that
// register and lets a test hand a reflection the customer's events.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"
#include "services/codes/vep_channel.h"

namespace ptc_test {

// Commands of the records a reflection sends.
inline constexpr uint8_t kPTPAR = 6, kPTVAL = 7;
// A field without value.
inline const std::string kCan = "\x18";

class TFakeCustomer final : public TVepChannelHost {
 public:
  TFakeCustomer() { SetVepChannelHost(this); }
  ~TFakeCustomer() { SetVepChannelHost(nullptr); }

  bool RegisterChannel(bool add, TVepChannel& channel) override {
    std::erase(channels, &channel);
    if (add) channels.push_back(&channel);
    return true;
  }
  void RequestCallAt(int32_t time) override { calls.push_back(time); }

  std::vector<TVepChannel*> channels;
  std::vector<int32_t> calls;
};

// The record a channel built (kind 7).
struct TBuilt {
  uint8_t Cmd = 0;
  std::string Arg;
  std::string Data;
};

inline TBuilt Build(TVepChannel& channel) {
  TBuffer data;
  VepRecord record;
  record.Data = &data;
  VepClientEvent event;
  event.Kind = kVepEvBuild;
  event.Record = &record;
  channel.HandleVepEvent(event);
  return {record.Cmd, record.Arg, std::string(data.View())};
}

// The reply to the channel's last record (kind 8).
inline void Answer(TVepChannel& channel, uint8_t cmd, std::string st, std::string arg = {},
                   std::string data = {}) {
  TBuffer buffer;
  buffer.AppendStr(data);
  VepRecord record;
  record.Cmd = cmd;
  record.St = std::move(st);
  record.Arg = std::move(arg);
  record.Data = &buffer;
  VepClientEvent event;
  event.Kind = kVepEvResponse;
  event.Record = &record;
  channel.HandleVepEvent(event);
}

inline bool Ask(TVepChannel& channel, uint8_t kind) {
  VepClientEvent event;
  event.Kind = kind;
  return channel.HandleVepEvent(event);
}

}  // namespace ptc_test
