// Dictionary texts shared by the unit of production's code, pages, sprite,
// sequence grid and reflection.
#pragma once

#include <cstdint>

inline constexpr uint32_t kUPTextSmartGrid = 296101;
inline constexpr uint32_t kUPTextStop = 92160;
inline constexpr uint32_t kUPTextStandby = 92494;
inline constexpr uint32_t kUPTextRun = 92276;
inline constexpr uint32_t kUPTextFault = 297001;
inline constexpr uint32_t kUPTextRunTime = 95124;
inline constexpr uint32_t kUPTextTotalRunTime = 27577;
inline constexpr uint32_t kUPTextAttempts = 95926;
// The unit's states' texts, by state.
inline constexpr uint32_t kUPStateTexts[] = {297101, 92160,  297501, 92494, 92276,
                                             408251, 297601, 297701, 297801};
