// TMonitorProc: the process-wide timing table that the console's MONP
// command starts, stops and reports. It is made by the first MONP ON and
// kept for the process's life; nothing in the station feeds its records yet.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TMonitorTiming {
  uint32_t Count = 0;
  uint32_t MinUs = 0xFFFFFFFF;
  uint32_t TotalUs = 0;
  uint32_t MaxUs = 0;
  uint32_t StartMark = 0;
};

class TMonitorProc {
 public:
  static constexpr int kRecords = 31;
  bool Running = false;
  int32_t StartDate = 0;  // UTC seconds since 2000-01-01
  int32_t EndDate = 0;
  std::array<TMonitorTiming, kRecords> Records;

  void Clear();
  // The semicolon-separated report (version, dates and one line per record).
  std::string Report() const;
};

// The table; nil until the first MONP ON (make = true makes it).
TMonitorProc* MonitorTimingTable(bool make = false);
