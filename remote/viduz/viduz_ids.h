// Text ids of the VidUZ driver (data/dictionary/remote_viduz.tsv).
#pragma once

#include <cstdint>

// The ids rise in steps of 128, from 381001 over 381129 up to 382537. They are keys into the
// dictionary file, so a value changed here without its entry there would no longer find its text.
inline constexpr uint32_t kTextVidUZJrnlCycle = 381001;
inline constexpr uint32_t kTextVidUZEtatCycle = 381129;
inline constexpr uint32_t kTextVidUZTraceCycle = 381257;
inline constexpr uint32_t kTextVidUZCycleWD = 381385;
inline constexpr uint32_t kTextVidUZPollCycle = 381513;
inline constexpr uint32_t kTextVidUZStatus = 381641;
inline constexpr uint32_t kTextVidUZHistorical = 381769;
inline constexpr uint32_t kTextVidUZLog = 381897;
inline constexpr uint32_t kTextVidUZSystemRights = 382025;
inline constexpr uint32_t kTextVidUZEvenParity = 382153;
inline constexpr uint32_t kTextVidUZMaxWait = 382281;
inline constexpr uint32_t kTextVidUZBareUser = 382409;
inline constexpr uint32_t kTextVidUZProtocolMode = 382537;
