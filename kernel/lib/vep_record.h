// The VEP record text: tagged records that the VEP front end of the server
// services and its customer resources exchange with remote units.
//
// One record is CR and a tag, optionally followed by its coded data:
//   <VEP CMD="PTSyn" ID="AB1" ST="..." ARG="..." DATA="4|B|"/>YWJj
// ST, ARG and DATA appear only when set. DATA gives the length of the coded
// bytes that follow "/>" and their coding letter. TBuffer::AppendVepTag
// writes a record, TBuffer::ParseVepTag reads one (buffer.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TBuffer;

// Coding of the data bytes (letter in the DATA attribute).
enum : uint8_t {
  kVepCodingNone = 0,    // "N": bytes unchanged
  kVepCodingR = 1,       // "R": refused by the reader, never written
  kVepCodingHex = 2,     // "H"
  kVepCodingBase64 = 3,  // "B"
};

// Command numbers 0 (none) .. 16, see VepCmdName.
inline constexpr uint8_t kVepCmdMax = 16;

inline constexpr size_t kVepIdMax = 15;
inline constexpr size_t kVepStMax = 31;
inline constexpr size_t kVepArgMax = 127;
// Longest tag read, from "<VEP" through ">".
inline constexpr size_t kVepTagMax = 255;

struct VepRecord {
  std::string ID;  // ASCII letters and digits, at most 15
  uint8_t Cmd = 0;
  std::string St;   // at most 31
  std::string Arg;  // at most 127
  uint8_t Coding = kVepCodingNone;
  TBuffer* Data = nullptr;  // the caller's; required for reading
};

// "BP", "VID", "GF", "PF", "PTSyn", "PTPAR", "PTVAL", "EVENT", "VCASyn",
// "VCANew", "VCACancel", "VCAData", "BSSch", "BSData", "BSDSyn", "VRV" for
// 1..16; empty for 0 and unknown numbers.
std::string_view VepCmdName(uint8_t cmd);
// 1..16 for a command name (without case); 0 when unknown.
uint8_t VepCmdFromName(std::string_view name);
// The text as it may stand in an attribute: cut to limit, every character
// below 32, above 126 or a double quote as "_", a final "." as "_".
std::string VepAttrText(std::string_view text, size_t limit);
