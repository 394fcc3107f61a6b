// The measurement-unit code (VUM code) every value carries: a 32-bit tag of
// unit, material, kind and function.
//
// Layout (bit 0 least significant): bits 0-7 unused (0 when packed), kind
// 8-10, function 11-13, unit key 14-23 (a key of the unit table), material
// 24-29, flag 30 (carried, no meaning here), bit 31 "no unit" whose only
// packed form is 0x80000000. The code 0 is "Undefined", what a node holds
// when its class sets no code.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t kVumNone = static_cast<int32_t>(0x80000000u);

// The unpacked code.
struct VumFields {
  bool none = false;
  uint8_t kind = 0;
  uint8_t function = 0;
  uint16_t unit = 0;
  uint8_t material = 0;
  bool flag = false;

  bool operator==(const VumFields&) const = default;
};

// Field widths and positions.
inline constexpr int kVumKindShift = 8;
inline constexpr int kVumFunctionShift = 11;
inline constexpr int kVumUnitShift = 14;
inline constexpr int kVumMaterialShift = 24;
inline constexpr int kVumFlagShift = 30;
inline constexpr uint32_t kVumKindMask = 0x7;
inline constexpr uint32_t kVumFunctionMask = 0x7;
inline constexpr uint32_t kVumUnitMask = 0x3FF;
inline constexpr uint32_t kVumMaterialMask = 0x3F;

// Named values of the kind, function and material fields.
inline constexpr int kVumKindCount = 6;
inline constexpr int kVumFunctionCount = 8;
inline constexpr int kVumMaterialCount = 13;

// Each field masked to its width and packed; bits 0-7 and 31 are 0.
int32_t VumEncode(uint32_t kind, uint32_t function, uint32_t unit, uint32_t material, bool flag);
// kVumNone when none is set, else the packed fields. Each field is masked to
// its width, so an out-of-range field cannot spill into its neighbours or
// into the sign bit.
int32_t VumPack(const VumFields& fields);
// A negative code is "none" with every other field 0; bits 0-7 are ignored.
VumFields VumDecode(int32_t code);

// The code of its decimal text (loose reading: not a number reads as 0).
int32_t VumFromText(std::string_view text);
// The usage value beside the unit column: the same reading cut to 16 bits.
uint16_t VuseFromText(std::string_view text);
