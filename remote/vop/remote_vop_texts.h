// Dictionary ids of the VOP texts (data/dictionary/remote_vop.tsv).
#pragma once

#include <cstdint>

#include "remote/core/remote_ids.h"

inline constexpr uint32_t kTextVOPPublication = 193501;        // "Push Publication"
inline constexpr uint32_t kTextVOPPublicationFolder = 193629;  // "Push Publication Directory"
inline constexpr uint32_t kTextVOPIfUnconnected = kTextIEIfUnconnected;
inline constexpr uint32_t kTextVOPConnected = 355641;     // "Connected"
inline constexpr uint32_t kTextVOPUnconnected = 17747;    // "Unconnected"
