// Icons, page pictures and label texts of the serial and modem classes
// (built-in file ids and dictionary ids).
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"

inline constexpr uint32_t kIconNetCom = 46383;
inline constexpr uint32_t kIconNetModemLS = 47882;
inline constexpr uint32_t kIconNetDorle = 52044;
inline constexpr uint32_t kIconCnxCom = 2275514;
inline constexpr uint32_t kIconNetModem = 342022;
inline constexpr uint32_t kIconNetModemGsm = 345324;
inline constexpr uint32_t kIconSubProtocol = 26354;

inline constexpr uint32_t kPictureNetCom = 46946;
inline constexpr uint32_t kPictureNetModemLS = 48061;
inline constexpr uint32_t kPictureNetDorle = 52145;
inline constexpr uint32_t kPictureNetModemGsm = 345491;
inline constexpr uint32_t kPictureNetModem = 342180;
