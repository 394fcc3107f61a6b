// The dictionary texts of what the meter tables name (the quantities of the
// records, the media). The tables keep their own texts as keys, so decoding
// stays the same in every language; a point's title and the pages read the
// dictionary text in the user's language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text id of a table's text; 0 for a text the tables do not have (a
// meter's own plain-text unit, say).
uint32_t MBusTextId(std::string_view table_text);
// The dictionary text in the current language, else the text itself.
std::string MBusText(std::string_view table_text);
// The medium's name in the current language; above 0x18 its number.
std::string MBusMediumCaption(uint8_t medium);
