// Text ids of the telephone dial-out (data/dictionary/alarms_phone.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextPhoneWaitRetry = 164801;     // "Waiting before retry"
inline constexpr uint32_t kTextPhoneModemSearch = 164901;   // "In search of one available modem"
inline constexpr uint32_t kTextPhoneCallThe = 165001;       // "Call the  "
inline constexpr uint32_t kTextPhoneCommunication = 165101; // "Communication"
inline constexpr uint32_t kTextPhonePCLabel = 165201;        // "Media Type -> To Computer"
inline constexpr uint32_t kTextPhoneLorvaneLabel = 165301;   // "Media Type -> To Lorvane"
inline constexpr uint32_t kTextPhoneParameters = 165401;     // "Parameters"
inline constexpr uint32_t kTextPhoneDelayWDExch = 165501;    // "Waiting time without exchanges"
inline constexpr uint32_t kTextPhoneNumberRow = 165601;      // "Telephone number"
inline constexpr uint32_t kTextPhoneBackup1 = 165701;        // "1rst backup number"
inline constexpr uint32_t kTextPhoneBackup2 = 165801;        // "2nd backup number"
inline constexpr uint32_t kTextPhoneBackup3 = 165901;        // "3rd backup number"
inline constexpr uint32_t kTextPhoneProtocol = 166001;       // "Protocol"
inline constexpr uint32_t kTextReleveLabel = 166101;         // "PSTN TeleSupervision"
inline constexpr uint32_t kTextReleveSites = 166201;         // "Sites"
inline constexpr uint32_t kTextReleveStatement = 166301;     // "Statement"
inline constexpr uint32_t kTextReleveLog = 166401;           // "Log"
inline constexpr uint32_t kTextReleveStatus = 166501;        // "Status"
inline constexpr uint32_t kTextReleveHistorical = 166601;    // "Historical"
inline constexpr uint32_t kTextReleveCallAll = 166701;      // "Calling link of all sites"
inline constexpr uint32_t kTextMessFormatTab = 166801;       // "Format"
inline constexpr uint32_t kTextMessFormatFrame = 166901;     // "Message Format"
inline constexpr uint32_t kTextMessCoreRow = 167001;         // "Core of the message"
inline constexpr uint32_t kTextMessExample = 102865;         // "Example of result"

// The DTMF pager agent (data/dictionary/alarms_phone2.tsv, and shared words).
inline constexpr uint32_t kTextDtmfLabel = 270950;      // "Media Type -> DTMF Pager"
inline constexpr uint32_t kTextDtmfWaitTone = 271050;   // "Attente Tonalité d'invitation"
inline constexpr uint32_t kTextDtmfFixedWait = 271150;  // "Attente fixe (S8)"
inline constexpr uint32_t kTextDtmfMessage = 271250;    // "Message" ("Mail")
inline constexpr uint32_t kTextDtmfIdentity = 6690;     // "Identity"
inline constexpr uint32_t kTextDtmfCode = 5445;         // "Code"
inline constexpr uint32_t kTextDtmfMode = 7292;         // "Mode"
inline constexpr uint32_t kTextDtmfStatus = 266005;     // "Status"
