// Protocol 26, EMI/UCP: on a data call to an SMS centre (ucp_frame.h), one
// session submits the recipient's next message and ends the call. The
// session's action is a pager feed (pager_feed.h): the telephone agent's
// modem action, which sets mark 0 to 1 once the call is connected and
// reads the outcome from it when the call ends (3 done, 4 failed).
//
// The dialogue, one step per link tick:
//   line (0)      waits for mark 0
//   next (1)      the feed's next message (mark 0 "in progress"); none:
//                 the call ends well
//   submit (2)    operation 30; its result is awaited 12 s (3); a fourth
//                 submission is not made: abandoned "End-Tenta"
//   "A"           delivered; the call ends well (4, mark 3)
//   "N"           abandoned "Rx=Nak" (5, mark 4); any other character
//                 abandons too. An answer with a wrong checksum is dropped
//                 and the wait goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alarms/paging/pager_feed.h"
#include "alarms/paging/ucp_frame.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

class TNodConnexion;

inline constexpr uint8_t kProtocolUCP = 26;
inline constexpr int32_t kUcpAnswerSecs = 12;
inline constexpr int32_t kUcpTriesMost = 3;

enum : uint8_t {
  kUcpLine = 0,
  kUcpNext = 1,
  kUcpSubmit = 2,
  kUcpWait = 3,
  kUcpDone = 4,
  kUcpAbandon = 5,
};

class TSocketEMI_UCP : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketEMI_UCP)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { SendOutput(); }

  uint8_t SessionState() const { return state_; }
  const std::string& ErrorText() const { return error_; }

 protected:
  TSocketEMI_UCP() = default;

 private:
  TPagerFeed* Feed() const;
  void Tick();
  void Answer(const std::string& text);
  void Abandon(std::string error);
  void SendOutput();
  void TraceLine(uint8_t kind, std::string_view text);
  void SetMark(uint8_t mark);

  uint8_t state_ = kUcpLine;
  int32_t tries_ = 0;
  int32_t deadline_ = 0;  // uptime seconds
  std::string error_;
  TPagerMessage message_;
  TUcpReader reader_;
  std::unique_ptr<TBuffer> out_;
};

class TMessagerieEMI_UCP : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieEMI_UCP)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // Sessions serve the action that starts them: AutoStart opens none.
  static bool StartsAloneOn(const TNodConnexion&) { return false; }

 protected:
  TMessagerieEMI_UCP() = default;
};

void RegisterUcpProtocol();
