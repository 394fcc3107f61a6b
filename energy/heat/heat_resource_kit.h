// What the degree-day and heat-integrator resources share: their pages'
// sections and label width, and how their journal events appear.
#pragma once

#include <cstdint>

inline constexpr int32_t kHeatSecParameters = 13;
inline constexpr int32_t kHeatSecInitialisation = 38;
inline constexpr int32_t kHeatLabelWidth = 300;
inline constexpr uint8_t kHeatEventAppearance = 2;
