// The module sub-frame and the interface module's command-16 envelope.
//
// A sub-frame, both ways: byte 0 its length N (this byte and any check sum
// included), byte 1 the command (request) or the flags (reply), then in a
// reply byte 2 the type code (0: no module at this place) and the content.
// The interface module puts each request sub-frame behind its place number
// in one field-bus frame of command 16, its own entry [0][3][8][6] first;
// the reply carries the modules' sub-frames the same way.
//
// The frame's room is counted once escaped (kelbus_frame.h): a frame whose
// escaped content passes 253 bytes would be dropped on the line, so a
// sub-frame goes in only while the whole frame, escaped and with its CRC,
// still fits. The budget offered to a module never goes below zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Request commands of a module sub-frame.
enum : uint8_t {
  kTavelCmdData = 8,
  kTavelCmdDataLed = 24,
  kTavelCmdIdentify = 13,
  kTavelCmdFirmware = 0x88,
};

// Reply flags.
enum : uint8_t {
  kTavelFlagIdentification = 0x01,
  kTavelFlagFirmware = 0x02,      // in a firmware reply
  kTavelFlagBoot = 0x02,          // in an identification: boot mode
  kTavelFlagUsesCheckSum = 0x04,  // in an identification
};

inline constexpr uint8_t kTavelIdentificationLength = 9;
inline constexpr uint8_t kTavelFirmwareReplyLength = 4;
inline constexpr size_t kTavelFrameCountMax = 246;  // raw count of a command-16 frame
inline constexpr size_t kTavelSubFrameMax = 256;

// The check sum: CRC-16 (reflected 0xA001) started at 0, no final XOR.
uint16_t TavelCheckSum(std::string_view bytes);
// Appends the check over the N bytes of the sub-frame (low byte first) and
// makes byte 0 N + 2. An empty sub-frame (byte 0 of 0) stays empty: there
// is nothing to protect and nothing to send.
void TavelAppendCheckSum(std::string& sub);
// The check of a received sub-frame (byte 0 the full length): the CRC over
// the whole of it is 0. Needs at least the length, flags, type and check.
bool TavelCheckSumGood(std::string_view sub);

// The 9 bytes of an identification reply as received.
struct TTavelIdentification {
  uint8_t Length = 0;
  uint8_t Flags = 0;
  uint8_t TypeCode = 0;
  uint16_t Version = 0;  // low byte first on the bus
  uint32_t VID = 0;      // low byte first on the bus

  bool BootMode() const { return (Flags & kTavelFlagBoot) != 0; }
  // The check sum is used when the module says so, except by DALI modules
  // up to version x210.
  bool UsesCheckSum() const;
  // A module takes firmware in boot mode, from version x500, or as a 9xx.
  bool AcceptsUpdate() const;
};
// An identification reply: exactly 9 bytes with flags bit 0. False (out
// unchanged) for anything else.
bool TavelReadIdentification(std::string_view sub, TTavelIdentification& out);
// The identify request [6][13][VID, low byte first].
std::string TavelIdentifyRequest(uint32_t vid);

// ---- The envelope ---------------------------------------------------------------
// frame is a field-bus body (command, length, VID, data): its count is its
// size. The room a module may fill: b = 246 minus the frame's escaped count,
// held at 0, less a third of b for the escaping of what the module writes.
size_t TavelFrameBudget(std::string_view frame);
// Appends [place][sub] when it fits (raw count at most 246, and the frame
// escaped with its CRC within the line's 253 bytes). A sub-frame of length
// 0 appends nothing and counts as placed.
bool TavelAppendSubFrame(std::string& frame, uint8_t place, std::string_view sub);

// Walks the entries of a command-16 reply from start to end: for every
// entry whose sub-frame is at least 2 bytes and lies wholly before end,
// visit(place, sub-frame). The walk stops at a sub-frame that runs past end.
void TavelWalkReply(std::string_view frame, size_t start, size_t end,
                    const std::function<void(uint8_t, std::string_view)>& visit);
