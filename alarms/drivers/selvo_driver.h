// Protocol 14, Selvo: the short polled alarm dialogue with an alarm
// transmitter or an alarm PC, over a modem or a serial line (frames in
// selvo_frame.h).
//
// The role is chosen when the session opens, by the link record's
// connection mode:
//   answering (modes 2, 3, 4; 3 is the station's own alarm calls): the far
//     end polls. Each "P" gets the recipient's next event to transmit, or
//     the empty frame when none is left (which confirms the session's
//     action); "R" or "X" raises the recipient's cursors to the event sent
//     and is acknowledged by ACK, so a "P" without "R" in between gets the
//     same event again. 15 s without a good frame ends the session (13).
//   polling (any other mode): the station polls; an alarm in the reply is
//     written into the journal under the connection's site-network site and
//     acknowledged, and the next poll follows. An ACK alone brings the next
//     poll; three polls without an alarm end the session (15); an empty
//     reply, or an alarm without a site to hold it, ends it with the end of
//     dialogue (3). A poll unanswered for 10 s is sent again.
//
// The recipient is the session's action's when that is a user; without
// one, the built-in anonymous user when the connection lets the SYSTEM user
// in (SYSAcces) and the user is enabled; else the events go unsent (the
// empty frame, and no acknowledgement).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alarms/drivers/selvo_frame.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

struct JrnlEvent;
class TNodUser;

inline constexpr uint8_t kProtocolSelvoNumber = 14;
inline constexpr int32_t kSelvoAnswerSecs = 15;
inline constexpr int32_t kSelvoPollSecs = 10;
inline constexpr int32_t kSelvoEndSecs = 4;
inline constexpr uint8_t kSelvoPollsMost = 2;  // a third poll without an alarm ends it

// Session states.
enum : uint8_t {
  kSelvoOpened = 0,
  kSelvoAnswering = 1,
  kSelvoPoll = 2,
  kSelvoWaitReply = 3,
  kSelvoSendEnd = 7,
  kSelvoEnding = 8,
};

class TSocketSelvo : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketSelvo)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { SendOutput(); }

  uint8_t SessionState() const { return state_; }
  uint8_t Tries() const { return tries_; }
  int32_t SentEventId() const { return sent_event_id_; }
  // The user whose events are sent; nil when none.
  TNodUser* Recipient() const;

 protected:
  TSocketSelvo() = default;

 private:
  void Step();
  void SendText(const std::string& text, bool framed);
  void SendOutput();
  void AnswerFrame(char type);
  void PollReply(char type, const std::string& frame);
  void SendEvent();
  void AckEvent();
  bool StoreAlarm(const std::string& frame);
  void TraceLine(uint8_t kind, std::string_view text);
  bool TimerDone() const;
  void StartTimer(int32_t secs);

  uint8_t state_ = kSelvoOpened;
  uint8_t tries_ = 0;
  int32_t deadline_ = 0;  // uptime seconds
  int32_t sent_event_id_ = 0;
  TSelvoReader reader_;
  std::unique_ptr<TBuffer> out_;
};

class TMessagerieSelvo : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieSelvo)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // The connection page's protocol rows: "Rights of user SYSTEM" (SYSAcces,
  // property 9) for a connection that does not call (it answers, and a
  // caller may log in as SYSTEM).
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

 protected:
  TMessagerieSelvo() = default;
};

// The frame of one journal event as the answering role sends it.
TSelvoEvent SelvoEventOf(const JrnlEvent& event, TNod* root);

void RegisterSelvoProtocol();
