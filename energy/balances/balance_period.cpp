/*
 * Does the calendar work of the balance tables: when a row is due, which table and row a moment
 * belongs to, and when that table began. BilanSlotOf moves the time back by the start settings, so
 * that ordinary calendar fields give the table name and row; its shifted time is then the input of
 * BilanTableStartOf. BilanPeriodDue compares the last row's time with the present, and
 * BilanLastTimeAfterSettings supplies a suitable last time when the settings change. No state is
 * kept here: results follow from the arguments and, for captions, the current language. An unknown
 * period gets a neutral answer such as 0, -1, false or an empty text.
 */
#include "energy/balances/balance_period.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"

namespace {

// The fixed facts of one period. firstRow is the number of the first row in use: 0 for hours, 1
// for days and months. The last three fields are dictionary text ids.
struct TKindRow {
  int rows;
  int firstRow;
  int classId;
  uint32_t label;
  uint32_t closing;
  uint32_t folder;
};

// The period number is the index, so the order must follow the period constants. 366 rows leave
// room for a leap year. The class ids are not in ascending order, which is why BilanKindOfClassId
// searches for them.
constexpr std::array<TKindRow, kBilanPeriodCount> kKinds = {{
    {24, 0, 73, 302780, 299512, 303256},
    {7, 1, 74, 302859, 299633, 303343},
    {31, 1, 75, 302947, 299763, 303440},
    {366, 1, 77, 303026, 299884, 303528},
    {12, 1, 76, 303141, 300041, 303652},
}};

constexpr uint32_t kWeekText = 1261;

bool ValidKind(int kind) { return kind >= 0 && kind < kBilanPeriodCount; }

// Pads with zeros on the left and does not cut: 7 in width 2 gives "07", while 2024 in width 2
// stays "2024".
std::string Digits(int n, int width) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

int FullYear(const TDateRec& d) { return kCalendarFirstYear + d.year; }

// Kernel seconds of a date whose day is kept within its month.
int32_t SecsOf(int year, int month, int day, int hour, int minute, int second) {
  // A month outside 1 to 12 carries into the year: month 0 of 2024 becomes December 2023.
  // BilanLastTimeAfterSettings relies on this when the year starts in January.
  while (month < 1) {
    month += 12;
    --year;
  }
  while (month > 12) {
    month -= 12;
    ++year;
  }
  // Day 31 in April becomes 30. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp requires.
  day = std::clamp(day, 1, std::max(1, DaysInMonth(year, month)));
  return EncodeSecs(year, month, day, hour, minute, second);
}

// The ISO year of a week table: the calendar year, moved across New Year
// when the ISO week belongs to the other year.
int WeekYear(int32_t t) {
  TDateRec d = SecsToDateRec(t);
  int ww = WeekOfYear(t);
  int yyyy = FullYear(d);
  // 30 December 2024 lies in week 1 of 2025, so the year goes up. The next line does the reverse:
  // 1 January 2021 lies in week 53 of 2020. 4 January is always in week 1, hence the day < 4.
  if (ww == 1 && d.day > 28) ++yyyy;
  if (ww >= 52 && d.day < 4) --yyyy;
  return yyyy;
}

}  // namespace

// Brings settings into range: hour 30 becomes 23 and day 0 becomes 1. The day stops at 28 so that
// it exists in every month, February included.
void TBilanStart::Clamp() {
  hour = std::min<uint8_t>(hour, 23);
  dayOfWeek = std::clamp<uint8_t>(dayOfWeek, 1, 7);
  day = std::clamp<uint8_t>(day, 1, 28);
  month = std::clamp<uint8_t>(month, 1, 12);
}

int BilanRowCount(int kind) { return ValidKind(kind) ? kKinds[kind].rows : 0; }
int BilanFirstRow(int kind) { return ValidKind(kind) ? kKinds[kind].firstRow : 0; }
// The cells are 8 bytes each, so a day table's 24 rows take 192 bytes for each column.
int32_t BilanDataSize(int kind) { return BilanRowCount(kind) * kBilanColumns * 8; }
int BilanTableClassId(int kind) { return ValidKind(kind) ? kKinds[kind].classId : 0; }

// Returns -1 when the id is not that of a balance table.
int BilanKindOfClassId(int classId) {
  for (int k = 0; k < kBilanPeriodCount; ++k)
    if (kKinds[k].classId == classId) return k;
  return -1;
}

uint32_t BilanLabelTextId(int kind) { return ValidKind(kind) ? kKinds[kind].label : 0; }
uint32_t BilanClosingTextId(int kind) { return ValidKind(kind) ? kKinds[kind].closing : 0; }
uint32_t BilanFolderTextId(int kind) { return ValidKind(kind) ? kKinds[kind].folder : 0; }

// Tells whether a new row is due, given the time of the last one. Apart from the hourly rows of a
// day, nothing is due before the start hour.
bool BilanPeriodDue(int kind, int32_t lastTime, int32_t now, const TBilanStart& start) {
  TDateRec lt = SecsToDateRec(lastTime);
  TDateRec n = SecsToDateRec(now);
  bool fromHour = start.hour <= n.hour;
  // The day, week and month are compared with their year: a last time of
  // the same day number in another month (or the same week or month of
  // another year, after a long stop or a settings change) is another day.
  bool otherDay = TruncToDay(lastTime) != TruncToDay(now);
  switch (kind) {
    case kBilanDay:
      // The second test is needed at midnight, where the hour falls from 23 to 0.
      return lt.hour < n.hour || otherDay;
    case kBilanWeek:
      // A later weekday or another week number makes a row due. The seven-day test catches the
      // same weekday in the same week number of another year.
      return (DayOfWeek(lastTime) < DayOfWeek(now) || WeekOfYear(lastTime) != WeekOfYear(now) ||
              (otherDay && std::abs(now - lastTime) >= 7 * kSecsPerDay)) &&
             fromHour;
    case kBilanMonth:
      return (lt.day < n.day || lt.month != n.month || lt.year != n.year) && fromHour;
    case kBilanYearDay:
      return (DayOfYear(lt) < DayOfYear(n) || lt.year != n.year) && fromHour;
    case kBilanYearMonth:
      // With start day 15, the row for a new month waits until the 15th.
      return (lt.month < n.month || lt.year != n.year) && fromHour && start.day <= n.day;
    default:
      return false;
  }
}

// Moves a moment back so that the period's start falls on the calendar's own start. With a day
// starting at 6, 05:30 on 2 May becomes 23:30 on 1 May and so lands in row 23 of the earlier
// table.
int32_t BilanShiftedTime(int kind, int32_t now, const TBilanStart& start) {
  TDateRec n = SecsToDateRec(now);
  switch (kind) {
    case kBilanDay:
      return now - start.hour * 3600;
    case kBilanWeek:
      return now - (start.dayOfWeek - 1) * kSecsPerDay;
    case kBilanMonth:
      return now - (start.day - 1) * kSecsPerDay;
    case kBilanYearDay: {
      int y = FullYear(n);
      // Before the start date, the moment still belongs to the year that began in the calendar
      // year before.
      if (n.month < start.month || (n.month == start.month && n.day < start.day)) --y;
      return now - (DayOfYearYMD(y, start.month, start.day) - 1) * kSecsPerDay;
    }
    case kBilanYearMonth: {
      int y = FullYear(n);
      // With an April start, May becomes month 2. February comes before the start, so it becomes
      // month 11 of the year before.
      int m = n.month - start.month + 1;
      if (n.month < start.month) {
        m = n.month - start.month + 13;
        --y;
      }
      // SecsOf keeps the day within the new month: with a February start, 31 March turns into the
      // last day of February.
      return SecsOf(y, m, n.day, n.hour, n.minute, n.second);
    }
    default:
      return now;
  }
}

// Expects the shifted time, so that all moments of one table give one name: 2 May 2024 gives
// "D20240502~txt" for the day table.
std::string BilanTableName(int kind, int32_t shifted) {
  TDateRec d = SecsToDateRec(shifted);
  switch (kind) {
    case kBilanDay:
      return "D" + Digits(FullYear(d), 4) + Digits(d.month, 2) + Digits(d.day, 2) + "~txt";
    case kBilanWeek:
      return "W" + Digits(WeekYear(shifted), 4) + Digits(WeekOfYear(shifted), 2) + "~txt";
    case kBilanMonth:
      return "M" + Digits(FullYear(d), 4) + Digits(d.month, 2) + "~txt";
    case kBilanYearDay:
      return "YD" + Digits(FullYear(d), 4) + "~txt";
    case kBilanYearMonth:
      return "YM" + Digits(FullYear(d), 4) + "~txt";
    default:
      return {};
  }
}

// Row numbers agree with firstRow in kKinds: hours start at 0, the others at 1.
int BilanRowIndex(int kind, int32_t shifted) {
  TDateRec d = SecsToDateRec(shifted);
  switch (kind) {
    case kBilanDay:
      return d.hour;
    case kBilanWeek:
      return DayOfWeek(shifted);
    case kBilanMonth:
      return d.day;
    case kBilanYearDay:
      return DayOfYear(d);
    case kBilanYearMonth:
      return d.month;
    default:
      return -1;
  }
}

TBilanSlot BilanSlotOf(int kind, int32_t now, const TBilanStart& start) {
  TBilanSlot slot;
  slot.shifted = BilanShiftedTime(kind, now, start);
  slot.name = BilanTableName(kind, slot.shifted);
  slot.row = BilanRowIndex(kind, slot.shifted);
  // The year by days counts from its real start date, because a leap day spoils the simple shift.
  // With a start on 1 July 2023, shifting 30 June 2024 back 181 days gives 1 January 2024, row 1
  // of the next table; counted from the start it is row 366 of the 2023 table.
  if (kind == kBilanYearDay) {
    TDateRec n = SecsToDateRec(now);
    int y = FullYear(n);
    if (n.month < start.month || (n.month == start.month && n.day < start.day)) --y;
    int32_t yearStart = SecsOf(y, start.month, start.day, 0, 0, 0);
    slot.name = "YD" + Digits(y, 4) + "~txt";
    slot.row = (TruncToDay(now) - yearStart) / kSecsPerDay + 1;
    slot.shifted = yearStart;  // the table start takes the year from here
  }
  return slot;
}

// Takes the shifted time from BilanSlotOf and returns the table's real start, with a flag telling
// whether the present lies in the first hour, day or month of the period.
TBilanTableStart BilanTableStartOf(int kind, int32_t now, int32_t shifted,
                                   const TBilanStart& start) {
  TDateRec d = SecsToDateRec(shifted);
  TDateRec n = SecsToDateRec(now);
  int y = FullYear(d);
  switch (kind) {
    case kBilanDay:
      return {SecsOf(y, d.month, d.day, start.hour, 0, 0), n.hour == start.hour};
    case kBilanWeek: {
      // Days since the last start day, kept from 0 to 6. With start day 5 and today 2, the
      // difference -3 becomes 4 days back.
      int back = ((DayOfWeek(now) - start.dayOfWeek) % 7 + 7) % 7;
      TDateRec w = SecsToDateRec(now - back * kSecsPerDay);
      return {SecsOf(FullYear(w), w.month, w.day, start.hour, 0, 0), n.day == w.day};
    }
    case kBilanMonth:
      // On 9 May with start day 10 the shifted time is in April, so the start is 10 April.
      return {SecsOf(y, d.month, start.day, start.hour, 0, 0), n.day == start.day};
    case kBilanYearDay:
      return {SecsOf(y, start.month, start.day, start.hour, 0, 0),
              n.month == start.month && n.day == start.day};
    case kBilanYearMonth:
      return {SecsOf(y, start.month, start.day, start.hour, 0, 0), n.month == start.month};
    default:
      return {};
  }
}

std::string BilanTableNameForNow(int kind, int32_t now) {
  // The week is named with its ISO year, as the tables are: with the
  // calendar year, a change made in the last days of December would miss
  // the current table and delete week 1 of the year before instead.
  return BilanTableName(kind, now);
}

// Gives a last time just before the new start, so that BilanPeriodDue finds the next row due from
// that start on.
int32_t BilanLastTimeAfterSettings(int kind, int32_t lastTime, int32_t now,
                                   const TBilanStart& start) {
  switch (kind) {
    case kBilanDay:
      // With start hour 6, a last time of 14:20 becomes 05:20 on the same day. With hour 0 there
      // is no earlier hour in the day, so the next line goes back a whole day.
      if (start.hour > 0) return TruncToDay(lastTime) + (start.hour - 1) * 3600 + lastTime % 3600;
      return lastTime - kSecsPerDay;
    case kBilanWeek:
      // Lands on the weekday before the start day. With start day 5 and today 2 that is two days
      // ahead, so no row is due until day 5.
      return now + ((start.dayOfWeek - 1) - DayOfWeek(now)) * kSecsPerDay;
    case kBilanMonth:
      // The day before the start day, in the last time's month: the last
      // day of the month before when the month starts on the first.
      return MonthStart(lastTime) + (start.day - 2) * kSecsPerDay + TimeOfDay(lastTime);
    case kBilanYearDay: {
      TDateRec n = SecsToDateRec(now);
      return SecsOf(FullYear(n), start.month, start.day, 0, 0, 0) - kSecsPerDay;
    }
    case kBilanYearMonth: {
      // The month before the start month, in December of the year before
      // when the year starts in January.
      TDateRec lt = SecsToDateRec(lastTime);
      return SecsOf(FullYear(lt), start.month - 1, lt.day, lt.hour, lt.minute, lt.second);
    }
    default:
      return lastTime;
  }
}

std::string BilanPeriodText(int kind, int32_t start) {
  TDateRec d = SecsToDateRec(start);
  switch (kind) {
    case kBilanDay:
      return FormatSecs(start, 4);
    case kBilanWeek:
      return Lang(kWeekText) + " " + std::to_string(WeekOfYear(start));
    case kBilanMonth:
      return std::string(MonthName(d.month)) + " " + Digits(FullYear(d), 4);
    case kBilanYearDay:
    case kBilanYearMonth:
      return Digits(FullYear(d), 4);
    default:
      return {};
  }
}

std::string BilanPeriodCaption(int kind, int32_t start) {
  std::string text = BilanPeriodText(kind, start);
  // Without a period text there is no caption at all, rather than a label followed by nothing.
  if (text.empty()) return text;
  std::string caption = Lang(BilanLabelTextId(kind)) + " : " + text;
  if (caption.size() > 255) caption.resize(255);
  return caption;
}
