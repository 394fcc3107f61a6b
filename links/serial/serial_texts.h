// Icons, page pictures and label texts of the serial and modem classes
// (built-in file ids and dictionary ids).
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"

inline constexpr uint32_t kIconNetCom = 46383;
// Icons the built-in file set does not hold yet are 0 (no icon) until it
// does: 47882 (modem LS), 52044 (DORLE), 342022 (modem), 345324 (GSM).
inline constexpr uint32_t kIconNetModemLS = 0;
inline constexpr uint32_t kIconNetDorle = 0;
inline constexpr uint32_t kIconCnxCom = 2275514;
inline constexpr uint32_t kIconNetModem = 0;
inline constexpr uint32_t kIconNetModemGsm = 0;
inline constexpr uint32_t kIconSubProtocol = 26354;

inline constexpr uint32_t kPictureNetCom = 46946;
inline constexpr uint32_t kPictureNetModemLS = 48061;
inline constexpr uint32_t kPictureNetDorle = 52145;
inline constexpr uint32_t kPictureNetModemGsm = 345491;
inline constexpr uint32_t kPictureNetModem = 342180;
