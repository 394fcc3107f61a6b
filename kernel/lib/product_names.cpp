/*
 * Turns numeric codes into display text. Platform and product type codes are masked to the width
 * of their table's key and looked up there, with a fixed text for a code not found; version words
 * are built digit by digit from their nibbles.
 */
#include "kernel/lib/product_names.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<uint16_t, std::string_view>, 1> kPlatforms = {{
    {kPlatformPcBoard, "RB417"},
}};

constexpr std::array<std::pair<uint8_t, std::string_view>, 1> kProductTypes = {{
    {kProductTypeStation, kProductName},
}};

}  // namespace

std::string VersionWordText(uint32_t, uint32_t word) {
  const uint32_t w = word & 0xFFFF;
  // Below 4096 the word fits in three nibbles, so no higher digit is dropped unseen.
  if (w == 0 || w >= 4096) return {};
  std::string text = "v";
  text += static_cast<char>('0' + ((w >> 8) & 15));
  text += '.';
  text += static_cast<char>('0' + ((w >> 4) & 15));
  text += '.';
  text += static_cast<char>('0' + (w & 15));
  return text;
}

std::string_view PlatformName(uint32_t code) {
  for (const auto& [platform, name] : kPlatforms) {
    if (platform == (code & 0xFFFF)) return name;
  }
  return "?";
}

std::string_view ProductTypeName(uint32_t code) {
  for (const auto& [type, name] : kProductTypes) {
    if (type == (code & 0xFF)) return name;
  }
  return "???";
}
