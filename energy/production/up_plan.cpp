/*
 * Keeps a short list of dated commands, entry 0 being the one in force and the others the changes
 * to come. Commands rewrite the front of the list, while ApplyText merges a list received as text.
 * Both end in Normalise, which drops what is past, joins equal neighbours and removes a final run.
 * The caller passes the present time in; no clock is read here.
 */
#include "energy/production/up_plan.h"

#include <algorithm>
#include <vector>

#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr int kCompactFormat = 8;  // "YYYYMMDDHHMMSS"
// An empty date sorts as the last second of 2059.
constexpr int32_t kEmptySortDate = 1893455999;
constexpr size_t kTextMax = 255;

}  // namespace

// Counts up to the first empty entry; anything after a gap is not counted.
int TUPPlan::FilledCount() const {
  int n = 0;
  while (n < kUPPlanEntries && entries_[size_t(n)].Filled()) ++n;
  return n;
}

void TUPPlan::Clear(int32_t now) {
  entries_ = {};
  entries_[0] = {kUPStop, now};
}

// Finds the last entry already due and moves it to the front, since it is the command in force.
// With dates 100, 200 and 300 at time 250, the entry of 100 goes and 200 becomes entry 0. The list
// is left alone if at most the first entry is due.
bool TUPPlan::DropPast(int32_t now) {
  int k = -1;
  for (int i = 0; i < kUPPlanEntries; ++i) {
    const TUPEntry& e = entries_[size_t(i)];
    if (!e.Filled() || e.date > now) break;
    k = i;
  }
  if (k <= 0) return false;
  std::array<TUPEntry, kUPPlanEntries> moved{};
  for (int i = k; i < kUPPlanEntries; ++i) moved[size_t(i - k)] = entries_[size_t(i)];
  entries_ = moved;
  return true;
}

void TUPPlan::Normalise(int32_t now) {
  DropPast(now);
  // Neighbours alike: the earlier one stays (an empty entry counts as stop).
  std::array<TUPEntry, kUPPlanEntries> kept{};
  int n = 0;
  kept[size_t(n++)] = entries_[0];
  for (int i = 1; i < kUPPlanEntries; ++i) {
    const TUPEntry& e = entries_[size_t(i)];
    const uint8_t command = e.Filled() ? e.command : uint8_t(kUPStop);
    const uint8_t last = kept[size_t(n - 1)].Filled() ? kept[size_t(n - 1)].command : uint8_t(kUPStop);
    // The comparison is with the last entry kept, so a whole series collapses: stop, run, run,
    // stop becomes stop, run, stop.
    if (command == last) continue;
    kept[size_t(n++)] = e;
  }
  entries_ = kept;
  // No run as the last command.
  for (int i = kUPPlanEntries - 1; i >= 0; --i) {
    TUPEntry& e = entries_[size_t(i)];
    if (!e.Filled()) continue;
    if (e.command != kUPRun) break;
    // A run with nothing after it has no end, so a lone run turns into a stop dated now.
    if (i == 0) {
      e = {kUPStop, now};
      break;
    }
    e = TUPEntry{};
  }
}

bool TUPPlan::CommandStop(bool permanent, int32_t now) {
  // A command that is not permanent keeps the later entries; Normalise then removes the next one
  // if it repeats the new command.
  if (permanent) Clear(now);
  entries_[0] = {kUPStop, now};
  Normalise(now);
  return true;
}

bool TUPPlan::CommandStandby(bool permanent, int32_t now) {
  if (permanent) Clear(now);
  entries_[0] = {kUPStandby, now};
  Normalise(now);
  return true;
}

bool TUPPlan::CommandRunFor(int32_t duration, uint8_t next, int32_t now) {
  Clear(now);
  entries_[0] = {kUPRun, now};
  entries_[1] = {next == kUPStandby ? uint8_t(kUPStandby) : uint8_t(kUPStop), now + duration};
  Normalise(now);
  return true;
}

bool TUPPlan::CommandRunUntilNext(int32_t now) {
  // Without a next entry the run would be the last command, and Normalise would turn it into a
  // stop.
  if (!entries_[1].Filled()) return false;
  entries_[0] = {kUPRun, now};
  Normalise(now);
  return true;
}

void TUPPlan::StartRule(int32_t now) {
  if (!entries_[0].Filled()) {
    CommandStop(true, now);
    return;
  }
  if (entries_[0].command != kUPRun) return;
  // A run is not resumed at start: the command planned after it takes effect now, or stop if there
  // is none.
  const uint8_t next = entries_[1].Filled() ? entries_[1].command : uint8_t(kUPStop);
  entries_[0] = {next, now};
  Normalise(now);
}

std::string TUPPlan::Text() const {
  std::string text;
  for (const TUPEntry& e : entries_) {
    if (!e.Filled()) break;
    text += FormatSecs(e.date, kCompactFormat) + "=" + IntToText(e.command) + "|";
  }
  // An entry takes 14 + 3 = 17 characters, so 15 entries fill the 255 exactly.
  if (text.size() > kTextMax) text.resize(kTextMax);
  return text;
}

bool TUPPlan::ApplyText(std::string_view text, int32_t now) {
  const int32_t first_date = entries_[0].date;
  std::vector<TUPEntry> taken;
  for (int f = 1; taken.size() < size_t(kUPPlanEntries); ++f) {
    const std::string field = StrField(text, f, '|');
    // The first empty field ends the reading, even if more text follows.
    if (field.empty()) break;
    const int32_t date = ParseSecs(StrField(field, 1, '='), kCompactFormat);
    const int32_t command = TextToIntLoose(StrField(field, 2, '='));
    // An entry dated before the plan's first one, or with an unknown command, is skipped and the
    // reading goes on.
    if (date < first_date || command < 0 || command > 2) continue;
    taken.push_back({uint8_t(command), date});
  }
  if (taken.empty()) return false;
  const auto sort_date = [](const TUPEntry& e) { return e.Filled() ? e.date : kEmptySortDate; };
  std::stable_sort(taken.begin(), taken.end(),
                   [&](const TUPEntry& a, const TUPEntry& b) { return sort_date(a) < sort_date(b); });
  TUPPlan incoming;
  for (size_t i = 0; i < taken.size(); ++i) incoming.entries_[i] = taken[i];
  incoming.DropPast(now);
  // The entries before the first one taken stay; the others are replaced.
  TUPPlan merged = *this;
  const int32_t from = incoming.entries_[0].date;
  size_t next = 0;
  for (int i = 0; i < kUPPlanEntries; ++i) {
    TUPEntry& e = merged.entries_[size_t(i)];
    // With 100, 200 and 300 in the plan and 200 and 400 coming in, the result is 100, the new 200,
    // then 400.
    if (e.Filled() && e.date < from) continue;
    e = next < size_t(kUPPlanEntries) ? incoming.entries_[next++] : TUPEntry{};
  }
  merged.Normalise(now);
  // Compared after normalising, so a text that changes nothing in effect returns false.
  if (merged == *this) return false;
  *this = merged;
  return true;
}
