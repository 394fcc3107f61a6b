// Markup of the dashboard pages, written as it is.
#pragma once

#include <string_view>

#include "web/toolkit/html_buffer.h"

inline void Put(THTMLBuffer& page, std::string_view markup) { page.AppendStr(markup); }
