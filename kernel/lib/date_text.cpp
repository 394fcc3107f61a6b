/*
 * Turns date records, kernel seconds and OLE day numbers into text and back. One format number
 * drives both directions: FormatDateRec builds the common pieces and joins them as the number
 * asks, while ParseDateRec hands the text to a column reader, a duration reader or a free-form
 * reader. These readers gather fields or a count of seconds and finish in MakeFromFields or
 * DurationToDateRec, which bound the values before a record is made. The OLE functions,
 * ParseCompactDateTime among them, use civil day arithmetic and refuse invalid dates where the
 * other readers clamp them. Format names follow the current language, and the zone list is kept
 * per thread.
 */
#include "kernel/lib/date_text.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "kernel/lib/char_codes.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr size_t kMaxDateText = 63;
constexpr char kQuote = '"';

using char_codes::IsDigit;

// Characters pos..pos+width-1 (positions from 1); shorter near the end.
std::string_view Mid(std::string_view s, size_t pos, size_t width) {
  // Position 0 would wrap in pos - 1, and a position past the end could make substr throw; both
  // give an empty view instead, which the field readers take as 0.
  if (pos < 1 || pos > s.size()) return {};
  return s.substr(pos - 1, width);
}

// One number of a free-form date text: blanks skipped, then digits up to a
// terminator, which is consumed. A non-digit met first is consumed and gives
// nothing.
class TNumberReader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit TNumberReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  // On false, value is left as it was, so callers set it first or test the result. "12/05" gives
  // 12, then 5, then false at each further call.
  bool Next(int64_t& value) {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (pos_ >= text_.size()) return false;
    // The character is consumed even though it yields nothing; otherwise the next call would stop
    // at the same place again.
    if (!IsDigit(text_[pos_])) {
      ++pos_;
      return false;
    }
    int64_t v = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      // Capping at each digit keeps v * 10 far inside int64 however long the run of digits is,
      // while the rest of the run is still consumed.
      v = std::min<int64_t>(v * 10 + (text_[pos_] - '0'), INT32_MAX);
      ++pos_;
    }
    // Exactly one terminator goes with its number. A second separator in a row therefore costs the
    // caller a read that returns false.
    if (pos_ < text_.size()) ++pos_;
    value = v;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The order is shared by the f arrays and by the pos and width columns of TFixedLayout; changing
// it means reordering that table too.
enum TField { kYear, kMonth, kDay, kHour, kMinute, kSecond, kFieldCount };

// Narrows the fields to int by clamping, not wrapping, so a huge number cannot turn into a
// plausible small one. MakeDateRec then brings them into calendar range.
TDateRec MakeFromFields(const int64_t (&f)[kFieldCount]) {
  auto i = [&](TField k) { return static_cast<int>(std::clamp<int64_t>(f[k], INT_MIN, INT_MAX)); };
  return MakeDateRec(i(kYear), i(kMonth), i(kDay), i(kHour), i(kMinute), i(kSecond), 0);
}

// A duration travels as the record that lies that many seconds after the start of 2000. Negative
// totals become 0 and larger ones INT32_MAX.
TDateRec DurationToDateRec(int64_t secs) {
  return SecsToDateRec(static_cast<int32_t>(std::clamp<int64_t>(secs, 0, INT32_MAX)));
}

// Columns of a format whose fields sit at fixed places, counted from 1 as Mid expects.
struct TFixedLayout {
  int format;
  uint8_t pos[kFieldCount];    // year, month, day, hour, minute, second
  uint8_t width[kFieldCount];
};

// Format 18 puts the day before the month, hence month at 9 and day at 6: "2023-29-10" reads as 29
// October. Formats 19 and 20 differ only in separators, which are not read, so their columns are
// equal.
constexpr TFixedLayout kFixedLayouts[] = {
    {7, {1, 3, 5, 7, 9, 11}, {2, 2, 2, 2, 2, 2}},
    {8, {1, 5, 7, 9, 11, 13}, {4, 2, 2, 2, 2, 2}},
    {14, {5, 3, 1, 7, 9, 11}, {2, 2, 2, 2, 2, 2}},
    {18, {1, 9, 6, 12, 15, 18}, {4, 2, 2, 2, 2, 2}},
    {19, {1, 6, 9, 12, 15, 18}, {4, 2, 2, 2, 2, 2}},
    {20, {1, 6, 9, 12, 15, 18}, {4, 2, 2, 2, 2, 2}},
};

// A null result is how ParseDateRec learns that the format needs one of the other readers.
const TFixedLayout* FixedLayout(int format) {
  for (const TFixedLayout& l : kFixedLayouts) {
    if (l.format == format) return &l;
  }
  return nullptr;
}

// A short text is no error: columns past its end read as 0, so "2023" in format 8 becomes
// 2023-01-01 00:00:00 once the fields are clamped.
TDateRec ParseFixed(std::string_view text, const TFixedLayout& l) {
  int64_t f[kFieldCount] = {};
  for (int k = 0; k < kFieldCount; ++k) f[k] = TextToIntLoose(Mid(text, l.pos[k], l.width[k]));
  return MakeFromFields(f);
}

// "Www, DD Mmm YYYY hh:mm:ss[ GMT]": the weekday and the zone are not read.
TDateRec ParseMailDate(std::string_view text) {
  // The text after the first comma is held in a string of its own because s points into it. Once
  // the leading blanks are gone the columns are fixed, which relies on a two-digit day, as
  // FormatDateRec writes it.
  const std::string field = StrField(text, 2, ',');
  std::string_view s = field;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  int64_t f[kFieldCount] = {};
  f[kDay] = TextToIntLoose(Mid(s, 1, 2));
  f[kMonth] = MonthFromName(Mid(s, 4, 3));
  f[kYear] = TextToIntLoose(Mid(s, 8, 4));
  f[kHour] = TextToIntLoose(Mid(s, 13, 2));
  f[kMinute] = TextToIntLoose(Mid(s, 16, 2));
  f[kSecond] = TextToIntLoose(Mid(s, 19, 2));
  return MakeFromFields(f);
}

// "hhhhhh[:mm'[ss"]]": a duration in hours, minutes and seconds.
TDateRec ParseHours(std::string_view text, int format) {
  const size_t colon = text.find(':');
  // Without a colon, substr takes the whole text as hours. The product needs 64 bits: 99999999
  // hours is far beyond int32 and is capped only at the end.
  int64_t secs = int64_t{TextToIntLoose(text.substr(0, colon))} * 3600;
  // Format 15 stops at the hours and format 16 at the minutes, even when the text goes on. In
  // format 17 "000025:01'01" gives 90000 + 60 + 1 = 90061.
  if (format != 15 && colon != std::string_view::npos) {
    const std::string_view rest = text.substr(colon + 1);
    const size_t tick = rest.find('\'');
    secs += int64_t{TextToIntLoose(rest.substr(0, tick))} * 60;
    if (format == 17 && tick != std::string_view::npos) secs += TextToIntLoose(rest.substr(tick + 1));
  }
  return DurationToDateRec(secs);
}

// "dddd.hh:mm'ss"": days, hours, minutes and seconds of a duration.
TDateRec ParseDays(std::string_view text) {
  static constexpr int64_t kUnit[4] = {kSecsPerDay, 3600, 60, 1};
  TNumberReader reader(text);
  int64_t secs = 0;
  // Each read belongs to one unit, so a failed read adds nothing but still moves on to the next
  // unit. "2332.05:33'29" gives 201484800 + 18000 + 1980 + 29 = 201504809.
  for (int64_t unit : kUnit) {
    int64_t v = 0;
    if (reader.Next(v)) secs += v * unit;
  }
  return DurationToDateRec(secs);
}

// "1 234 567"": a count of seconds in groups of three.
TDateRec ParseGroupedSecs(std::string_view text) {
  int64_t secs = 0;
  for (char c : text) {
    if (c == ' ') continue;
    // The closing quote, or whatever else is neither digit nor blank, ends the count.
    if (!IsDigit(c)) break;
    secs = std::min<int64_t>(secs * 10 + (c - '0'), INT32_MAX);
  }
  return DurationToDateRec(secs);
}

// "Mmm DD hh:mm": the text holds no year, which reads as 2000.
TDateRec ParseMonthDay(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int64_t f[kFieldCount] = {};
  f[kMonth] = MonthFromName(Mid(text, 1, 3));
  // The name takes three characters; min keeps substr from throwing on a shorter text. The blank
  // before the day is skipped by the reader.
  TNumberReader reader(text.substr(std::min<size_t>(3, text.size())));
  for (TField k : {kDay, kHour, kMinute}) {
    int64_t v = 0;
    if (reader.Next(v)) f[k] = v;
  }
  return MakeFromFields(f);
}

// Free-form texts: up to six numbers in turn, each filling its field.
TDateRec ParseNumbers(std::string_view text, int format) {
  static constexpr TField kDateOrder[6] = {kDay, kMonth, kYear, kHour, kMinute, kSecond};
  static constexpr TField kTimeOrder[6] = {kHour, kMinute, kSecond, kHour, kMinute, kSecond};
  static constexpr TField kHourMinuteOrder[6] = {kHour, kMinute, kYear, kHour, kMinute, kSecond};
  // The orders apply to formats 0 to 6 and to unknown ones, which read day first.
  const TField* order = format == 5 ? kHourMinuteOrder : format == 6 ? kTimeOrder : kDateOrder;
  int64_t f[kFieldCount] = {};
  TNumberReader reader(text);
  // The field index advances even when a read fails, so a stray separator leaves its field at 0
  // and shifts the later numbers. "12/05" in format 4 fills day and month only, and year 0 reads
  // as 2000.
  for (int k = 0; k < 6; ++k) {
    int64_t v = 0;
    if (reader.Next(v)) f[order[k]] = v;
  }
  return MakeFromFields(f);
}

// Days from 1970-01-01 of a Gregorian date (any year).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps month lengths independent of it.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to get the floor.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before the month: 0, 31, 61 and so
  // on.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years always has 146097 days, and 719468 is the distance from 0000-03-01 to
  // 1970-01-01. For 2000-03-01 this is 5 * 146097 - 719468 = 11017.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, again on years that begin in March. 11017 becomes 730485, which is
// era 5 with remainder 0, hence 1 March 2000.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take the leap days out of the day count, so that dividing by 365 cannot run
  // into the next year at the end of a leap year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// OLE day 0 is 1899-12-30.
constexpr int64_t kOleEpochFromUnix = -25569;
constexpr int64_t kMsPerDay = 86400000;
// 2000-01-01 and 2060-01-01 as OLE days.
constexpr double kOleCalendarStart = 36526.0;
// The end is exclusive.
constexpr double kOleCalendarEnd = 58441.0;

// The month must be 1 to 12, since it indexes the table directly.
int GregorianDaysInMonth(int64_t year, unsigned month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Expects checked fields. 2000-01-01 is Unix day 10957, so 10957 + 25569 = 36526, and noon adds
// 0.5.
double OleFromFields(int64_t year, unsigned month, unsigned day, int64_t msOfDay) {
  const int64_t days = DaysFromCivil(year, month, day) - kOleEpochFromUnix;
  return static_cast<double>(days) + static_cast<double>(msOfDay) / kMsPerDay;
}

bool ValidDateTime(int64_t year, int month, int day, int hour, int minute, int second, int ms) {
  // The month is tested before GregorianDaysInMonth is called, and the short-circuit keeps a bad
  // month out of its table.
  return month >= 1 && month <= 12 && day >= 1 && day <= GregorianDaysInMonth(year, month) &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
         ms >= 0 && ms <= 999;
}

// False (and the cleared record) for 0.0 and dates outside the calendar.
bool OleToDateRec(double dt, TDateRec& rec) {
  rec = ClearDateRec();
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // The bounds also keep the cast to int64 below defined.
  if (!(dt >= kOleCalendarStart && dt < kOleCalendarEnd)) return false;
  int64_t days = static_cast<int64_t>(std::floor(dt));
  // A double of this size resolves to under a microsecond, so rounding to the nearest millisecond
  // recovers the value that was stored, where truncation could lose one.
  int64_t ms = std::llround((dt - static_cast<double>(days)) * kMsPerDay);
  // A fraction just short of 1 can round up to a whole day, which must carry or the hour would be
  // 24.
  if (ms >= kMsPerDay) {
    ++days;
    ms -= kMsPerDay;
  }
  int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days + kOleEpochFromUnix, y, m, d);
  // That carry can move the last day of 2059 into 2060, so the year is checked again, before any
  // field of the cleared record is written.
  if (y < kCalendarFirstYear || y > kCalendarLastYear) return false;
  rec.year = static_cast<uint8_t>(y - 2000);
  rec.month = static_cast<uint8_t>(m);
  rec.day = static_cast<uint8_t>(d);
  rec.hour = static_cast<uint8_t>(ms / 3600000);
  rec.minute = static_cast<uint8_t>(ms / 60000 % 60);
  rec.second = static_cast<uint8_t>(ms / 1000 % 60);
  rec.ms = static_cast<uint16_t>(ms % 1000);
  return true;
}

// The format must end in its seconds, as 2 and 8 do, for the milliseconds to follow them.
std::string FormatOleWithMs(double dt, int format) {
  TDateRec rec;
  if (!OleToDateRec(dt, rec)) return {};
  return FormatDateRec(rec, format) + "." + IntToTextPadded(rec.ms, 3);
}

}  // namespace

// ---------------------------------------------------------------------------
// Formatting

std::string TwoDigits(int n) {
  // Every date text is made of these: two digits written as they are.
  if (n >= 0) return {char('0' + n / 10 % 10), char('0' + n % 10)};
  // Only negative numbers get here: -5 becomes "0-5" and its last two characters "-5".
  const std::string s = "0" + std::to_string(n);
  return s.substr(s.size() - 2);
}

std::string FormatDateRec(const TDateRec& rec, int format) {
  if (format == 0) format = DefaultDateFormat();
  const std::string dd = TwoDigits(rec.day);
  const std::string mo = TwoDigits(rec.month);
  const std::string yy = TwoDigits(rec.year);
  const std::string yyyy = std::to_string(2000 + rec.year);
  const std::string hh = TwoDigits(rec.hour);
  const std::string mi = TwoDigits(rec.minute);
  const std::string ss = TwoDigits(rec.second);
  const std::string hm = hh + ":" + mi;
  const std::string hms = hm + ":" + ss;
  // The quantity formats and the weekday work from kernel seconds, not from the calendar fields.
  const int64_t secs = DateRecToSecs(rec);
  std::string out;
  switch (format) {
    case 1: out = dd + "/" + mo + "/" + yy + " " + hm; break;
    case 2: out = dd + "/" + mo + "/" + yyyy + " " + hms; break;
    case 3: out = dd + "/" + mo + "/" + yy; break;
    case 4: out = dd + "/" + mo + "/" + yyyy; break;
    case 5: out = hm; break;
    case 6: out = hms; break;
    case 7: out = yy + mo + dd + hh + mi + ss; break;
    case 8: out = yyyy + mo + dd + hh + mi + ss; break;
    case 9:
    case 10:
      out = std::string(WeekdayShortName(DayOfWeek(static_cast<int32_t>(secs)))) + ", " + dd + " " +
            std::string(MonthShortName(rec.month)) + " " + yyyy + " " + hms;
      if (format == 10) out += " GMT";
      break;
    case 11: out = std::string(MonthShortName(rec.month)) + " " + dd + " " + hm; break;
    case 12: {
      // Four digits of days, more when the duration needs them: never drop
      // the leading digits of a long count.
      const int64_t days = secs / kSecsPerDay;
      out = (days < 10000 ? IntToTextPadded(static_cast<int32_t>(days), 4) : std::to_string(days)) + "." + hm + "'" + ss + kQuote;
      break;
    }
    case 13: out = IntToTextGrouped(static_cast<int32_t>(secs)) + kQuote; break;
    // Hours are counted over the whole duration, while minutes and seconds can come from the clock
    // fields because second 0 falls at midnight: 90061 gives 25 hours, 01 and 01.
    case 15: out = IntToTextPadded(static_cast<int32_t>(secs / 3600), 6); break;
    case 16: out = IntToTextPadded(static_cast<int32_t>(secs / 3600), 6) + ":" + mi + "'"; break;
    case 17: out = IntToTextPadded(static_cast<int32_t>(secs / 3600), 6) + ":" + mi + "'" + ss + kQuote; break;
    case 14: out = dd + mo + yy + hh + mi + ss; break;
    case 18: out = yyyy + "-" + dd + "-" + mo + " " + hms; break;
    case 19: out = yyyy + "-" + mo + "-" + dd + " " + hms; break;
    case 20: out = yyyy + "-" + mo + "-" + dd + "T" + hms + "Z"; break;
    default: break;
  }
  if (out.size() > kMaxDateText) out.resize(kMaxDateText);
  return out;
}

std::string FormatSecs(int32_t t, int format) { return FormatDateRec(SecsToDateRec(t), format); }

// Second 0 is also the first instant of 2000, which FormatSecs writes out as a date.
std::string FormatSecsOrEmpty(int32_t t, int format) {
  return t == 0 ? std::string() : FormatSecs(t, format);
}

// ---------------------------------------------------------------------------
// Reading

TDateRec ParseDateRec(std::string_view text, int format) {
  if (text.empty()) return ClearDateRec();
  // Column formats are settled first, so the switch below handles only the remaining ones.
  if (const TFixedLayout* layout = FixedLayout(format)) return ParseFixed(text, *layout);
  switch (format) {
    case 9:
    case 10: return ParseMailDate(text);
    case 11: return ParseMonthDay(text);
    case 12: return ParseDays(text);
    case 13: return ParseGroupedSecs(text);
    case 15:
    case 16:
    case 17: return ParseHours(text, format);
    default: return ParseNumbers(text, format);
  }
}

int32_t ParseSecs(std::string_view text, int format) {
  // For the duration formats the record is only a carrier, and converting it back returns the
  // count of seconds.
  return DateRecToSecs(ParseDateRec(text, format));
}

// ---------------------------------------------------------------------------
// Names

std::string_view DateFormatName(int format) {
  if (format < 0 || format > 17) return {};
  // French serves the languages that have no list of their own.
  uint32_t id = kTextDateFormatNamesFr;
  switch (CurrentLanguage()) {
    case kLangEnglish: id = kTextDateFormatNamesEn; break;
    case kLangGerman: id = kTextDateFormatNamesDe; break;
    case kLangItalian: id = kTextDateFormatNamesIt; break;
    case kLangSpanish: id = kTextDateFormatNamesEs; break;
    case kLangPolish: id = kTextDateFormatNamesPl; break;
    default: break;
  }
  // Dictionary fields count from 1, so format 0 is field 1.
  return GetDictTextField(id, format + 1);
}

std::string_view WeekdayShortName(int day) {
  if (day < 1 || day > 7) return {};
  return GetDictTextField(kTextWeekdayShortNames, day);
}

std::string_view MonthShortName(int month) {
  if (month < 1 || month > 12) return {};
  return GetDictTextField(kTextMonthShortNames, month);
}

int MonthFromName(std::string_view text) {
  for (int m = 1; m <= 12; ++m) {
    // The whole name has to match, not just its beginning: "Decem" finds nothing.
    if (StrSameText(text, MonthShortName(m))) return m;
  }
  return 1;
}

std::string SecsToHoursText(int32_t secs) {
  // Widened before negating, because INT32_MIN has no positive int32. The sign is written
  // separately, or -60 would lose it with its zero hours; it gives "-0:01".
  const int64_t a = secs < 0 ? -int64_t{secs} : secs;
  return (secs < 0 ? "-" : "") + std::to_string(a / 3600) + ":" + IntToTextPadded(static_cast<int32_t>(a % 3600 / 60), 2);
}

// ---------------------------------------------------------------------------
// OLE Automation dates

TDateRec DateTimeToDateRec(double dt) {
  TDateRec rec;
  // The result can be ignored, since a refused date leaves the record cleared.
  OleToDateRec(dt, rec);
  return rec;
}

double DateRecToDateTime(const TDateRec& rec) {
  const int64_t year = 2000 + rec.year;
  // Nothing is clamped here: 31 April gives 0.0. A cleared record is a valid date and gives
  // 36526.0.
  if (!ValidDateTime(year, rec.month, rec.day, rec.hour, rec.minute, rec.second, rec.ms)) return 0.0;
  const int64_t ms = ((rec.hour * 60 + rec.minute) * 60 + rec.second) * int64_t{1000} + rec.ms;
  return OleFromFields(year, rec.month, rec.day, ms);
}

int32_t DateTimeToSecs(double dt) { return DateRecToSecs(DateTimeToDateRec(dt)); }

double LocalDateTimeNow() {
  TDateRec rec = SecsToDateRec(LocalNow());
  rec.ms = NowMs();
  return DateRecToDateTime(rec);
}

std::string FormatDateTimeMs(double dt) { return FormatOleWithMs(dt, 2); }

std::string FormatDateTimeMsCompact(double dt) { return FormatOleWithMs(dt, 8); }

double ParseCompactDateTime(std::string_view text) {
  if (!(text.size() == 14 || (text.size() > 14 && text[14] == '.'))) return 0.0;
  const int year = TextToWordClamp(Mid(text, 1, 4));
  // Years after the station calendar are accepted here up to 2099; DateTimeToDateRec later turns
  // them into the cleared record.
  if (year < 2000 || year > 2099) return 0.0;
  const int month = TextToByteClamp(Mid(text, 5, 2));
  const int day = TextToByteClamp(Mid(text, 7, 2));
  const int hour = TextToByteClamp(Mid(text, 9, 2));
  const int minute = TextToByteClamp(Mid(text, 11, 2));
  const int second = TextToByteClamp(Mid(text, 13, 2));
  // Position 15 is the dot. With no digits behind it, or no dot at all, the milliseconds read as
  // 0.
  const int ms = TextToWordClamp(Mid(text, 16, 3));
  if (!ValidDateTime(year, month, day, hour, minute, second, ms)) return 0.0;
  const int64_t msOfDay = ((hour * 60 + minute) * 60 + second) * int64_t{1000} + ms;
  return OleFromFields(year, static_cast<unsigned>(month), static_cast<unsigned>(day), msOfDay);
}

// ---------------------------------------------------------------------------
// Zone list

// Written on every System page: kept for the zone and hour word it was made
// for.
std::string ZoneChoiceList() {
  const std::string_view hour = GetLangText(kTextHour);
  const char letter = hour.empty() ? '\0' : hour.front();
  const int current = KernelClock().ZoneHours();
  thread_local std::string out;
  thread_local int made_zone = 0;
  thread_local char made_letter = '\0';
  // An empty text means that this thread has not built its list yet. The letter stands for the
  // language, since the hour word changes with it.
  if (!out.empty() && made_zone == current && made_letter == letter) return out;
  out.clear();
  for (int z = -13; z <= 12; ++z) {
    if (z != -13) out += '|';
    if (z == current) out += '#';
    out += IntToText(z);
    out += '=';
    if (z >= 0) out += '+';
    // The width includes the minus sign but not the plus written above, so both -9 and 9 show two
    // digits: "-09" and "+09".
    out += IntToTextPadded(z, z < 0 ? 3 : 2);
    if (letter != '\0') out += letter;
  }
  if (out.size() > 255) out.resize(255);
  made_zone = current;
  made_letter = letter;
  return out;
}

std::string PeriodWordsText(int32_t secs) {
  if (secs <= 0) return "---";
  struct Unit {
    int32_t Secs;
    uint32_t One;
    uint32_t Many;
  };
  // "Semaine", "Jour"/"Jours", "Heure"/"Heures", "Minute"/"Minutes",
  // "Seconde"/"Secondes".
  static constexpr Unit kUnits[] = {
      {604800, 341501, 341501}, {86400, 341401, 341451}, {3600, 341301, 341351},
      {60, 341201, 341251},     {1, 341101, 341151},
  };
  // Units run from largest to smallest and the first that divides evenly wins: 120 is 2 minutes,
  // but 90 stays 90 seconds. The last unit must be 1, so that each positive period finds a match.
  for (const Unit& u : kUnits) {
    if (secs % u.Secs != 0) continue;
    const int32_t n = secs / u.Secs;
    return IntToText(n) + " " + std::string(GetLangText(n > 1 ? u.Many : u.One));
  }
  return "---";
}
