// Pictures and dictionary texts of the explorer window that the node
// pickers show too.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPicExplorer = 158810;
inline constexpr uint32_t kPicPictures = 159650;
inline constexpr uint32_t kTextExplorer = 3685;
inline constexpr uint32_t kTextPictureExplorer = 286925;
inline constexpr uint32_t kTextPictureLibrary = 48222;
