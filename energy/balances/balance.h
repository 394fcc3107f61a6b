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

// The most tables a period's archive may keep, by period kind.
inline constexpr int32_t kBilanMaxTablesLimit[kBilanPeriodCount] = {800, 110, 30, 10, 10};

struct TBilanPeriod {
  bool enabled = false;
  int32_t maxTables = 0;
  int32_t lastTime = 0;  // local kernel seconds of the last row written
  uint8_t event = 0;     // 0 none, 1 without diffusion, 2 with; 3..5 act as 0
  uint8_t join = 0;      // BilanJoin
  std::string currentName;
};

// Where a balance keeps its archives and finds its inputs: the balance
// resource keeps them as tree nodes (folders of table nodes, input pins);
// without one, the balance keeps them in memory.
class TBilanStore {
 public:
  virtual ~TBilanStore() = default;
  virtual bool ArchiveExists(int kind) const = 0;
  // Makes the period's archive when it is missing; false when it cannot.
  virtual bool DeclareArchive(int kind) = 0;
  // The archive with all its tables.
  virtual void DropArchive(int kind) = 0;
  virtual TBilanTable* FindTable(int kind, std::string_view name) = 0;
  // The newest table; nil when none.
  virtual const TBilanTable* LastTable(int kind) const = 0;
  // A new newest table; nil when it cannot be made.
  virtual TBilanTable* AddTable(int kind, std::string_view name) = 0;
  virtual int TableCount(int kind) const = 0;
  virtual void RemoveOldestTable(int kind) = 0;
  virtual void RemoveTable(int kind, std::string_view name) = 0;
  // The input of a column (1..20); nil when it has none.
  virtual TBilanInput* Input(int column) = 0;
  virtual const TBilanInput* Input(int column) const = 0;
  // A new input of that kind for the column, or none for a kind that is no
  // balance input.
  virtual void ReplaceInput(int column, int32_t kind) = 0;
  // A row of the table was written.
  virtual void RowWritten(int kind, TBilanTable& table) { (void)kind, (void)table; }
};

// An archive folder: the tables of one period, oldest first.
struct TBilanArchive {
  bool exists = false;
  std::vector<std::unique_ptr<TBilanTable>> tables;

  TBilanTable* Find(std::string_view name);
  const TBilanTable* Last() const;
  bool Remove(std::string_view name);
};

// The archives and inputs of a balance kept in memory.
class TBilanMemoryStore : public TBilanStore {
 public:
  TBilanMemoryStore();
  bool ArchiveExists(int kind) const override { return archives[kind].exists; }
  bool DeclareArchive(int kind) override;
  void DropArchive(int kind) override;
  TBilanTable* FindTable(int kind, std::string_view name) override;
  const TBilanTable* LastTable(int kind) const override { return archives[kind].Last(); }
  TBilanTable* AddTable(int kind, std::string_view name) override;
  int TableCount(int kind) const override { return int(archives[kind].tables.size()); }
  void RemoveOldestTable(int kind) override;
  void RemoveTable(int kind, std::string_view name) override { archives[kind].Remove(name); }
  TBilanInput* Input(int column) override;
  const TBilanInput* Input(int column) const override;
  void ReplaceInput(int column, int32_t kind) override;

  std::array<TBilanArchive, kBilanPeriodCount> archives;
  std::array<std::unique_ptr<TBilanInput>, kBilanColumns> inputs;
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
  // Archives and inputs kept elsewhere (nil: in memory).
  void SetStore(TBilanStore* store) { store_ = store != nullptr ? store : &memory_; }
  TBilanStore& Store() { return *store_; }
  const TBilanStore& Store() const { return *store_; }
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
  // The settings as stored, set without applying them (a structure file
  // being loaded); ApplyPeriodSettings applies a change as the running
  // balance does.
  TBilanPeriod& MutablePeriod(int kind) { return periods_[kind]; }
  TBilanStart& MutableStart() { return start_; }
  void SetKindRaw(int column, int32_t kind);
  void ApplyPeriodSettings(int kind, bool reset);
  // The archives kept in memory (without a store of its own).
  TBilanArchive& Archive(int kind) { return memory_.archives[kind]; }
  const TBilanArchive& Archive(int kind) const { return memory_.archives[kind]; }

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
  void RecordPeriod(int kind, int32_t now, const TBilanSlot& slot);
  void WriteClosing(int kind, const TBilanTable& closed);

  TBilanStart start_;
  std::array<TBilanPeriod, kBilanPeriodCount> periods_;
  std::array<int32_t, kBilanColumns> kinds_{};
  TBilanMemoryStore memory_;
  TBilanStore* store_ = &memory_;
  std::string caption_;
  TBilanJournal* journal_ = nullptr;
  int32_t now_ = 0;
  int lastMinute_ = -1;
};
