// Times of the setpoint tests.
#pragma once

#include <cstdint>

#include "kernel/lib/clock.h"

namespace setpoint_test {

inline constexpr int32_t kH = 3600;

// Wednesday 16 December 2026, local midnight (UTC+1).
inline int32_t Midnight() { return LocalToUTC(EncodeSecs(2026, 12, 16, 0, 0, 0)); }

}  // namespace setpoint_test
