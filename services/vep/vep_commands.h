// The VEP commands both ends of an exchange deal with.
#pragma once

#include <cstdint>

inline constexpr uint8_t kCmdVID = 2;
