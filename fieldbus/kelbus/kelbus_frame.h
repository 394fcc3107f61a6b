// KelBUS frames: the bytes on the line and the helpers that build them.
//
// On the line a frame is STX, then header, length L, the 4-byte VID (absent
// in a short frame), the data and the CRC-16 (low byte first), all escaped,
// then ETX. L counts the address and the data. Escaping turns each 0x02, 0x03
// and 0x10 into 0x10 followed by the byte plus 0x80.
//
// A "frame body" here is what the network deals in: header, length, address
// and data, without the CRC and without escaping. KelBusWireFrame turns a
// body into the bytes to send; TComKelBUS (kelbus_com.h) does the reverse.
//
// The escaped content between STX and ETX may hold at most 253 bytes. Code
// that packs data into a frame must budget on the escaped size
// (KelBusEscapedSize), never on the raw size: data full of 0x02, 0x03 or
// 0x10 nearly doubles on the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr uint8_t kKelBusStx = 0x02;
inline constexpr uint8_t kKelBusEtx = 0x03;
inline constexpr uint8_t kKelBusDle = 0x10;
inline constexpr uint8_t kKelBusEscapeBit = 0x80;

// Most bytes between STX and ETX once escaped.
inline constexpr size_t kKelBusEscapedMax = 253;

// Header byte: bit 6 marks an answer of a module (or a station acting as
// slave), bit 5 a short frame without address, bits 0-4 the command code.
inline constexpr uint8_t kKelBusAnswerBit = 0x40;
inline constexpr uint8_t kKelBusShortBit = 0x20;
inline constexpr uint8_t kKelBusCommandMask = 0x1F;

// Command codes (bits 0-4 of the header).
enum TKelBusCommand : uint8_t {
  kKelBusUnenrolAll = 0,  // short: every module answers the next broadcast identification
  kKelBusIdentify = 1,    // short: modules not enrolled answer; addressed: that module
  kKelBusEnrol = 2,       // addressed, no data
  kKelBusStatus = 3,      // answer only: 1 accepted, 2..7 error codes
  kKelBusRead = 4,
  kKelBusWriteDO = 6,
  kKelBusWriteAO = 8,
  kKelBusDescendant = 9,  // site descendants; a slave station answers it through its hook
  kKelBusKeyReader = 10,
  kKelBusRegulation = 11,
  kKelBusToken = 12,     // data: sender's VID and 0x00; answer status 1 taken, 2 refused
  kKelBusDateTime = 14,  // short, 14 data bytes
  kKelBusDevice16 = 16,
  kKelBusWinkOn = 27,
  kKelBusWinkOff = 28,
  kKelBusDevice31 = 31,
};

// Answer lengths and status values of the commands above.
inline constexpr uint8_t kKelBusIdentityAnswerLength = 12;  // VID + 8 identity bytes
inline constexpr uint8_t kKelBusStatusAccepted = 1;
inline constexpr uint8_t kKelBusTokenRefused = 2;

inline constexpr size_t kKelBusVIDSize = 4;

// The address field, most significant byte first, and back.
std::string KelBusVIDBytes(uint32_t vid);
uint32_t KelBusVIDOf(std::span<const uint8_t, kKelBusVIDSize> bytes);
uint32_t KelBusVIDOf(std::string_view four_bytes);

// out = command byte, L = data length + 4, the VID, the data. Data longer
// than a length byte can say (251 bytes) leaves out empty.
void KelBusFrame(uint8_t command, uint32_t vid, std::string_view data, std::string& out);
// A short frame (broadcast): header with bit 5, L = data length, the data.
void KelBusShortFrame(uint8_t command, std::string_view data, std::string& out);

// How many bytes content takes once escaped.
size_t KelBusEscapedSize(std::string_view content);
// The escaped size of a body once its CRC is appended: what must stay at
// most kKelBusEscapedMax for the frame to be sent.
size_t KelBusBodyEscapedSize(std::string_view body);
bool KelBusBodyFits(std::string_view body);

// Appends STX, the escaped body and CRC, ETX to out. False (out unchanged)
// when the escaped content would pass kKelBusEscapedMax.
bool KelBusWireFrame(std::string_view body, std::string& out);
