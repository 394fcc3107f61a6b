// What the energy dashboards share: texts, the first series field of their
// record tables, and small markup helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/toolkit/html_buffer.h"

inline constexpr uint32_t kEnergyTDBTextSeriesColours = 411702;
inline constexpr uint32_t kEnergyTDBTextDetail = 412541;
inline constexpr uint32_t kEnergyTDBTextNoRecord = 413097;
inline constexpr int kTDBFirstSeriesField = 4;

inline void PutMarkup(THTMLBuffer& page, std::string_view s) { page.AppendStr(s); }

// "#" in front when missing, at most 7 characters.
inline std::string DashboardColourText(std::string text) {
  if (text.empty() || text.front() != '#') text.insert(0, 1, '#');
  return text.substr(0, 7);
}
