// Pieces of the drawing scripts of the trend graphs.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/number_text.h"

inline constexpr char kCR = '\r';

inline std::string Num(int32_t n) { return IntToText(n); }
