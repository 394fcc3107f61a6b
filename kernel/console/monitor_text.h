// Small text helpers shared by the console's command files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace monitor_text {

inline std::string Hex(uint32_t v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

// Decimal, zero-filled to digits (0: as it is).
inline std::string Dec(uint64_t v, int digits = 0) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*llu", digits, static_cast<unsigned long long>(v));
  return b;
}

// Decimal right-aligned in width (blanks before).
inline std::string DecRight(uint64_t v, size_t width) {
  std::string s = Dec(v);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

inline std::string PadRight(std::string_view s, size_t width) {
  std::string r(s);
  if (r.size() < width) r.append(width - r.size(), ' ');
  return r;
}

}  // namespace monitor_text
