// Text helpers of the share service's exchanges and pages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/dictionary.h"

// The first max characters of text at most.
inline std::string_view CutView(std::string_view text, size_t max) {
  return text.substr(0, std::min(text.size(), max));
}

// The dictionary text id as a string of its own.
inline std::string Text(uint32_t id) { return std::string(GetLangText(id)); }
