// The sections, the sizes and the date text shared by the VEP pages.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"

inline constexpr int32_t kSecGeneral = 1;
inline constexpr int32_t kSecStatus = 10;
inline constexpr int32_t kSecParameters = 13;
inline constexpr int32_t kSecPopup = 37;  // a shared point's pop-up
inline constexpr int32_t kButtonWidth = 120;
inline constexpr uint32_t kPicDelete = 13896;

// A UTC time as local time; "---" for 0.
inline std::string LocalDate(int32_t utc) {
  return utc == 0 ? "---" : FormatSecs(UTCToLocal(utc), 0);
}
