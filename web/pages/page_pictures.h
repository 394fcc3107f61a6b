// Built-in pictures several node pages show.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPicExport = 20470;
inline constexpr uint32_t kPicNew = 2222830;
inline constexpr uint32_t kPicDuplicate = 15827;
inline constexpr uint32_t kPicDelete = 13896;
inline constexpr uint32_t kPicClear = 13896;
inline constexpr uint32_t kPicWarning = 22008;
inline constexpr uint32_t kPicBroadcast = 19455;
inline constexpr uint32_t kPicAttachedFiles = 73047;
// The title-bar button of a network's traffic monitor.
inline constexpr uint32_t kPicMonitor = 2390875;
// Flash store files: a configuration file, a file in error.
inline constexpr uint32_t kPicConfigFile = 2714849;
inline constexpr uint32_t kPicFileError = 2716897;
