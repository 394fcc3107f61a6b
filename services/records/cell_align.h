// Horizontal alignment codes of grid columns and table cells.
#pragma once

#include <cstdint>

inline constexpr uint8_t kAlignLeft = 1;
inline constexpr uint8_t kAlignCenter = 2;
inline constexpr uint8_t kAlignRight = 3;
