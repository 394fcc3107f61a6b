// The balance: up to 20 inputs recorded into one table per period (day,
// week, month, year by day, year by month), each period with its rolling
// archive of tables, and a journal event with the closed table attached
// when a new table starts. It works on the root's local time, stepped once
// per scheduler pass.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "energy/balances/balance_input.h"
#include "energy/balances/balance_period.h"
#include "energy/balances/balance_table.h"

// Where a balance writes its closing events.
class TBilanJournal {
 public:
  virtual ~TBilanJournal() = default;
  // A pulse event of the balance; false when none was written.
  virtual bool WriteEvent(std::string_view text, bool diffusion) = 0;
  // A file attached to the event just written.
  virtual void AttachFile(std::string_view name, std::string_view bytes) = 0;
};

// A title or value of the text form as a field: CSV quotes a field holding
// a separator, a quote or a line end; TXT turns TABs and line ends into
// blanks. Titles and units are set by users and must not break the rows.
std::string BilanTextField(std::string_view text, bool csv);

enum BilanJoin : uint8_t { kBilanJoinNone = 0, kBilanJoinHtml = 1, kBilanJoinText = 2, kBilanJoinCsv = 3 };

struct TBilanPeriod {
  bool enabled = false;
  int32_t maxTables = 0;
  int32_t lastTime = 0;  // local kernel seconds of the last row written
  uint8_t event = 0;     // 0 none, 1 without diffusion, 2 with; 3..5 act as 0
  uint8_t join = 0;      // BilanJoin
  std::string currentName;
};

// An archive folder: the tables of one period, oldest first.
struct TBilanArchive {
  bool exists = false;
  std::vector<std::unique_ptr<TBilanTable>> tables;

  TBilanTable* Find(std::string_view name);
  const TBilanTable* Last() const;
  bool Remove(std::string_view name);
};

class TBilan {
 public:
  TBilan();

  // Settings. Each change applies the period settings as the balance does
  // while it runs.
  void SetPeriodEnabled(int kind, bool on);
  void SetMaxTables(int kind, int32_t n);
  void SetEvent(int kind, int event);
  void SetJoin(int kind, int join);
  void SetStartHour(int hour);
  void SetWeekStartDay(int day);
  void SetMonthStartDay(int day);
  void SetYearStartMonth(int month);
  void SetCaption(std::string_view caption) { caption_ = caption; }
  void SetJournal(TBilanJournal* journal) { journal_ = journal; }
  // The clock the settings changes read; the cycle is handed its time.
  void SetLocalNow(int32_t now) { now_ = now; }

  // The input kind of a column (1..20): a new kind replaces the pin, and a
  // kind that is no balance input leaves the column without one.
  void SetColumnKind(int column, int32_t kind);
  int32_t ColumnKind(int column) const;
  TBilanInput* Column(int column);
  const TBilanInput* Column(int column) const;

  const TBilanStart& Start() const { return start_; }
  const TBilanPeriod& Period(int kind) const { return periods_[kind]; }
  TBilanPeriod& MutablePeriod(int kind) { return periods_[kind]; }
  TBilanArchive& Archive(int kind) { return archives_[kind]; }
  const TBilanArchive& Archive(int kind) const { return archives_[kind]; }

  // Presentation.
  bool colName = true;
  bool rowName = true;
  std::string textColor = "#000000";
  std::string backColor;  // palette colour 24 (set on creation)
  std::string colorLevelMin = "#7777FF";
  std::string colorLevelMax = "#FF7777";

  // One scheduler pass: uptime in seconds and the root's local time.
  void Cycle(int32_t uptimeSecs, int32_t localNow);

  // The 20 values of a row of the period.
  std::array<double, kBilanColumns> CollectInputValues(int kind);
  // Caption of the last table of a period that is on; empty when none.
  std::string LastCaption(int kind) const;

  // Text form of a table of this balance: TAB or ';' separators, CR line ends.
  std::string WriteText(const TBilanTable& table, bool csv) const;

 private:
  void ApplyPeriodSettings(int kind, bool reset);
  void RecordPeriod(int kind, int32_t now, const TBilanSlot& slot);
  void WriteClosing(int kind, const TBilanTable& closed);

  TBilanStart start_;
  std::array<TBilanPeriod, kBilanPeriodCount> periods_;
  std::array<TBilanArchive, kBilanPeriodCount> archives_;
  std::array<int32_t, kBilanColumns> kinds_{};
  std::array<std::unique_ptr<TBilanInput>, kBilanColumns> inputs_;
  std::string caption_;
  TBilanJournal* journal_ = nullptr;
  int32_t now_ = 0;
  int lastMinute_ = -1;
};
