// The control characters that end or stand for the fields of PT lines.
#pragma once

inline constexpr char kTab = '\t';
inline constexpr char kCan = '\x18';  // a field without value
inline constexpr char kCr = '\r';
