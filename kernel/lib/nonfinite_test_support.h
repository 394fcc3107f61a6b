// Not-a-number and infinity, for the tests of the float functions.
#pragma once

#include <limits>

namespace nonfinite {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace nonfinite
