// Dictionary text ids of the script language: the run states.
#pragma once

#include <array>
#include <cstdint>

// By run state 0..6: "Waiting for processing", "OK", "Run...",
// "Unknown Dest. Variable", "Evaluation", "Endless Loop", "Memory error".
inline constexpr std::array<uint32_t, 7> kTextScriptStates = {422001, 422051, 422101, 422151,
                                                               422201, 422251, 422301};
