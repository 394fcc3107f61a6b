// A list or grid sent as a plain-text download in place of the page.
#pragma once

#include <string_view>

class THTMLBuffer;

// Empties the page and answers text as it is, named name (after the date
// when dated) with the extension. The page's controls are freed after the
// text is taken, so text may come from one of them.
void WriteTextDownload(THTMLBuffer& page, std::string_view name, bool dated,
                       std::string_view extension, std::string_view text);
