// Dictionary ids of the VOP texts.
#pragma once

#include <cstdint>

#include "remote/core/remote_ids.h"

// The publication's class label ("Push Publication") has no dictionary entry
// yet: the class is listed by its name until it gets one.
inline constexpr uint32_t kTextVOPPublication = 0;
inline constexpr uint32_t kTextVOPIfUnconnected = kTextIEIfUnconnected;
