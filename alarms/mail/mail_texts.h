// Dictionary texts of the mail alarm agents (data/dictionary/alarms_mail.tsv),
// ids 307001-309999.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextMailAgentLabel = 307001;     // "Notification via e-mail"
inline constexpr uint32_t kTextMailNotificationFrom = 307101;  // "Notification from  "
inline constexpr uint32_t kTextMailFormatFrame = 307201;    // "E-Mail Format"
inline constexpr uint32_t kTextMailGatherRow = 307301;      // "Multiple events by mail"
inline constexpr uint32_t kTextMailSubjectRow = 307401;     // "E-Mail Subject"
inline constexpr uint32_t kTextMailBodyRow = 307501;        // "Core of the message"
inline constexpr uint32_t kTextMailSubjectNote = 307601;    // "The subject is not compatible"
inline constexpr uint32_t kTextMailPropCnx = 307701;
inline constexpr uint32_t kTextMailPropGather = 307733;
inline constexpr uint32_t kTextMailPropHyperObject = 307765;
inline constexpr uint32_t kTextMailPropHyperText = 307797;
// Captions shared with other pages.
inline constexpr uint32_t kTextMailConnection = 17819;   // "Connection"
inline constexpr uint32_t kTextMailFormatTab = 74101;    // "Format"
inline constexpr uint32_t kTextMailExample = 102865;     // "Example of result"
