/*
 * Drives a balance from its clock to its stored rows. Cycle gives each input its minute tick, then
 * passes the periods that are due to RecordPeriod, which finds or starts the table, reads the
 * inputs and writes one row. When a new table starts, WriteClosing reports the one before it to
 * the journal. Most setters that move a period's boundaries end in ApplyPeriodSettings, which
 * works on the time of the last Cycle or SetLocalNow. Tables and inputs are reached through
 * store_, so the same code serves the memory store and a store set from outside.
 */
#include "energy/balances/balance.h"

#include <algorithm>

#include "energy/balances/balance_html.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_text.h"

namespace {

// Indexed by period kind, so the order must follow the kinds: day, week, month, year by day, year
// by month.
constexpr int32_t kDefaultMax[kBilanPeriodCount] = {365, 52, 12, 5, 5};
}  // namespace

std::string BilanTextField(std::string_view text, bool csv) {
  if (csv) {
    // A field without special characters stays bare. Otherwise it is wrapped in quotes and inner
    // quotes are doubled: a;"b becomes "a;""b".
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
      if (c == '"') out += '"';
      out += c;
    }
    return out + "\"";
  }
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

TBilanTable* TBilanArchive::Find(std::string_view name) {
  for (auto& t : tables)
    if (t->Name() == name) return t.get();
  return nullptr;
}

const TBilanTable* TBilanArchive::Last() const {
  return tables.empty() ? nullptr : tables.back().get();
}

bool TBilanArchive::Remove(std::string_view name) {
  auto it = std::find_if(tables.begin(), tables.end(), [&](auto& t) { return t->Name() == name; });
  if (it == tables.end()) return false;
  // Erasing destroys the table, so pointers got earlier from Find or Last must not be used
  // afterwards.
  tables.erase(it);
  return true;
}

TBilanMemoryStore::TBilanMemoryStore() {
  // The folders are declared on creation.
  for (TBilanArchive& a : archives) a.exists = true;
}

bool TBilanMemoryStore::DeclareArchive(int kind) {
  archives[kind].exists = true;
  return true;
}

void TBilanMemoryStore::DropArchive(int kind) {
  archives[kind].tables.clear();
  archives[kind].exists = false;
}

TBilanTable* TBilanMemoryStore::FindTable(int kind, std::string_view name) {
  return archives[kind].Find(name);
}

TBilanTable* TBilanMemoryStore::AddTable(int kind, std::string_view name) {
  // Appending keeps the list oldest first, which Last and RemoveOldestTable rely on. No check for
  // a duplicate name is made: the caller looks the name up first. The returned pointer stays valid
  // when the vector grows, because the vector holds unique_ptr.
  archives[kind].tables.push_back(std::make_unique<TBilanTable>(kind, std::string(name)));
  return archives[kind].tables.back().get();
}

void TBilanMemoryStore::RemoveOldestTable(int kind) {
  auto& tables = archives[kind].tables;
  if (!tables.empty()) tables.erase(tables.begin());
}

TBilanInput* TBilanMemoryStore::Input(int column) {
  // Columns count from 1 and the array from 0. A column outside 1..20 gives the same null as a
  // column without an input.
  return column >= 1 && column <= kBilanColumns ? inputs[column - 1].get() : nullptr;
}

const TBilanInput* TBilanMemoryStore::Input(int column) const {
  return column >= 1 && column <= kBilanColumns ? inputs[column - 1].get() : nullptr;
}

void TBilanMemoryStore::ReplaceInput(int column, int32_t kind) {
  if (column < 1 || column > kBilanColumns) return;
  // The old input goes even when the new kind is no input kind, along with its settings and
  // running sums.
  inputs[column - 1].reset();
  if (IsBilanInputKind(kind)) inputs[column - 1] = std::make_unique<TBilanInput>(kind);
}

TBilan::TBilan() : backColor(PaletteColorText(24)) {
  for (int k = 0; k < kBilanPeriodCount; ++k) periods_[k].maxTables = kDefaultMax[k];
  // Set directly, without ApplyPeriodSettings: store_ still points to memory_, whose constructor
  // has marked the archives as existing.
  periods_[kBilanDay].enabled = true;
  periods_[kBilanWeek].enabled = true;
}

void TBilan::SetPeriodEnabled(int kind, bool on) {
  if (kind < 0 || kind >= kBilanPeriodCount || periods_[kind].enabled == on) return;
  periods_[kind].enabled = on;
  ApplyPeriodSettings(kind, false);
}

void TBilan::SetMaxTables(int kind, int32_t n) {
  if (kind < 0 || kind >= kBilanPeriodCount) return;
  // The lower bound of 1 matters to RecordPeriod: with 0 it would remove the table it has just
  // added and then write into it.
  periods_[kind].maxTables = std::clamp(n, 1, kBilanMaxTablesLimit[kind]);
}

void TBilan::SetEvent(int kind, int event) {
  if (kind >= 0 && kind < kBilanPeriodCount) periods_[kind].event = std::clamp(event, 0, 5);
}

void TBilan::SetJoin(int kind, int join) {
  if (kind >= 0 && kind < kBilanPeriodCount) periods_[kind].join = std::clamp(join, 0, 3);
}

void TBilan::SetStartHour(int hour) {
  start_.hour = static_cast<uint8_t>(std::clamp(hour, 0, 23));
  for (int k = 0; k < kBilanPeriodCount; ++k) ApplyPeriodSettings(k, true);
}

void TBilan::SetWeekStartDay(int day) {
  start_.dayOfWeek = static_cast<uint8_t>(std::clamp(day, 1, 7));
  ApplyPeriodSettings(kBilanWeek, true);
}

void TBilan::SetMonthStartDay(int day) {
  // Day 28 is the last day found in every month, February included. Day and week tables do not
  // depend on this setting, so they are left alone.
  start_.day = static_cast<uint8_t>(std::clamp(day, 1, 28));
  for (int k : {kBilanMonth, kBilanYearDay, kBilanYearMonth}) ApplyPeriodSettings(k, true);
}

void TBilan::SetYearStartMonth(int month) {
  start_.month = static_cast<uint8_t>(std::clamp(month, 1, 12));
  for (int k : {kBilanYearDay, kBilanYearMonth}) ApplyPeriodSettings(k, true);
}

void TBilan::SetColumnKind(int column, int32_t kind) {
  // Setting the same kind again returns early, which keeps the input and what it has accumulated.
  if (column < 1 || column > kBilanColumns || kinds_[column - 1] == kind) return;
  kinds_[column - 1] = kind;
  store_->ReplaceInput(column, kind);
}

void TBilan::SetKindRaw(int column, int32_t kind) {
  // Only the number is stored; the store's input is not created or replaced.
  if (column >= 1 && column <= kBilanColumns) kinds_[column - 1] = kind;
}

int32_t TBilan::ColumnKind(int column) const {
  return column >= 1 && column <= kBilanColumns ? kinds_[column - 1] : 0;
}

TBilanInput* TBilan::Column(int column) { return store_->Input(column); }

const TBilanInput* TBilan::Column(int column) const { return store_->Input(column); }

void TBilan::ApplyPeriodSettings(int kind, bool reset) {
  if (kind < 0 || kind >= kBilanPeriodCount) return;
  TBilanPeriod& p = periods_[kind];
  // The current table is removed on a reset because its rows were laid out for the old start
  // settings.
  if (reset && store_->ArchiveExists(kind)) store_->RemoveTable(kind, BilanTableNameForNow(kind, now_));
  // A failed declaration turns the period off, and the test below then takes the drop branch, so
  // this must come before it.
  if (p.enabled && !store_->DeclareArchive(kind)) p.enabled = false;
  if (p.enabled) {
    p.lastTime = BilanLastTimeAfterSettings(kind, p.lastTime, now_, start_);
  } else {
    store_->DropArchive(kind);
  }
  // With no current name, the next new table sends no closing event for the table before it.
  p.currentName.clear();
}

void TBilan::Cycle(int32_t uptimeSecs, int32_t localNow) {
  if (uptimeSecs <= 5) return;
  if (std::none_of(periods_.begin(), periods_.end(), [](auto& p) { return p.enabled; })) return;
  now_ = localNow;
  int minute = SecsToDateRec(localNow).minute;
  // Several passes within one minute count as one tick. lastMinute_ starts at -1, so the first
  // pass that gets here ticks.
  if (minute != lastMinute_) {
    lastMinute_ = minute;
    std::array<bool, kBilanPeriodCount> on{};
    for (int k = 0; k < kBilanPeriodCount; ++k) on[k] = periods_[k].enabled;
    for (int c = 1; c <= kBilanColumns; ++c)
      if (TBilanInput* in = store_->Input(c)) in->MinuteTick(on);
  }
  // Rows are written after the tick, so an averaging input already holds this minute's sample when
  // its period is read.
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    TBilanPeriod& p = periods_[k];
    if (!p.enabled || !BilanPeriodDue(k, p.lastTime, localNow, start_)) continue;
    RecordPeriod(k, localNow, BilanSlotOf(k, localNow, start_));
  }
}

void TBilan::RecordPeriod(int kind, int32_t now, const TBilanSlot& slot) {
  TBilanPeriod& p = periods_[kind];
  // Set before the early returns, so a recording that fails waits until the period is due again
  // instead of running on each pass.
  p.lastTime = now;
  if (!store_->ArchiveExists(kind)) return;
  const std::string& name = slot.name;
  TBilanTable* table = store_->FindTable(kind, name);
  if (!table) {
    // The previous table is reported before the new one is added, because adding may push the
    // oldest table out of the archive.
    if (journal_ && (p.event == 1 || p.event == 2) && !p.currentName.empty())
      if (const TBilanTable* closed = store_->FindTable(kind, p.currentName))
        WriteClosing(kind, *closed);
    p.currentName = name.substr(0, 19);
    // A table that cannot be made writes no row; the next recording tries
    // again.
    table = store_->AddTable(kind, name);
    if (!table) return;
    // The inputs learn of the new table before its first row is read. On a boundary, a cumulative
    // input takes its present value as base and so starts the table at 0.
    TBilanTableStart ts = BilanTableStartOf(kind, now, slot.shifted, start_);
    table->SetStart(ts.start);
    for (int c = 1; c <= kBilanColumns; ++c)
      if (TBilanInput* in = store_->Input(c)) in->PeriodStart(kind, ts.atBoundary);
    if (store_->TableCount(kind) > p.maxTables) store_->RemoveOldestTable(kind);
  }
  int row = slot.row;
  int e = row - BilanFirstRow(kind);
  // A row outside the period's range is dropped before the inputs are read, so their sums and last
  // values carry over to the next row.
  if (e < 0 || e >= BilanRowCount(kind)) return;
  table->SetLastRow(row);
  auto values = CollectInputValues(kind);
  table->WriteRow(row, values);
  store_->RowWritten(kind, *table);
}

std::array<double, kBilanColumns> TBilan::CollectInputValues(int kind) {
  // Reading is not repeatable: relative and averaging inputs restart their interval at each read,
  // so an extra call takes its amount away from the next row. Columns without an input stay 0.
  std::array<double, kBilanColumns> v{};
  for (int c = 1; c <= kBilanColumns; ++c)
    if (TBilanInput* in = store_->Input(c)) v[c - 1] = in->PeriodValue(kind);
  return v;
}

std::string TBilan::LastCaption(int kind) const {
  if (kind < 0 || kind >= kBilanPeriodCount || !periods_[kind].enabled) return {};
  const TBilanTable* t = store_->LastTable(kind);
  return t ? BilanPeriodCaption(kind, t->Start()) : std::string();
}

void TBilan::WriteClosing(int kind, const TBilanTable& closed) {
  const TBilanPeriod& p = periods_[kind];
  std::string text = Lang(BilanClosingTextId(kind)) + " : " + FormatSecs(closed.Start(), 1);
  // Without an event there is nothing to attach the file to.
  if (!journal_->WriteEvent(text, p.event == 2)) return;
  if (p.join == kBilanJoinNone || p.join > kBilanJoinCsv) return;
  // The caption and its underscore are cut together, so a caption of 64 characters or more loses
  // the underscore.
  std::string file = (caption_ + "_").substr(0, 64);
  // The part of the name from '~' on is left out; a name without '~' is used whole.
  file += closed.Name().substr(0, closed.Name().find('~'));
  // The attachment is built in a buffer of its own: a page being answered
  // at the same time keeps its own.
  std::string body;
  if (p.join == kBilanJoinHtml) {
    file += ".htm";
    body = BilanHtmlPage(*this, closed, file);
  } else {
    bool csv = p.join == kBilanJoinCsv;
    file += csv ? ".csv" : ".txt";
    body = WriteText(closed, csv);
  }
  journal_->AttachFile(file, body);
}

std::string TBilan::WriteText(const TBilanTable& table, bool csv) const {
  const char sep = csv ? ';' : '\t';
  std::string out;
  if (colName) {
    bool first = true;
    if (rowName) {
      // An empty heading over the time column. With CSV and inputs titled A and B, the line
      // becomes ;A;B and a carriage return.
      out += sep;
    }
    for (int c = 1; c <= kBilanColumns; ++c) {
      const TBilanInput* in = Column(c);
      if (!in) continue;
      if (!first) out += sep;
      first = false;
      out += BilanTextField(in->Title(c), csv);
    }
    out += '\r';
  }
  for (int r = table.FirstShownRow(); r <= table.LastRow(); ++r) {
    bool first = true;
    if (rowName) {
      out += FormatSecs(table.RowTime(r), 1);
      out += sep;
    }
    for (int c = 1; c <= kBilanColumns; ++c) {
      const TBilanInput* in = Column(c);
      // Skipped here as in the heading, so values stay under their titles.
      if (!in) continue;
      if (!first) out += sep;
      first = false;
      out += BilanTextField(in->ValueText(table.At(r, c)), csv);
    }
    out += '\r';
  }
  return out;
}
