// Posted commands (button numbers) several node pages take.
#pragma once

#include <cstdint>

inline constexpr uint8_t kCmdBack = 19;
inline constexpr uint8_t kCmdExport = 25;
inline constexpr int kCancelButton = 19;
