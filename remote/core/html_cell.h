// A table cell of plain text.
#pragma once

#include <string_view>

#include "web/toolkit/html_buffer.h"

inline void Cell(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<td>");
  page.WriteText(text);
  page.WriteMarkup("</td>");
}
