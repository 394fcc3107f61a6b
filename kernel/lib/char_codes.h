// Character codes and ASCII character classes shared by the text and buffer
// code.
#pragma once

#include <cstdint>

namespace char_codes {

inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kCr = 13;

inline constexpr char kHexUpper[] = "0123456789ABCDEF";

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace char_codes
