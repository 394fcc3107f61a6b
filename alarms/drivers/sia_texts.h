// Dictionary ids of the SIA alarm receivers' own captions.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextSiaAccNumber = 124001;
inline constexpr uint32_t kTextSiaAccPrefix = 124101;
// The connection properties' names.
inline constexpr uint32_t kTextSiaNameAccNumber = 124201;
inline constexpr uint32_t kTextSiaNameAccPrefix = 124301;
inline constexpr uint32_t kTextSiaNameCryptEn = 124401;
// The TCP/IP and SIA alarm agents.
inline constexpr uint32_t kTextTcpipAgentLabel = 124501;
inline constexpr uint32_t kTextSiaAgentLabel = 124601;
inline constexpr uint32_t kTextTcpipNameCnx1 = 124701;
inline constexpr uint32_t kTextTcpipNameCnx2 = 124801;
inline constexpr uint32_t kTextSiaNameWDDelay = 124901;
inline constexpr uint32_t kTextSiaNameSetList = 125001;
inline constexpr uint32_t kTextTcpipCnx1 = 125101;
inline constexpr uint32_t kTextTcpipCnx2 = 125201;
inline constexpr uint32_t kTextSiaWDDelay = 125301;
// The receiver's AES key and the encryption switch on the connection page.
inline constexpr uint32_t kTextSiaCryptEn = 278001;
inline constexpr uint32_t kTextSiaKey = 278101;
inline constexpr uint32_t kTextSiaNameKey = 278301;
