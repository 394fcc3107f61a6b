// IEC 60870-5-2 FT 1.2 frames as the IEC 60870-5-102 master speaks them:
// fixed frames (0x10, C, link address, checksum, 0x16), variable frames
// (0x68, L, L, 0x68, C, link address, ASDU, checksum, 0x16) and the single
// character 0xE5. The reader takes whole frames out of a byte stream and
// checks their lengths, start and end bytes and checksums; it never reads
// past what it was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint8_t kFt12Fixed = 0x10;
inline constexpr uint8_t kFt12Variable = 0x68;
inline constexpr uint8_t kFt12Single = 0xE5;
inline constexpr uint8_t kFt12End = 0x16;

struct TFt12Options {
  uint8_t LinkAddressSize = 2;  // 0..2
  bool Checksum = true;
};

enum class TFt12Scan : uint8_t { kWait, kFrame, kInvalid };

struct TFt12Frame {
  TFt12Scan Scan = TFt12Scan::kWait;
  size_t Length = 0;      // bytes of the stream the frame takes
  bool Single = false;    // the single character 0xE5
  std::string Body;       // C through the last user byte (checksum removed)
  std::string Reason;     // for kInvalid
};

// Reads the head of the stream.
TFt12Frame Ft12Read(std::string_view bytes, const TFt12Options& options);
std::string Ft12FixedFrame(uint8_t control, uint16_t link_address, const TFt12Options& options);
// Body: type, VSQ, cause, ASDU address, record address, objects.
std::string Ft12VariableFrame(uint8_t control, uint16_t link_address, std::string_view body,
                              const TFt12Options& options);
uint8_t Ft12Sum(std::string_view bytes);
