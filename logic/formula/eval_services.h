// Services that later subsystems give the formula functions: the trace
// export of the trace blocks (trends) and the month of a planning-action
// resource (schedules). Each subsystem installs its service at start;
// without it the functions give their defaults ("", false, 0).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TBuffer;
class TNod;

// Date formats of the trace export lines.
inline constexpr int kTraceDateFormatDMY = 2;     // dd/mm/yyyy hh:mm:ss
inline constexpr int kTraceDateFormatYMDHMS = 8;  // YYYYMMDDhhmmss

class TEvalTraceService {
 public:
  virtual ~TEvalTraceService() = default;
  // False when the node is no trace block. Otherwise appends the trace's
  // samples between the times (station seconds; start 0 = from the oldest,
  // end 0 = up to the newest) to out as text lines with dates in the
  // format, and gives in count what the export returns.
  virtual bool ExportTrace(TNod& node, TBuffer& out, int date_format, uint32_t end,
                           uint32_t start, uint32_t& count) = 0;
};
// Nil removes it.
void SetEvalTraceService(TEvalTraceService* service);
TEvalTraceService* EvalTraceService();

class TEvalPlanningService {
 public:
  virtual ~TEvalPlanningService() = default;
  // The year is the full year, as ParseMonthCode gives it (2007..2049).
  // False when the node is no planning-action resource. Otherwise text gets
  // one character per day of the month from the resource's yearly planning.
  virtual bool MonthText(TNod& node, int month, int year, std::string& text) = 0;
  // False when the node is no planning-action resource. Otherwise writes
  // days from day 1: a value 0..14 sets its day, -1 leaves it unchanged.
  virtual bool SetMonth(TNod& node, int month, int year, std::span<const int8_t> days) = 0;
};
void SetEvalPlanningService(TEvalPlanningService* service);
TEvalPlanningService* EvalPlanningService();

// A month code "MMAA": four digits, month 01..12, year 07..49 (2007..2049).
// False for anything else.
bool ParseMonthCode(std::string_view code, int& month, int& year);
