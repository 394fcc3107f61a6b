// VOP on the link: a message is cut into segments, each segment framed with
// STX/ETX and a CRC, and the receiving side puts the frames back together.
// Both sides work one step at a time (one frame out, one frame in per tick)
// and never loop waiting for the channel.
//
// Segment, before framing:
//   [0xFF, total length (32-bit little-endian)]  first segment of a message
//                                                 that needs more than one
//   counter  short form (0..63): one byte, bit 7 "more follow", bit 6 clear,
//            bits 5..0 the counter; long form (64 and above): three bytes,
//            bit 7 "more follow", bit 6 set, then counter bits 21..0
//   payload  the next bytes of the message
//   CRC-16   reflected 0xA001, start 0xFFFF, over all the above, low byte first
// Frame: 0x02, the segment with every 0x02, 0x03 and 0x10 sent as 0x10 and
// the byte plus 0x80, 0x03.
//
// With a channel send buffer of S bytes a segment holds at most
// P = (S - 2) / 2 - 2 bytes, so that a frame whose bytes all need stuffing
// still fits in S.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"

enum : uint8_t {
  kVOPStx = 0x02,
  kVOPEtx = 0x03,
  kVOPDle = 0x10,
  kVOPAnnounce = 0xFF,
};

// A message whose announced or assembled length passes this is dropped.
// The peer's announcement is otherwise trusted blindly, so the session takes
// its own limit from the settings; this is the default.
inline constexpr uint32_t kVOPMessageMaxDefault = 16u * 1024 * 1024;
// Below this send buffer size a segment could not carry a byte after its
// announcement and long counter; smaller sizes are taken as this one.
inline constexpr uint32_t kVOPSendBufferMin = 20;

// Bytes of message one segment carries at most for a send buffer of S.
uint32_t VOPSegmentRoom(uint32_t send_buffer);

// The segment stuffed between STX and ETX, appended to frame.
void VOPStuffFrame(std::string_view segment, std::string& frame);
// The bytes between STX and ETX with the stuffing removed: each 0x10 is
// dropped and 0x80 taken from the byte after it.
std::string VOPUnstuff(std::string_view stuffed);

// The sending half: one message at a time, one frame per step.
class TVOPSegmenter {
 public:
  // Takes the whole message and starts at segment 0.
  void Start(std::string message);
  // True while part of the message has not been framed yet.
  bool Sending() const { return !FMessage.empty(); }
  // Frames the next segment of the message for a channel whose send buffer
  // holds send_buffer bytes; false when nothing is left to send.
  bool NextFrame(uint32_t send_buffer, std::string& frame);

  // Progress, as the session shows it: the announced length (0 for a
  // message of one segment) and the bytes framed so far (0 once done).
  uint32_t Announced() const { return FAnnounced; }
  uint32_t Done() const { return FPosition; }
  // The length of the message last started, kept once it has gone.
  uint32_t Length() const { return FLength; }

 private:
  std::string FMessage;
  uint32_t FLength = 0;
  uint32_t FPosition = 0;
  uint32_t FCounter = 0;
  uint32_t FAnnounced = 0;
};

// What one receive step did.
enum class TVOPReceived : uint8_t {
  kNothing,    // no whole frame yet, or the frame waits for our sending to end
  kSegment,    // a segment was taken into the message being assembled
  kMessage,    // a message is complete: Message() holds it
  kBadFrame,   // no STX, CRC wrong, too short, or prefix cut: frame dropped
  kOutOfStep,  // counter not the expected one: partial message dropped
  kTooBig,     // announced or assembled length past the limit: dropped
  kHeaderOnly, // a complete message of one byte: dropped
};

// The receiving half: raw bytes in, messages out, one frame per step.
class TVOPReassembler {
 public:
  explicit TVOPReassembler(uint32_t message_max = kVOPMessageMaxDefault)
      : FMessageMax(message_max) {}

  // Bytes as the channel delivered them.
  void Feed(std::string_view bytes);
  // Takes at most one frame. While our own message is still being sent
  // (sending), a whole frame waits and kNothing is returned.
  TVOPReceived Step(bool sending);
  // The message completed by the last step that returned kMessage (at least
  // two bytes: header and payload); emptied by the next step.
  const std::string& Message() const { return FComplete; }

  // Progress: the announced length div 100 and the bytes assembled so far.
  uint32_t Expected() const { return FExpected; }
  uint32_t Assembled() const { return static_cast<uint32_t>(FMessage.size()); }
  // Progress of the message the last step took a segment of (kSegment or
  // kMessage): its announced length (0: none was) and its bytes so far,
  // the whole message once complete.
  uint32_t ProgressAnnounced() const { return FProgressAnnounced; }
  uint32_t ProgressBytes() const { return FProgressBytes; }
  uint32_t PendingBytes() const { return static_cast<uint32_t>(FRaw.size()); }
  uint32_t MessageMax() const { return FMessageMax; }
  // A frame is held or its end (ETX) has arrived: the next step has work.
  // Bytes of a frame still coming, or garbage, are not work.
  bool FrameWaiting() const;

 private:
  bool CutFrame();
  TVOPReceived TakeSegment();
  TVOPReceived DropMessage(TVOPReceived why);

  uint32_t FMessageMax;
  std::string FRaw;
  std::string FFrame;  // one unstuffed, checked segment without its CRC
  bool FHaveFrame = false;
  std::string FMessage;
  std::string FComplete;
  uint32_t FCounter = 0;
  uint32_t FExpected = 0;
  uint32_t FAnnounced = 0;
  uint32_t FProgressAnnounced = 0;
  uint32_t FProgressBytes = 0;
};
