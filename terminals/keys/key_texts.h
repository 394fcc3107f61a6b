// Dictionary texts of key access.
#pragma once

#include <cstdint>

// Shared with other subsystems.
inline constexpr uint32_t kTextKeyListCode = 5445;     // "Code"
inline constexpr uint32_t kTextKeyListLabel = 6981;    // "Libellé" / "Legend"
inline constexpr uint32_t kTextKeyListGroups = 8420;   // "Groupe" / "Group"

inline constexpr uint32_t kTextKeyKindUndefined = 34000;
inline constexpr uint32_t kTextKeyAllowed = 34016;
inline constexpr uint32_t kTextKeyRefused = 34048;
inline constexpr uint32_t kTextWaitPin = 34080;
inline constexpr uint32_t kTextAntiPassback = 34104;
inline constexpr uint32_t kTextSelfLearnt = 34140;
inline constexpr uint32_t kTextKeysBox = 34184;
inline constexpr uint32_t kTextKeysReader = 34212;
inline constexpr uint32_t kTextKeyExport = 34248;
inline constexpr uint32_t kTextKeySize = 34276;
inline constexpr uint32_t kTextKeyCodeAsDec = 34300;
inline constexpr uint32_t kTextKeyCodeConvSiteFChar = 34332;
inline constexpr uint32_t kTextKeyCodeConvSiteLen = 34380;
inline constexpr uint32_t kTextKeyCodeConvCodeFChar = 34424;
inline constexpr uint32_t kTextKeyCodeConvCodeLen = 34472;
