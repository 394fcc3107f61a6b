// Horizontal alignment codes of the VOP pages' grid columns.
#pragma once

#include <cstdint>

inline constexpr uint8_t kLeft = 1, kCentre = 2, kRight = 3;
