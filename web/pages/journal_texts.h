// Dictionary texts the journal's pages, its filters and its actor share.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextEventsFilter = 312643;
inline constexpr uint32_t kTextNotAcquired = 59711;
inline constexpr uint32_t kTextAcquired = 59796;
inline constexpr uint32_t kTextAttributesFilter = 282674;
inline constexpr uint32_t kTextDatesFilter = 312728;
inline constexpr uint32_t kTextJournalEquipment = 15179;
inline constexpr uint32_t kTextWith = 312601;
inline constexpr uint32_t kTextWithout = 312620;
inline constexpr uint32_t kTextEventsColour = 59541;
