// Dictionary ids of the pagers' and short messages' own captions
// (data/dictionary/alarms_paging.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextEspaAgentLabel = 319700;  // "Media Type -> ESPA 4.4.4"
inline constexpr uint32_t kTextEspaRecipient = 319760;  // "User"
inline constexpr uint32_t kTextEspaBeepRow = 319820;  // "Beep Nr."
inline constexpr uint32_t kTextEspaSiren = 319880;  // "Siren"
inline constexpr uint32_t kTextEspaBeep = 319940;  // "Beep"
inline constexpr uint32_t kTextEspaCallType = 320000;  // "Call type"
inline constexpr uint32_t kTextEspaSendCount = 320060;  // "Transmission Nr."
inline constexpr uint32_t kTextEspaPriority = 320120;  // "Priority"
inline constexpr uint32_t kTextEspaAlarm = 320180;  // "Alarm"
inline constexpr uint32_t kTextEspaImportant = 320240;  // "Important"
inline constexpr uint32_t kTextEspaNormal = 320300;  // "Normal"
inline constexpr uint32_t kTextEspaConnection = 320360;  // "Connection"
inline constexpr uint32_t kTextTapAgentLabel = 320420;  // "Media Type -> TAP"
inline constexpr uint32_t kTextTapParity = 320480;  // "8 Bits Parity"
inline constexpr uint32_t kTextTapPassword = 320540;  // "Password"
inline constexpr uint32_t kTextUcpAgentLabel = 320600;  // "Media Type -> EMI-UCP"
