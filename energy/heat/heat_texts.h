// Dictionary texts shared by the heat resources' code, pages, panels and
// sprites.
#pragma once

#include <cstdint>

// The numbers are dictionary keys with no order or spacing to rely on, so one is never to be
// worked out from another. Being inline, each constant is a single entity across the files that
// include this header.
inline constexpr uint32_t kHeatTextHVAC = 181001;  // "HVAC & ECS"
// The unit of production's page holds the same key in a constant of its own, so a changed
// dictionary text shows on both.
inline constexpr uint32_t kHeatTextParametersTab = 99461;
inline constexpr uint32_t kHeatTextInitialisation = 102613;
// Another key shared with the unit of production's page, where it labels the status value.
inline constexpr uint32_t kHeatTextStatusColon = 137365;
inline constexpr uint32_t kHeatTextEventOn = 180701;
inline constexpr uint32_t kHeatTextCalculStart = 180301;
inline constexpr uint32_t kHeatTextMode = 92830;
inline constexpr uint32_t kHeatTextModeChange = 143101;
inline constexpr uint32_t kHeatTextThreshold = 14010;
inline constexpr uint32_t kHeatTextCycleStart = 143501;
inline constexpr uint32_t kHeatTextTotaliser = 143201;
inline constexpr uint32_t kHeatTextTotaliserSet = 143301;
inline constexpr uint32_t kHeatTextDJU = 143701;
inline constexpr uint32_t kHeatTextCounter = 143801;
inline constexpr uint32_t kHeatTextOutdoor = 143901;
inline constexpr uint32_t kHeatTextCurrent = 144001;
inline constexpr uint32_t kHeatTextYesterday = 144101;
inline constexpr uint32_t kHeatTextPeriod = 251401;
inline constexpr uint32_t kHeatTextTenSeconds = 384613;
inline constexpr uint32_t kHeatTextMinute = 1060;
inline constexpr uint32_t kHeatTextUnit = 101266;
inline constexpr uint32_t kHeatTextSupply = 180101;
inline constexpr uint32_t kHeatTextReturn = 180201;
inline constexpr uint32_t kHeatTextDelta = 92399;
inline constexpr uint32_t kHeatTextFlow = 248688;
inline constexpr uint32_t kHeatTextEnergy = 248141;
inline constexpr uint32_t kHeatTextTotalEnergy = 180401;
inline constexpr uint32_t kHeatTextTotalVolume = 180501;
inline constexpr uint32_t kHeatTextCountEnergy = 180601;
// The degree-day methods, by mode.
inline constexpr uint32_t kHeatMethodTexts[] = {107737, 415616, 143001};
