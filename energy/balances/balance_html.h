// The HTML view of a balance table: one row per recorded row, the time
// stamp as row title, each value coloured past its input's levels.
#pragma once

#include <string>
#include <string_view>

class TBilan;
class TBilanTable;

// The table as an HTML table (the grid of the table page and of the
// closing attachment).
std::string BilanHtmlTable(const TBilan& bilan, const TBilanTable& table);
// A standalone page holding the table, titled `title`: the closing
// attachment.
std::string BilanHtmlPage(const TBilan& bilan, const TBilanTable& table, std::string_view title);
// Background colour of a value: -1 none; the low or high colour past the
// input's levels when one of them is not 0.
int32_t BilanCellColour(double v, double minLevel, double maxLevel, int32_t back, int32_t low,
                        int32_t high);
