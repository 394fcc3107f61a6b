// Dictionary ids of the SIA alarm receivers' own captions.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextSiaAccNumber = 124001;
inline constexpr uint32_t kTextSiaAccPrefix = 124101;
// The connection properties' names.
inline constexpr uint32_t kTextSiaNameAccNumber = 124201;
inline constexpr uint32_t kTextSiaNameAccPrefix = 124301;
inline constexpr uint32_t kTextSiaNameCryptEn = 124401;
