/*
 * Cuts a message into byte-stuffed frames with a checksum, and joins received frames back into the
 * message. After Start, each NextFrame appends one frame until the message is used up. On the
 * other side Feed gathers raw bytes, and Step cuts out one frame, checks it and adds its segment
 * to the message. Both sides count segments from 0, so a lost or repeated one shows as a wrong
 * counter and the message is dropped. A segment holds an optional announcement of the full length,
 * the counter with a "more follows" bit, the data and the CRC, low byte first.
 */
#include "remote/vop/vop_link.h"

#include <algorithm>

#include "kernel/lib/crc.h"

namespace {

uint16_t Crc16Of(std::string_view bytes) {
  return Crc16Update(kCrc16Start, bytes.data(), bytes.size());
}

void AppendLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

uint32_t LoadLe32(std::string_view s) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[i]);
  return v;
}

}  // namespace

// Reckons with the worst case, every byte stuffed into two: STX and ETX come off, the rest is
// halved, and two bytes go to the CRC. A buffer of 1026, if not below the minimum, leaves 510.
uint32_t VOPSegmentRoom(uint32_t send_buffer) {
  const uint32_t s = std::max(send_buffer, kVOPSendBufferMin);
  return (s - 2) / 2 - 2;
}

void VOPStuffFrame(std::string_view segment, std::string& frame) {
  frame += char(kVOPStx);
  // Escaping keeps STX and ETX out of the data, so the receiver can find a frame's end by
  // searching for the first ETX.
  for (const char c : segment) {
    const uint8_t b = uint8_t(c);
    if (b == kVOPStx || b == kVOPEtx || b == kVOPDle) {
      frame += char(kVOPDle);
      frame += char(b + 0x80);
    } else {
      frame += c;
    }
  }
  frame += char(kVOPEtx);
}

std::string VOPUnstuff(std::string_view stuffed) {
  std::string out;
  out.reserve(stuffed.size());
  for (size_t i = 0; i < stuffed.size(); ++i) {
    if (uint8_t(stuffed[i]) == kVOPDle) {
      // A DLE with nothing after it is dropped; there is no byte to restore.
      if (++i == stuffed.size()) break;
      out += char(uint8_t(stuffed[i]) - 0x80);
    } else {
      out += stuffed[i];
    }
  }
  return out;
}

// ---- sending ---------------------------------------------------------------

void TVOPSegmenter::Start(std::string message) {
  FMessage = std::move(message);
  FLength = static_cast<uint32_t>(FMessage.size());
  FPosition = 0;
  FCounter = 0;
  FAnnounced = 0;
}

bool TVOPSegmenter::NextFrame(uint32_t send_buffer, std::string& frame) {
  if (FMessage.empty()) return false;
  const uint32_t length = static_cast<uint32_t>(FMessage.size());
  const uint32_t rest = length - FPosition;
  uint32_t room = VOPSegmentRoom(send_buffer);
  std::string segment;
  // With room for 510, a message of 1000 bytes is announced: five bytes for that and one for the
  // counter leave 504 of data, and the second segment carries the other 496.
  if (FCounter == 0 && length > room) {
    segment += char(kVOPAnnounce);
    AppendLe32(segment, length);
    room -= 5;
    FAnnounced = length;
  }
  // Six bits hold counters up to 63; from 64 on three bytes are used. Counter 300 gives 0x40,
  // 0x01, 0x2C, with 0x80 added to the first if more follows.
  const bool long_form = FCounter > 63;
  room -= long_form ? 3 : 1;
  const bool more = rest > room;
  const uint8_t more_bit = more ? 0x80 : 0;
  if (long_form) {
    segment += char(more_bit | 0x40 | ((FCounter >> 16) & 0x3F));
    segment += char((FCounter >> 8) & 0xFF);
    segment += char(FCounter & 0xFF);
  } else {
    segment += char(more_bit | FCounter);
  }
  const uint32_t n = more ? room : rest;
  segment.append(FMessage, FPosition, n);
  FPosition += n;
  FCounter = more ? FCounter + 1 : 0;
  const uint16_t crc = Crc16Of(segment);
  segment += char(crc & 0xFF);
  segment += char(crc >> 8);
  VOPStuffFrame(segment, frame);
  if (FPosition == length) {
    FMessage.clear();
    FMessage.shrink_to_fit();
    FPosition = 0;
    FCounter = 0;
  }
  return true;
}

// ---- receiving -------------------------------------------------------------

void TVOPReassembler::Feed(std::string_view bytes) {
  FRaw.append(bytes);
  // A peer that never closes a frame would grow this without end; no frame
  // of a message within the limit can be longer than twice the limit.
  if (FRaw.size() > 2 * uint64_t(FMessageMax) + 16 &&
      FRaw.find(char(kVOPEtx)) == std::string::npos)
    FRaw.clear();
}

bool TVOPReassembler::FrameWaiting() const {
  return FHaveFrame || FRaw.find(char(kVOPEtx)) != std::string::npos;
}

// Moves the raw bytes through the first ETX out and keeps the checked
// segment in FFrame; false when there is no whole good frame.
bool TVOPReassembler::CutFrame() {
  const size_t etx = FRaw.find(char(kVOPEtx));
  if (etx == std::string::npos) return false;
  const std::string cut = FRaw.substr(0, etx + 1);
  // Taken out before any check, so a bad frame cannot block those behind it.
  FRaw.erase(0, etx + 1);
  const size_t stx = cut.find(char(kVOPStx));
  if (stx == std::string::npos) return false;
  FFrame = VOPUnstuff(std::string_view(cut).substr(stx + 1, cut.size() - stx - 2));
  // Run over the data and its own CRC bytes, the checksum of a good frame comes to 0.
  if (FFrame.size() < 2 || Crc16Of(FFrame) != 0) return false;
  FFrame.resize(FFrame.size() - 2);
  FHaveFrame = true;
  return true;
}

TVOPReceived TVOPReassembler::Step(bool sending) {
  FComplete.clear();
  if (!FHaveFrame) {
    if (FRaw.find(char(kVOPEtx)) == std::string::npos) return TVOPReceived::kNothing;
    if (!CutFrame()) return TVOPReceived::kBadFrame;
  }
  // While sending, the checked frame stays in FFrame for a later Step.
  if (sending) return TVOPReceived::kNothing;
  FHaveFrame = false;
  return TakeSegment();
}

// Also used after a finished message, so the next one starts from counter 0.
TVOPReceived TVOPReassembler::DropMessage(TVOPReceived why) {
  FMessage.clear();
  FMessage.shrink_to_fit();
  FCounter = 0;
  FExpected = 0;
  FAnnounced = 0;
  return why;
}

TVOPReceived TVOPReassembler::TakeSegment() {
  std::string_view seg = FFrame;
  uint32_t announced = 0;
  bool has_announce = false;
  if (seg.size() >= 5 && uint8_t(seg[0]) == kVOPAnnounce) {
    announced = LoadLe32(seg.substr(1, 4));
    has_announce = true;
    seg.remove_prefix(5);
  }
  if (seg.empty()) return TVOPReceived::kBadFrame;
  const uint8_t first = uint8_t(seg[0]);
  const bool more = (first & 0x80) != 0;
  uint32_t counter = first & 0x3F;
  if (first & 0x40) {
    if (seg.size() < 3) return TVOPReceived::kBadFrame;
    counter = (counter << 16) | (uint32_t(uint8_t(seg[1])) << 8) | uint8_t(seg[2]);
    seg.remove_prefix(3);
  } else {
    seg.remove_prefix(1);
  }
  if (counter != FCounter) return DropMessage(TVOPReceived::kOutOfStep);
  if (has_announce) {
    if (announced > FMessageMax) return DropMessage(TVOPReceived::kTooBig);
    FExpected = announced / 100;
    FAnnounced = announced;
  }
  // Checked for every segment, since a message may come without an announcement.
  if (FMessage.size() + seg.size() > FMessageMax) return DropMessage(TVOPReceived::kTooBig);
  FMessage.append(seg);
  // Copied before DropMessage clears the counts, so the progress of a finished message can still
  // be read.
  FProgressAnnounced = FAnnounced;
  FProgressBytes = static_cast<uint32_t>(FMessage.size());
  if (more) {
    ++FCounter;
    return TVOPReceived::kSegment;
  }
  const bool whole = FMessage.size() >= 2;
  if (whole) FComplete.swap(FMessage);
  DropMessage(TVOPReceived::kNothing);
  return whole ? TVOPReceived::kMessage : TVOPReceived::kHeaderOnly;
}
