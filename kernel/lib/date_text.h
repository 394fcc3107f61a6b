// Date and time texts: one formatter and one reader driven by a date-format
// number, OLE Automation dates, and the time-zone choice list.
//
// Formats (DD day, MM month, YY/YYYY year, hh mm ss time, Www/Mmm English
// short names; 0 stands for DefaultDateFormat, which is 2):
//    1 DD/MM/YY hh:mm              11 Mmm DD hh:mm
//    2 DD/MM/YYYY hh:mm:ss         12 dddd.hh:mm'ss"   (a duration in days)
//    3 DD/MM/YY                    13 1 234 567"       (a count of seconds)
//    4 DD/MM/YYYY                  14 DDMMYYhhmmss
//    5 hh:mm                       15 hhhhhh           (whole hours)
//    6 hh:mm:ss                    16 hhhhhh:mm'
//    7 YYMMDDhhmmss                17 hhhhhh:mm'ss"
//    8 YYYYMMDDhhmmss              18 YYYY-DD-MM hh:mm:ss
//    9 Www, DD Mmm YYYY hh:mm:ss   19 YYYY-MM-DD hh:mm:ss
//   10 Www, DD Mmm YYYY hh:mm:ss GMT  20 YYYY-MM-DDThh:mm:ssZ
// Formats 12, 13 and 15..17 show the kernel seconds of the record as a
// quantity. Milliseconds are never written.
//
// Reading never fails: unreadable fields read as 0 and every field is
// clamped into range. A text whose year lies outside the calendar
// (2000..2059; two-digit years 00..59) names no time the station can keep
// and reads as the cleared record, kernel seconds 0 ("no time"), never as
// another date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/clock.h"

inline constexpr int kDateFormatLast = 20;
// The dictionary texts of these formatters are named in kernel/lib/text_ids.h.

// At most 63 characters; empty for a format above 20.
std::string FormatDateRec(const TDateRec& rec, int format);
std::string FormatSecs(int32_t t, int format);
// As FormatSecs, but 0 (no time) gives an empty text.
std::string FormatSecsOrEmpty(int32_t t, int format);
// An unknown format reads as format 0.
TDateRec ParseDateRec(std::string_view text, int format);
int32_t ParseSecs(std::string_view text, int format);

// Display name of formats 0..17 in the current language; empty past 17.
std::string_view DateFormatName(int format);
// "Mon".."Sun" for 1..7, "Jan".."Dec" for 1..12; empty outside.
std::string_view WeekdayShortName(int day);
std::string_view MonthShortName(int month);
// 1..12 for a short month name in any letter case; 1 when none matches.
int MonthFromName(std::string_view text);
// The last two decimal digits, zero-padded.
std::string TwoDigits(int n);
// Sign, whole hours, ":" and two-digit minutes; seconds dropped.
std::string SecsToHoursText(int32_t secs);

// OLE Automation dates: days since 1899-12-30 00:00, the time of day as the
// fraction. 0.0 and dates outside the calendar give the cleared record.
TDateRec DateTimeToDateRec(double dt);
// 0.0 for a record that is no valid date and time.
double DateRecToDateTime(const TDateRec& rec);
int32_t DateTimeToSecs(double dt);
// Local time now with NowMs as its milliseconds.
double LocalDateTimeNow();
// Format 2 (or 8), "." and three-digit milliseconds; empty for 0.0 and for
// dates outside the calendar.
std::string FormatDateTimeMs(double dt);
std::string FormatDateTimeMsCompact(double dt);
// "YYYYMMDDhhmmss" optionally followed by "." and milliseconds; 0.0 for any
// other text, a year outside 2000..2099 or fields that form no valid date.
double ParseCompactDateTime(std::string_view text);

// Choice list of zones -13..+12 ("-13=-13H|...|#1=+01H|..."), "#" marking
// the current zone; at most 255 characters.
std::string ZoneChoiceList();

// A period of seconds in words of its largest whole unit ("30 Secondes",
// "1 Minute", "2 Heures", "1 Jour", "1 Semaine"); "---" for 0.
std::string PeriodWordsText(int32_t secs);
