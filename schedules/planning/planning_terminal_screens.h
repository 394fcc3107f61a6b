// The screens of the plannings on an operator terminal (planning_terminal.cpp
// and the steps after it), the pictures of their soft keys and what their
// drawings share.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

enum : uint8_t {
  kScreenHome = 1,
  kScreenPeriods = 2,
  kScreenReturn = 3,
  kScreenDays = 4,
  kScreenRange = 5,
  kScreenWeek = 6,
  kScreenRanges = 7,
  kScreenPlage = 8,
  kScreenMonth = 9,
  kScreenWeekDays = 10,
  kScreenDayType = 11,
};

// A time field not typed yet.
inline constexpr int kUnset = 99;
inline constexpr uint16_t kKeyImage = 108;
inline constexpr uint16_t kKeyPressed = 109;

// A "#RRGGBB" colour; white for another text.
inline uint32_t ColourOf(const std::string& hex) {
  return hex.size() == 7 && hex[0] == '#' ? uint32_t(std::strtoul(hex.c_str() + 1, nullptr, 16))
                                          : 0xFFFFFF;
}
