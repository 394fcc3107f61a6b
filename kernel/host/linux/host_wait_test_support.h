// How long the host tests wait for an event before they fail.
#pragma once

#include <cstdint>

namespace host_test {

inline constexpr int64_t kWaitMs = 5000;

}  // namespace host_test
