// Text helpers that go with the TBuffer text-line operations (buffer.h,
// "text lines and fields").
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/lib/buffer.h"

// A tab/CR text as an HTML table: TAB closes a cell (consecutive TABs give
// empty cells), CR closes the row, any other byte goes into the open cell with
// "&", "<", ">", '"' and "'" written as entities. font_size 0 means 10 (pixels).
// A new plain buffer; nil when it cannot be made.
std::unique_ptr<TBuffer> TabTextToHtmlTable(const TBuffer& source, int32_t font_size);
