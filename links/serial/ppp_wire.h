// The byte level of PPP on an asynchronous line (RFC 1662): the frame check
// sequence, the unframing of received bytes, the framing of a packet, and a
// bounded walk over the options of a control packet.
//
// Everything here reads bytes that came from outside: every length is
// checked against what was really received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr uint16_t kPppFcsInit = 0xFFFF;
inline constexpr uint16_t kPppFcsGood = 0xF0B8;
inline constexpr size_t kPppFrameSize = 1507;
// Bytes kept of a received frame; further bytes are dropped.
inline constexpr size_t kPppFrameKeep = 1506;

inline constexpr uint8_t kPppFlag = 0x7E;
inline constexpr uint8_t kPppEscape = 0x7D;

// Protocol numbers.
enum : uint16_t {
  kPppIp = 0x0021,
  kPppIpcp = 0x8021,
  kPppCcp = 0x80FD,
  kPppLcp = 0xC021,
  kPppPap = 0xC023,
  kPppLqr = 0xC025,
  kPppChap = 0xC223,
};

// The running FCS-16 over the bytes (reflected polynomial 0x8408).
uint16_t PppFcs16(uint16_t fcs, std::span<const uint8_t> bytes);

// What one received byte did to the frame being gathered.
enum class TPppRxEvent : uint8_t {
  kNone,      // stored, dropped or an escape
  kFrame,     // a good frame is whole (FCS removed): Frame()
  kShort,     // a frame of at most 4 bytes ended
  kAborted,   // a frame ended right after an escape
  kBadFcs,    // the check sequence is wrong
};

class TPppUnframer {
 public:
  TPppRxEvent Feed(uint8_t byte);
  // The frame that the last event concerns (without FCS for kFrame).
  std::span<const uint8_t> Frame() const { return {frame_, last_length_}; }
  void Reset() {
    length_ = 0;
    last_length_ = 0;
    escape_ = false;
  }

 private:
  uint8_t frame_[kPppFrameSize] = {};
  size_t length_ = 0;
  size_t last_length_ = 0;
  bool escape_ = false;
};

// Frames a packet: appends to out a flag, the bytes with their FCS (low
// byte first) stuffed, and a closing flag. A byte below 0x20 is escaped
// when escape_all_controls is set (the LCP phase) or its bit is set in the
// map.
void PppStuffFrame(std::span<const uint8_t> bytes, uint32_t accm, bool escape_all_controls,
                   std::string& out);

// The options of a control packet (code, identifier, 16-bit length, then
// options of type, length, value). The walk stops at the first option whose
// length is below 2 or runs past the packet, and says so (Malformed).
class TPppOptionWalk {
 public:
  explicit TPppOptionWalk(std::span<const uint8_t> options) : options_(options) {}
  // The next option; false at the end or at a malformed one.
  bool Next(uint8_t& type, std::span<const uint8_t>& value, std::span<const uint8_t>& whole);
  bool Malformed() const { return malformed_; }

 private:
  std::span<const uint8_t> options_;
  size_t pos_ = 0;
  bool malformed_ = false;
};

// The header of a control packet (LCP, IPCP, PAP, CHAP); false when the
// packet is shorter than 4 bytes or its length field is below 4. The length
// is cut to what was received.
struct TPppControl {
  uint8_t Code = 0;
  uint8_t Ident = 0;
  uint16_t Length = 0;
  std::span<const uint8_t> Body;  // after the 4 header bytes, within Length
};
bool PppReadControl(std::span<const uint8_t> packet, TPppControl& out);

// Reads the protocol of a frame (address and control skipped when the
// frame starts with 0xFF, a one-byte protocol when the first byte is odd);
// false when the frame is too short. pos is where the packet starts.
bool PppReadProtocol(std::span<const uint8_t> frame, uint16_t& protocol, size_t& pos);

// Reads 16 and 32-bit big-endian values.
inline uint16_t PppGet16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t PppGet32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void PppPut16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void PppPut32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
