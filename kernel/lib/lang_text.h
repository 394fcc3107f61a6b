// A page's own word by its dictionary id, usable where a text is expected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/dictionary.h"

// A page's own word that has its own dictionary entry: it reads as the
// entry's text in the current language wherever a text view is expected, so
// a table of such words reads like a table of texts.
struct TLangText {
  uint32_t Id = 0;
  operator std::string_view() const { return GetLangText(Id); }
  std::string Str() const { return std::string(GetLangText(Id)); }
};
