// Dictionary texts and pictures that several pages of the histories and
// their graphs show.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextHistories = 9286;
inline constexpr uint32_t kTextCustomGraph = 304648;
inline constexpr uint32_t kPicHistory = 146986;
inline constexpr uint32_t kPicDuplicate = 15827;
