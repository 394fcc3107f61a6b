// The date formats of the remote stations' texts and of their pages.
#pragma once

inline constexpr int kCompactDate = 8;      // yyyymmddhhmmss
inline constexpr int kShownDateFormat = 2;  // dd/mm/yyyy hh:mm:ss
