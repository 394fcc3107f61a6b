// Commands of the records a reflection sends, as the tests read them.
#pragma once

#include <cstdint>

inline constexpr uint8_t kPTPAR = 6, kPTVAL = 7;
