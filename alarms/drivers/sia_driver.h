// Protocol 40, SIA: one session carries one journal event, or a link test,
// to an alarm receiving centre in SIA DC-09 frames (sia_frame.h), over TCP
// or UDP as the connection says, and waits for the receiver's answer.
//
// The session is opened by an action that speaks SIA (TSiaSource, the SIA
// alarm agent's action): the connection is started with the action's id in
// its link record and the session looks the action up by that id on every
// tick, so a freed action is never reached through a stale pointer.
//
// The dialogue, one step per link tick:
//   fetch     the action fills the message: its event (or a link test),
//             the path's sequence number, and the account and prefix when
//             they come from the recipient (else the connection's own
//             AccNumber and AccPrefix stand)
//   send      the frame is composed into an emptied buffer with a new time
//             stamp and handed to the channel; the action re-arms its
//             path's link test; the reply is awaited 10 s
//   "ACK"     with the sequence sent: the action is told (it advances the
//             sequence and raises the recipient's cursors); close 0 "Ok"
//   "NAK", a wrong sequence, a length or CRC error, the time-out: the same
//             frame again (same sequence, new time stamp), at most three
//             frames a session; then close 15 "End Tenta"
//   "DUH"     the receiver refuses for good: the action is told; close 3
//
// Encryption. A connection whose CryptEn is set sends the DC-09 "*" frames,
// the data block enciphered with the receiver's AES key (CryptKey, 32, 48
// or 64 hexadecimal digits; sia_crypt.h). The key is write-only: it reads
// as an empty text everywhere but in the structure file, is never traced,
// and an empty post keeps it. Without a valid key such a session sends
// nothing (a marked frame with a plain body is refused by every receiver)
// and closes with 8 ("Error Param") after an error line that says why.
#pragma once

#include <cstdint>
#include <memory>

#include "alarms/drivers/sia_frame.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"
#include "tree/values/typed_props.h"

inline constexpr uint8_t kProtocolSIA = 40;

// Connection properties the protocol declares.
enum : int32_t {
  kSiaPropAccNumber = 40,
  kSiaPropAccPrefix = 41,
  kSiaPropCryptEn = 42,
  kSiaPropCryptKey = 43,
};

// The receiver's key on the connection: a text that reads as empty except
// into the structure file; an empty write keeps it.
class TNodPropSiaKey : public TNodPropStr127 {
  BRIXY_NOD_CLASS(TNodPropSiaKey)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

 protected:
  TNodPropSiaKey() = default;
};

inline constexpr int32_t kSiaReplySecs = 10;
inline constexpr uint8_t kSiaFramesMost = 3;

// Session states.
enum : uint8_t {
  kSiaFetch = 1,
  kSiaSend = 2,
  kSiaWait = 4,
  kSiaAcknowledged = 5,
  kSiaRejected = 6,
  kSiaRefused = 7,
};

// What an action that speaks SIA gives the session.
class TSiaSource {
 public:
  virtual ~TSiaSource() = default;
  // Fills the message; the account and prefix come in as the connection's.
  virtual void SiaFetch(TSiaMessage& message) = 0;
  // A frame went out.
  virtual void SiaSent() = 0;
  // The receiver acknowledged the message.
  virtual void SiaAcknowledged() = 0;
  // The receiver refused it ("DUH").
  virtual void SiaRefused() = 0;
};

class TSocketSIA : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketSIA)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { SendOutput(); }

  uint8_t SessionState() const { return state_; }
  uint8_t Tries() const { return tries_; }
  const TSiaMessage& Message() const { return message_; }

 protected:
  TSocketSIA() = default;

 private:
  TSiaSource* Source() const;
  void Step();
  void SendFrame();
  void ReceiveFrame(const std::string& frame);
  void SendOutput();
  void TraceLine(uint8_t kind, std::string_view text);

  uint8_t state_ = kSiaFetch;
  uint8_t tries_ = 0;
  bool crypt_ = false;
  int32_t reply_due_ = 0;  // uptime seconds
  TSiaMessage message_;
  TSiaFrameCutter cutter_;
  std::unique_ptr<TBuffer> out_;
};

class TMessagerieSIA : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieSIA)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return kCnxKindsChooseUdp; }
  static void InitProps(TNodConnexion* connection);
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

 protected:
  TMessagerieSIA() = default;
};

// Enters protocol 40 in the protocol registry.
void RegisterSiaProtocol();
