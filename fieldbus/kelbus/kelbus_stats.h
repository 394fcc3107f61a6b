// KelBusStats: the statistics record of field-bus exchanges. The endpoint
// keeps two (its own traffic, and the errors of the site being polled, which
// the network swaps with that site's own record); a record is copied whole.
//
// Frame to DelayMax are errors the station sees ("Errors detected by the
// CPU"), Misc to VID the status answers of modules ("Errors detected by the
// Expansion unit"). Every counter stops at 4,000,000,000; none wraps.
#pragma once

#include <cstdint>
#include <string>

struct TKelBusStats {
  static constexpr uint32_t kCounterMax = 4000000000u;

  uint8_t Valid = 0;  // 0: record empty, nothing shown
  uint32_t RX = 0;
  uint32_t TX = 0;
  uint32_t Frame = 0;
  uint32_t Parity = 0;
  uint32_t Overload = 0;
  uint32_t CRC = 0;
  uint32_t Len = 0;
  uint16_t DelayMax = 0;  // longest answer delay, ms
  uint32_t Misc = 0;
  uint32_t Eeprom = 0;
  uint32_t ModuleLen = 0;
  uint32_t Code = 0;
  uint32_t Busy = 0;
  uint32_t VID = 0;

  bool operator==(const TKelBusStats&) const = default;
};

// counter + 1, stopping at kCounterMax.
void KelBusCount(uint32_t& counter);
void KelBusStatsClear(uint8_t valid, TKelBusStats& record);
// Empty when the record is not valid; else " TX:nnnnnnnn" and " RX:nnnnnnnn",
// each only when not zero.
std::string KelBusStatsText(const TKelBusStats& record);
