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
inline constexpr uint32_t kTextRouterAgentLabel = 320660;  // "Remote Alarm to Multitech MTR Series"
inline constexpr uint32_t kTextRouterNameUsername = 320860;  // "Username"
inline constexpr uint32_t kTextRouterNamePassword = 320920;  // "Password"
inline constexpr uint32_t kTextRouterChoice = 320980;  // "Choice of the connection"
inline constexpr uint32_t kTextRouterUsername = 321040;  // "Username"
inline constexpr uint32_t kTextRouterSmsFormat = 321100;  // "SMS Format"
inline constexpr uint32_t kTextRouterAccents = 321160;  // "Replace accented characters"
inline constexpr uint32_t kTextRouterNoTls = 321360;  // "Port 443 (HTTPS) cannot be used: the station has no TLS; cho"
inline constexpr uint32_t kTextRouterSendSms = 321560;  // "send SMS to"
inline constexpr uint32_t kTextRouterPhone = 321620;  // "Phone"
inline constexpr uint32_t kTextGsmSmsAgentLabel = 321800;  // "Media Type -> GSM-SMS"
inline constexpr uint32_t kTextGsmSmsAddress = 321860;  // "Address"
