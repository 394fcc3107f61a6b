/*
 * Counts exchanges without wrapping, empties a whole record in one assignment, and renders its
 * transmit and receive counts as text.
 */
#include "fieldbus/kelbus/kelbus_stats.h"

#include <cstdio>

namespace {

void AppendCounter(std::string& out, const char* name, uint32_t value) {
  if (value == 0) return;
  // Four characters of label and at most ten digits make 14, so 24 holds it.
  char text[24];
  std::snprintf(text, sizeof text, " %s:%08u", name, static_cast<unsigned>(value));
  out += text;
}

}  // namespace

void KelBusCount(uint32_t& counter) {
  if (counter < TKelBusStats::kCounterMax) ++counter;
}

void KelBusStatsClear(uint8_t valid, TKelBusStats& record) {
  record = TKelBusStats{};
  record.Valid = valid;
}

std::string KelBusStatsText(const TKelBusStats& record) {
  std::string out;
  if (record.Valid == 0) return out;
  AppendCounter(out, "TX", record.TX);
  AppendCounter(out, "RX", record.RX);
  return out;
}
