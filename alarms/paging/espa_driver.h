// Protocol 23, ESPA: one session pages one journal event of one recipient
// through a paging system speaking ESPA 4.4.4 (espa_block.h), on a serial
// or TCP connection.
//
// The session is opened by an action that is a pager feed (pager_feed.h):
// the connection is started with the action's id in its link record, and
// the session looks the action up on every tick.
//
// The dialogue, one step per link tick (deadlines on the uptime):
//   opened (1)     nothing is sent on the first tick
//   ready (2)      the feed's next message becomes the six records; none:
//                  the session ends (close 3). Else the call-up, mark 0
//                  "in progress", wait 12 s for its answer (6)
//   ACK to the call-up (6 -> 5): the block goes out, wait 12 s (7)
//   ACK to the block (7 -> 4): the action is transmitted; the next tick
//                  sends EOT and the following one closes
//   NAK, or "n" NAK: the step again; the third NAK in a row fails the
//                  action with 8 (mark 0 "failed") and the session ends
//                  without EOT
//   no answer within 12 s: the step again; the third time-out sends EOT
//                  and fails the action with 13 ("To late !")
// Each chunk received while a step waits moves its deadline 2 s on.
//
// The answering side: after its EOT the station leaves the line to the
// paging system for 1 s (3). A call-up of the paging system ("1" ENQ)
// there is answered with ACK (4 with the reply flag), and the station
// waits for what the paging system sends (8, 12 s, time-outs counted as
// above): a block is traced by its kind ("1" a pager call, "2" status
// information, "3" a status request, "4" a call on a line) and answered
// with ACK again, EOT hands the line back (2: the next page, or the end).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alarms/paging/espa_block.h"
#include "alarms/paging/pager_feed.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

class TNodConnexion;

class TPagerFeed;

inline constexpr uint8_t kProtocolESPA = 23;
inline constexpr int32_t kEspaAnswerSecs = 12;
inline constexpr int32_t kEspaChunkSecs = 2;
inline constexpr int32_t kEspaTriesMost = 3;
// How long the line is left to the paging system after the station's EOT.
inline constexpr int32_t kEspaLineOfferSecs = 1;

// Session states.
enum : uint8_t {
  kEspaOpened = 1,
  kEspaReady = 2,
  kEspaWaitSystem = 3,
  kEspaEnd = 4,
  kEspaSendBlock = 5,
  kEspaWaitCallUp = 6,
  kEspaWaitBlock = 7,
  kEspaAnswered = 8,
  kEspaDone = 9,
};

class TSocketESPA : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketESPA)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { SendOutput(); }

  uint8_t SessionState() const { return state_; }
  bool Replying() const { return reply_; }
  int32_t Tries() const { return tries_; }
  const TEspaReader& Reader() const { return reader_; }

 protected:
  TSocketESPA() = default;

 private:
  TPagerFeed* Feed() const;
  void Tick();
  void Ready();
  void TimedOut();
  void Piece(const TEspaPiece& piece);
  void SystemPiece(const TEspaPiece& piece);
  void EndStep();
  void SendBytes(const std::string& bytes, std::string_view trace);
  void SendOutput();
  void TraceLine(uint8_t kind, std::string_view text);
  void FailAction(uint8_t code);

  uint8_t state_ = kEspaOpened;
  bool reply_ = false;  // the end step answers the paging system (ACK), not EOT
  int32_t tries_ = 0;
  int32_t deadline_ = 0;  // uptime seconds
  std::string block_;     // the block text, "1" STX through record 6
  TPagerMessage message_;
  TEspaReader reader_;
  std::unique_ptr<TBuffer> out_;
};

class TMessagerieESPA : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieESPA)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // Sessions serve the action that starts them: AutoStart opens none.
  static bool StartsAloneOn(const TNodConnexion&) { return false; }

 protected:
  TMessagerieESPA() = default;
};

void RegisterEspaProtocol();
