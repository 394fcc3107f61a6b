// Protocol 25, TAP: on a data call to a paging service (tap_block.h), one
// session logs on, sends every pending message of the recipient as one
// block each, and logs off. The session's action is a pager feed
// (pager_feed.h): the telephone agent's modem action, which sets its
// progress mark 0 to 1 once the call is connected and reads the outcome
// from it when the call ends (3 done, 4 failed).
//
// The dialogue, one step per link tick (deadlines on the uptime):
//   line (0)       waits for mark 0; then the parity and password
//   wake-up (2)    CR; the prompt "ID=" (any case, with or without its CR)
//                  is awaited 5 s (3)
//   log-on (4)     ESC "PG1" + password + CR; the go-ahead ESC "[p" is
//                  awaited 12 s (5)
//   next (1)       the feed's next message (mark 0 "in progress") goes as
//                  a block (6), its answer awaited 12 s (7); none left:
//                  once the deadline of the log-on or of the last block
//                  has passed (a message that comes meanwhile still goes),
//                  EOT CR and the call ends well (8, mark 3)
//   ACK to a block: delivered, the next one (1)
//   NAK or RS, or a time-out: the step again; the tries are shared by the
//                  steps between two messages, the third failure abandons
//                  (9, mark 4). ESC EOT from the service abandons at once.
// The password never reaches a trace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alarms/paging/pager_feed.h"
#include "alarms/paging/tap_block.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

class TNodConnexion;

inline constexpr uint8_t kProtocolTAP = 25;
inline constexpr int32_t kTapPromptSecs = 5;
inline constexpr int32_t kTapAnswerSecs = 12;
inline constexpr int32_t kTapTriesMost = 3;

enum : uint8_t {
  kTapLine = 0,
  kTapNext = 1,
  kTapWake = 2,
  kTapWaitPrompt = 3,
  kTapLogon = 4,
  kTapWaitGoAhead = 5,
  kTapSendBlock = 6,
  kTapWaitBlock = 7,
  kTapLoggedOff = 8,
  kTapAbandon = 9,
};

class TSocketTAP : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketTAP)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { SendOutput(); }

  uint8_t SessionState() const { return state_; }

 protected:
  TSocketTAP() = default;

 private:
  TPagerFeed* Feed() const;
  void Tick();
  void Line(const std::string& line);
  void Failed();
  void SendBytes(std::string bytes, std::string_view trace);
  void SendOutput();
  void TraceLine(uint8_t kind, std::string_view text);
  void SetMark(uint8_t mark);

  uint8_t state_ = kTapLine;
  int32_t tries_ = 0;
  int32_t deadline_ = 0;  // uptime seconds
  bool seven_bits_ = true;
  std::string password_;
  TPagerMessage message_;
  TTapLineReader reader_;
  std::unique_ptr<TBuffer> out_;
};

class TMessagerieTAP : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieTAP)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // Sessions serve the action that starts them: AutoStart opens none.
  static bool StartsAloneOn(const TNodConnexion&) { return false; }

 protected:
  TMessagerieTAP() = default;
};

void RegisterTapProtocol();
