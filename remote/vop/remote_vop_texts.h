// Dictionary ids of the VOP texts (data/dictionary/remote_vop.tsv).
#pragma once

#include <cstdint>

#include "remote/core/remote_ids.h"

inline constexpr uint32_t kTextVOPPublication = 193501;        // "Push Publication"
// The publication ids step by 128, from 193501 through 193629 and 193757 up to 195165. Each must
// stay equal to its id in the dictionary file.
inline constexpr uint32_t kTextVOPPublicationFolder = 193629;  // "Push Publication Directory"
// Shares the import/export text's id, so a change to that dictionary entry shows here too.
inline constexpr uint32_t kTextVOPIfUnconnected = kTextIEIfUnconnected;
// This id and the next lie outside the run of 128 steps, so neither can be worked out from its
// neighbours.
inline constexpr uint32_t kTextVOPConnected = 355641;     // "Connected"
inline constexpr uint32_t kTextVOPUnconnected = 17747;    // "Unconnected"
// The publication's parameters.
inline constexpr uint32_t kTextVOPConnection = 193757;
inline constexpr uint32_t kTextVOPAutoStart = 193885;
inline constexpr uint32_t kTextVOPWatchDog = 194013;
inline constexpr uint32_t kTextVOPPublishJournal = 194141;
inline constexpr uint32_t kTextVOPPublishRouted = 194269;
inline constexpr uint32_t kTextVOPPublishOnConnect = 194397;
inline constexpr uint32_t kTextVOPPublishLast = 194525;
inline constexpr uint32_t kTextVOPExtendedNames = 194653;
inline constexpr uint32_t kTextVOPIdentitySection = 194781;
inline constexpr uint32_t kTextVOPForceIdentity = 194909;
inline constexpr uint32_t kTextVOPIdentityPublished = 195037;
inline constexpr uint32_t kTextVOPPublicationLogin = 195165;
