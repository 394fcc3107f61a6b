/*
 * Converts between raw line bytes and PPP frames, and reads the headers inside them. On receipt,
 * TPppUnframer gathers bytes until a flag and checks them with PppFcs16; PppStuffFrame does the
 * reverse for sending. The control and option readers return spans into the caller's buffer, which
 * must outlive them.
 */
#include "links/serial/ppp_wire.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeFcsTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t v = b;
    for (int i = 0; i < 8; ++i) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
    table[b] = uint16_t(v);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kFcsTable = MakeFcsTable();

}  // namespace

// Returns the running value without the final complement, so a frame can be checked in pieces by
// passing each result to the next call.
uint16_t PppFcs16(uint16_t fcs, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) fcs = uint16_t((fcs >> 8) ^ kFcsTable[(fcs ^ b) & 0xFF]);
  return fcs;
}

TPppRxEvent TPppUnframer::Feed(uint8_t byte) {
  if (byte == kPppEscape) {
    if (escape_) {
      // Two escapes in a row: the second stands for itself, xor-ed.
      escape_ = false;
      if (length_ < kPppFrameKeep) frame_[length_++] = kPppEscape ^ 0x20;
    } else {
      escape_ = true;
    }
    return TPppRxEvent::kNone;
  }
  if (byte == kPppFlag) {
    if (length_ == 0) {
      escape_ = false;
      return TPppRxEvent::kNone;
    }
    last_length_ = length_;
    const bool escaped = escape_;
    // The gathering state is cleared before the checks so that a bad frame leaves the next one
    // unharmed. Frame() still reads the old bytes through last_length_, until further input
    // overwrites them.
    length_ = 0;
    escape_ = false;
    // Tested before the escape, so a short frame that ends in an escape reports kShort.
    if (last_length_ <= 4) return TPppRxEvent::kShort;
    if (escaped) return TPppRxEvent::kAborted;
    // Running the check over the data and its own FCS gives a fixed value for an intact frame.
    if (PppFcs16(kPppFcsInit, {frame_, last_length_}) != kPppFcsGood) return TPppRxEvent::kBadFcs;
    last_length_ -= 2;
    return TPppRxEvent::kFrame;
  }
  if (escape_) {
    byte ^= 0x20;
    escape_ = false;
  }
  if (length_ < kPppFrameKeep) frame_[length_++] = byte;
  return TPppRxEvent::kNone;
}

void PppStuffFrame(std::span<const uint8_t> bytes, uint32_t accm, bool escape_all_controls,
                   std::string& out) {
  const uint16_t fcs = uint16_t(~PppFcs16(kPppFcsInit, bytes));
  const uint8_t tail[2] = {uint8_t(fcs), uint8_t(fcs >> 8)};
  auto put = [&](uint8_t b) {
    // Bit b of the map stands for byte b: 0x000A0000 has bits 17 and 19 set, so it escapes 0x11
    // and 0x13. Testing b first keeps the shift below 32.
    const bool control = b < 0x20 && (escape_all_controls || (accm >> b & 1) != 0);
    if (b == kPppFlag || b == kPppEscape || control) {
      out.push_back(char(kPppEscape));
      out.push_back(char(b ^ 0x20));
    } else {
      out.push_back(char(b));
    }
  };
  out.push_back(char(kPppFlag));
  for (uint8_t b : bytes) put(b);
  put(tail[0]);
  put(tail[1]);
  out.push_back(char(kPppFlag));
}

bool TPppOptionWalk::Next(uint8_t& type, std::span<const uint8_t>& value,
                          std::span<const uint8_t>& whole) {
  if (malformed_ || pos_ >= options_.size()) return false;
  if (options_.size() - pos_ < 2) {
    malformed_ = true;
    return false;
  }
  const uint8_t length = options_[pos_ + 1];
  // The length counts the type and length bytes themselves, so 0 or 1 is impossible, and 0 would
  // keep the walk in place forever.
  if (length < 2 || length > options_.size() - pos_) {
    malformed_ = true;
    return false;
  }
  type = options_[pos_];
  whole = options_.subspan(pos_, length);
  value = whole.subspan(2);
  pos_ += length;
  return true;
}

bool PppReadControl(std::span<const uint8_t> packet, TPppControl& out) {
  if (packet.size() < 4) return false;
  out.Code = packet[0];
  out.Ident = packet[1];
  uint16_t length = PppGet16(&packet[2]);
  if (length < 4) return false;
  if (length > packet.size()) length = uint16_t(packet.size());
  out.Length = length;
  out.Body = packet.subspan(4, length - 4);
  return true;
}

bool PppReadProtocol(std::span<const uint8_t> frame, uint16_t& protocol, size_t& pos) {
  pos = 0;
  if (frame.size() >= 2 && frame[0] == 0xFF) pos = 2;
  if (pos >= frame.size()) return false;
  // An odd first byte is the whole protocol: 0x21 alone reads as kPppIp.
  if (frame[pos] & 1) {
    protocol = frame[pos];
    pos += 1;
    return true;
  }
  if (frame.size() - pos < 2) return false;
  protocol = PppGet16(&frame[pos]);
  pos += 2;
  return true;
}
