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
// The SIA agent's pages: the set grid, the code editor and the explorer.
inline constexpr uint32_t kTextSiaAlarmCode = 292301;
inline constexpr uint32_t kTextSiaRestoreCode = 292401;
inline constexpr uint32_t kTextSiaZone = 292501;
inline constexpr uint32_t kTextSiaDropCode = 292601;
inline constexpr uint32_t kTextSiaNoBroadcastGroup = 292701;
inline constexpr uint32_t kTextSiaDuplicate = 292901;
inline constexpr uint32_t kTextSiaDuplicateAsk = 293101;
inline constexpr uint32_t kTextSiaEditorTitle = 293301;
inline constexpr uint32_t kTextSiaExplorerTitle = 293401;
inline constexpr uint32_t kTextSiaCodes = 293501;
inline constexpr uint32_t kTextSiaCode = 293601;
inline constexpr uint32_t kTextSiaSearch = 293701;
inline constexpr uint32_t kTextSiaEdit = 293801;
