// The plan of commands of a unit of production: up to 15 commands (stop,
// standby, run), each with the UTC date from which it holds, in date
// order; the first is the command in force. The plan keeps itself in
// order: no two neighbours alike, and never a run as the last command, so
// every run has a planned end. Its text form is "YYYYMMDDHHMMSS=c|" per
// entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum UPCommand : uint8_t { kUPStop = 0, kUPStandby = 1, kUPRun = 2 };

inline constexpr int kUPPlanEntries = 15;

struct TUPEntry {
  uint8_t command = 0;
  int32_t date = 0;  // UTC kernel seconds; 0 = empty

  bool Filled() const { return date != 0; }
  friend bool operator==(const TUPEntry&, const TUPEntry&) = default;
};

class TUPPlan {
 public:
  const TUPEntry& Entry(int i) const { return entries_[size_t(i)]; }  // 0-based
  int FilledCount() const;
  uint8_t CurrentCommand() const { return entries_[0].command; }

  // Every entry empty, then a stop dated now.
  void Clear(int32_t now);
  // Drops the commands whose time has passed (the last one due stays
  // first); true when anything moved.
  bool DropPast(int32_t now);
  // Drops the past, merges neighbours alike, ends with no run.
  void Normalise(int32_t now);

  // The commands of the page and of the reflection object; false when the
  // plan refuses (a run until the next command with nothing planned).
  bool CommandStop(bool permanent, int32_t now);
  bool CommandStandby(bool permanent, int32_t now);
  bool CommandRunFor(int32_t duration, uint8_t next, int32_t now);
  bool CommandRunUntilNext(int32_t now);
  // A run does not survive a restart: the command planned after it takes
  // its place now.
  void StartRule(int32_t now);

  // The text form, at most 255 characters; applying one merges its entries
  // from the current command's date on; true when the plan changed.
  std::string Text() const;
  bool ApplyText(std::string_view text, int32_t now);

  friend bool operator==(const TUPPlan&, const TUPPlan&) = default;

 private:
  std::array<TUPEntry, kUPPlanEntries> entries_{};
};
