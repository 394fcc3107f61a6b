// Product and platform names: the texts of the codes that identify hardware
// and software (the platform code and version word of a hardware header, the
// product type of a station).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// This program.
inline constexpr std::string_view kProductName = "brixy-Data-PC";
inline constexpr std::string_view kProductVersion = "v10.2.3";
inline constexpr std::string_view kProductBuildDate = "14/09/2023";
// Product type of this station (the product kind of its hardware header) and
// platform code of its PC board.
inline constexpr uint8_t kProductTypeStation = 19;
inline constexpr uint16_t kPlatformPcBoard = 896;

// "v" and the three low nibbles of the word's low 16 bits as the characters
// '0' + nibble ("v1.2.3" for 0x0123; nibbles above 9 continue after '9');
// empty when the low 16 bits are 0 or at least 4096. The platform code is
// not used.
std::string VersionWordText(uint32_t platform, uint32_t word);
// Name of the platform (low 16 bits of the code); "?" when unknown.
std::string_view PlatformName(uint32_t code);
// Name of the product type (low 8 bits of the code); "???" when unknown.
std::string_view ProductTypeName(uint32_t code);
