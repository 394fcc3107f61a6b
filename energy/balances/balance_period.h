// The five periods of a balance: when a period is due, which table and row a
// recording lands in, where a table starts, and how a change of the start
// settings moves the period's last time so that it falls due again.
//
// Every time here is a local time in kernel seconds (wall-clock seconds):
// a daylight-saving change is a jump of the local clock, never a hole in the
// arithmetic.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/clock.h"

enum BilanPeriodKind : int {
  kBilanDay = 0,
  kBilanWeek = 1,
  kBilanMonth = 2,
  kBilanYearDay = 3,
  kBilanYearMonth = 4,
};
inline constexpr int kBilanPeriodCount = 5;
inline constexpr int kBilanColumns = 20;

// The start settings shared by the periods, each kept in its range.
struct TBilanStart {
  uint8_t hour = 8;       // 0..23: every period starts at this hour
  uint8_t dayOfWeek = 1;  // 1 Monday .. 7 Sunday
  uint8_t day = 1;        // 1..28: month start day, also of the year start
  uint8_t month = 1;      // 1..12: year start month

  // Clamped into the ranges above.
  void Clamp();
};

// Rows of a period's table and the first row number (0 for the day table).
int BilanRowCount(int kind);
int BilanFirstRow(int kind);
int32_t BilanDataSize(int kind);
// Table class ids 73..77 by period kind, and back (-1 when none).
int BilanTableClassId(int kind);
int BilanKindOfClassId(int classId);

// The period's condition: a row is due for `lastTime` at `now`.
bool BilanPeriodDue(int kind, int32_t lastTime, int32_t now, const TBilanStart& start);
// The shifted time S that maps the period's configured start onto the
// calendar start.
int32_t BilanShiftedTime(int kind, int32_t now, const TBilanStart& start);
// Node name of the table for the shifted time ("D20230914~txt", ...).
std::string BilanTableName(int kind, int32_t shifted);
// Row index of the recording for the shifted time.
int BilanRowIndex(int kind, int32_t shifted);
// Table and row of a recording at `now`. The year-by-day table counts the
// days from the year start itself: a balance year that runs over 29 February
// has 366 days even when its calendar start year has 365, so its last day
// is row 366 of its own table, not row 1 of the next.
struct TBilanSlot {
  int32_t shifted = 0;
  std::string name;
  int row = -1;
};
TBilanSlot BilanSlotOf(int kind, int32_t now, const TBilanStart& start);
// Start of a new table and whether the recording falls on the period's
// boundary (what the since-start inputs need).
struct TBilanTableStart {
  int32_t start = 0;
  bool atBoundary = false;
};
TBilanTableStart BilanTableStartOf(int kind, int32_t now, int32_t shifted,
                                   const TBilanStart& start);
// Name of the table for the unshifted time: the table a settings change
// deletes.
std::string BilanTableNameForNow(int kind, int32_t now);
// The last time after a change of the start settings, computed in seconds so
// that the first of a month or January never gives a day 0 or a month 0.
int32_t BilanLastTimeAfterSettings(int kind, int32_t lastTime, int32_t now,
                                   const TBilanStart& start);

// Text naming a table's period from its start, and the caption made of the
// period's label and that text ("Daily Summary : 14/09/2023").
std::string BilanPeriodText(int kind, int32_t start);
std::string BilanPeriodCaption(int kind, int32_t start);
// Dictionary texts of a period kind.
uint32_t BilanLabelTextId(int kind);
uint32_t BilanClosingTextId(int kind);
uint32_t BilanFolderTextId(int kind);
