// Dictionary texts as strings, for the plannings' pages and terminal
// screens.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/dictionary.h"

inline std::string Text(uint32_t id) { return std::string(GetLangText(id)); }
