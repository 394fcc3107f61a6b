// The VGP link driver: protocol 37 "VGP_IP", one session per connection,
// between the station and one graphic operator terminal. The session
// carries the display frames of its display (vui_display.h) to the terminal
// and the terminal's event frames back.
//
// Transport: one datagram per frame over UDP (the protocol's connection
// kinds fix datagrams); frames keep their layout: byte 0 kind, 1 the
// sender's sequence number, 2 the last number received from the peer, 3-4
// the payload length N, then N payload bytes. N = 0 is a pure
// acknowledgement.
//
// Sending. The display's handler (QueueFrame) only copies a frame into the
// ring of 800 slots; ticks send. One frame is in flight at a time: it is
// numbered with the next own sequence number (1..255, then 0, 1 ...) and
// carries the peer's last number as its acknowledgement; it waits 5 s for
// the terminal to acknowledge it (byte 2 of any frame received equal to its
// number), 10 s for the header of an application file. An unacknowledged
// frame is sent again at each expiry; the tenth expiry closes the session
// with 15 ("End Tenta"). While nothing waits in the ring, an event frame
// received with a payload is acknowledged on the next tick by a 5-byte
// frame whose own acknowledgement is not awaited; while frames wait, the
// acknowledgement rides in byte 2 of the next one.
//
// The ring holds at most 799 waiting frames: a frame beyond is refused
// (its producer learns it: a transfer then fails), never written over the
// oldest ones; a ring that cannot drain ends with the tenth expiry.
//
// Receiving. One datagram is one event frame; 4 bytes or fewer are
// dropped. A frame whose byte 1 repeats the peer's last number is a
// repetition: only its byte 2 counts (as an acknowledgement).
//
// A radio telegram carried by an event frame is handed at once to the
// enOcean radio network site whose gateways name this connection.
//
// Each tick ends by notifying the connection with kind 3, on which the
// terminal resource drives its pages. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"
#include "terminals/graphic/vui_display.h"

inline constexpr uint8_t kProtocolVGP = 37;
inline constexpr uint16_t kVGPRingSlots = 800;
inline constexpr int32_t kVGPAckSecs = 5;
inline constexpr int32_t kVGPAppHeaderAckSecs = 10;
inline constexpr uint8_t kVGPAttempts = 10;
inline constexpr uint32_t kVGPTransmitBuffer = 1408;

class TSocketVGP : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketVGP)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;

  // The display's send handler: copies the frame into the ring; false when
  // 799 frames already wait.
  bool QueueFrame(std::span<const uint8_t> frame);
  uint8_t NextSequence() const { return uint8_t(sequence_ + 1); }

  TVUIDisplaySender* Display() const { return display_.get(); }
  uint16_t Waiting() const {
    return uint16_t((write_ + kVGPRingSlots - send_) % kVGPRingSlots);
  }
  uint8_t Sequence() const { return sequence_; }
  uint8_t PeerSequence() const { return peer_sequence_; }
  uint32_t Refused() const { return refused_; }
  // Radio telegrams the terminal heard, and those a radio network site
  // took (vgp_driver.cpp, HandRadioToSite).
  uint32_t RadioHeard() const { return radio_heard_; }
  uint32_t RadioTaken() const { return radio_taken_; }
  // The bytes of the ring (for the figures of the bench).
  static constexpr size_t RingBytes() { return sizeof(TRing); }

 protected:
  TSocketVGP() = default;

 private:
  using TRing = std::array<std::array<uint8_t, kVUIFrameSize>, kVGPRingSlots>;

  void Tick();
  void Repeat();
  void SendNext();
  void SendAcknowledgement();
  // Sends the transmit buffer, with a trace line of the prefix and bytes.
  void Transmit(std::string_view prefix);
  void HandRadioToSite();
  static uint16_t LengthOf(const uint8_t* frame) { return uint16_t(frame[3] | frame[4] << 8); }

  std::unique_ptr<TBuffer> transmit_;
  std::unique_ptr<TVUIDisplaySender> display_;
  std::unique_ptr<TRing> ring_;  // one block, made with the session
  uint16_t write_ = 0;
  uint16_t send_ = 0;
  uint16_t last_sent_ = 0;
  uint8_t sequence_ = 0;
  uint8_t acknowledged_ = 0;
  uint8_t peer_sequence_ = 0;
  uint8_t ack_pending_ = 0;
  uint8_t attempts_ = 0;
  int32_t ack_timer_ = 0;
  uint32_t refused_ = 0;
  uint32_t radio_heard_ = 0;
  uint32_t radio_taken_ = 0;
};

class TMessagerieVGP : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieVGP)

 public:
  // Datagrams, fixed.
  static uint16_t Kinds() { return kCnxKindsDatagram; }

 protected:
  TMessagerieVGP() = default;
};

class TMessagerieVGP_IP : public TMessagerieVGP {
  BRIXY_MESSAGERIE_CLASS(TMessagerieVGP_IP)

 public:
  static void Descriptor(TProtocolDescriptor& d);

 protected:
  TMessagerieVGP_IP() = default;
};

void RegisterVGPProtocol();
// "0A|FF|..": upper-case hexadecimal pairs of at most the first 255 bytes.
std::string VGPHexText(std::span<const uint8_t> bytes);
