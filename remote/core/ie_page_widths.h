// Column widths of the import/export resources' pages.
#pragma once

#include <cstdint>

inline constexpr int32_t kLabelWidth = 300;
inline constexpr int32_t kValueWidth = 10;
inline constexpr int32_t kSecondsWidth = 10;
