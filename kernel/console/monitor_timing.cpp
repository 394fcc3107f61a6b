/*
 * Turns the timing records into a semicolon-separated report and owns the single table that
 * callers share.
 */
#include "kernel/console/monitor_timing.h"

#include <memory>

#include "kernel/lib/date_text.h"
#include "tree/system/system_node.h"

// Running and both dates keep their values; MinUs returns to 0xFFFFFFFF, not zero.
void TMonitorProc::Clear() { Records.fill(TMonitorTiming{}); }

std::string TMonitorProc::Report() const {
  std::string r = "\r\nVersion:;" + ProductVersionText() + ";";
  r += "\r\nDate Start:;" + FormatSecsOrEmpty(StartDate, 2) + ";";
  r += "\r\nDate End:;" + FormatSecsOrEmpty(EndDate, 2) + ";";
  r += "\r\nProc_ID;Count;Min_Us;Total_Us;Max_Us;";
  for (int n = 0; n < kRecords; ++n) {
    const TMonitorTiming& t = Records[size_t(n)];
    r += "\r\n" + std::to_string(n) + ";";
    // An unused record keeps its row with four empty fields, so its MinUs start value 4294967295
    // is not printed.
    if (t.Count == 0) {
      r += ";;;;";
    } else {
      r += std::to_string(t.Count) + ";" + std::to_string(t.MinUs) + ";" +
           std::to_string(t.TotalUs) + ";" + std::to_string(t.MaxUs) + ";";
    }
  }
  return r;
}

TMonitorProc* MonitorTimingTable(bool make) {
  static std::unique_ptr<TMonitorProc> table;
  if (!table && make) table = std::make_unique<TMonitorProc>();
  return table.get();
}
