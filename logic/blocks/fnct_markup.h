// Trusted markup of the blocks' pages, written as it is.
#pragma once

#include <string_view>

#include "web/toolkit/html_buffer.h"

inline void Markup(THTMLBuffer& page, std::string_view text) { page.WriteMarkup(text); }
