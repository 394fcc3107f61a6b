// Text ids of the telephone dial-out (data/dictionary/alarms_phone.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextPhoneWaitRetry = 164801;     // "Waiting before retry"
inline constexpr uint32_t kTextPhoneModemSearch = 164901;   // "In search of one available modem"
inline constexpr uint32_t kTextPhoneCallThe = 165001;       // "Call the  "
inline constexpr uint32_t kTextPhoneCommunication = 165101; // "Communication"
