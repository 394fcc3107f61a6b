// Texts of the site-network sites and points (data/dictionary/remote.tsv,
// ids 204001-205999).
#pragma once

#include <cstdint>
// Each constant is the key under which GetLangText finds a text, so a number must agree with its
// dictionary entry. The numbers are not consecutive: take them from the table.
inline constexpr uint32_t kTextVNDorleLabel = 204001;
inline constexpr uint32_t kTextVNBSelvoLabel = 204016;
inline constexpr uint32_t kTextVNCorrelation = 204035;
inline constexpr uint32_t kTextVNMultiplexed = 204132;
inline constexpr uint32_t kTextVNJrnlDir = 204168;
inline constexpr uint32_t kTextVNMaxReadRess = 204218;
inline constexpr uint32_t kTextVNRelease = 204313;
inline constexpr uint32_t kTextVNAddressSection = 204332;
inline constexpr uint32_t kTextVNResourceNumber = 204384;
inline constexpr uint32_t kTextVNetLabel = 204423;
inline constexpr uint32_t kTextCmdVidUZLabel = 204463;
inline constexpr uint32_t kTextVNetWitness = 204495;
inline constexpr uint32_t kTextVNetSimulation = 204583;
inline constexpr uint32_t kTextVNetDisplayKind = 204608;
inline constexpr uint32_t kTextVNetSprite = 204645;
// One text holding several names separated by "|", read by position: the first belongs to display
// kind 0, the second to 100, the third to 200.
inline constexpr uint32_t kTextVNetKinds = 204662;
inline constexpr uint32_t kTextVNetForcing = 204716;
inline constexpr uint32_t kTextVNetTagStatus = 204775;
inline constexpr uint32_t kTextVNetTagCode = 204833;
inline constexpr uint32_t kTextVNetTagTab = 204887;
inline constexpr uint32_t kTextCmdSeparator = 204937;
// One word, which the page follows with the numbers 1 to 9.
inline constexpr uint32_t kTextCmdField = 204977;
