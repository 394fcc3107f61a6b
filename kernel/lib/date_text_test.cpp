/*
 * Checks the date texts against fixed strings and by writing and reading back, then the names, the
 * zone list and the OLE dates. Most tests walk a table of cases and print the failing text or
 * format. The fixture sets the language around each test, while tests that touch the shared kernel
 * clock restore it themselves at their end. The expected values fix the edges of the calendar, the
 * clamping of loose texts and the cases that read as no time.
 */
#include "kernel/lib/date_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/name_cases_test_support.h"

namespace {

using name_cases::ExpectNames;
using name_cases::ExpectValues;

// Names come from the dictionary: every test runs in English and leaves
// French current, as the station starts.
class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguage(kLangEnglish); }
  void TearDown() override { SetLanguage(kLangFrench); }
};

// 2006-05-21 05:33:29, a Sunday.
const int32_t kSunday = EncodeSecs(2006, 5, 21, 5, 33, 29);

TEST_F(DateTextTest, EveryFormatWritten) {
  // The texts below are all derived from this number, so a wrong constant stops the test at once.
  // 201504809 is 55973 whole hours plus 33 minutes 29 seconds, or 2332 days plus 05:33:29.
  ASSERT_EQ(kSunday, 201504809);
  struct Case {
    int format;
    const char* text;
  };
  // The last two cases lie just outside the format range on either side and must give an empty
  // text.
  const Case cases[] = {
      {0, "21/05/2006 05:33:29"},
      {1, "21/05/06 05:33"},
      {2, "21/05/2006 05:33:29"},
      {3, "21/05/06"},
      {4, "21/05/2006"},
      {5, "05:33"},
      {6, "05:33:29"},
      {7, "060521053329"},
      {8, "20060521053329"},
      {9, "Sun, 21 May 2006 05:33:29"},
      {10, "Sun, 21 May 2006 05:33:29 GMT"},
      {11, "May 21 05:33"},
      {12, "2332.05:33'29\""},
      {13, "201 504 809\""},
      {14, "210506053329"},
      {15, "055973"},
      {16, "055973:33'"},
      {17, "055973:33'29\""},
      {18, "2006-21-05 05:33:29"},
      {19, "2006-05-21 05:33:29"},
      {20, "2006-05-21T05:33:29Z"},
      {21, ""},
      {-1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSecs(kSunday, c.format), c.text) << "format " << c.format;
  }
}

// Each format written and read back gives the time, less what the format
// does not show.
TEST_F(DateTextTest, EveryFormatReadBack) {
  // The days are all above 12, so swapping day and month cannot go unnoticed. The second time has
  // one-digit parts that need padding, and the third is the last second of the calendar.
  for (int32_t t : {kSunday, EncodeSecs(2023, 10, 29, 1, 2, 3), EncodeSecs(2059, 12, 31, 23, 59, 59)}) {
    const TDateRec r = SecsToDateRec(t);
    // A text without a date reads as 2000-01-01, so its kernel seconds are just the time of day.
    const int32_t hm = r.hour * 3600 + r.minute * 60;
    const int32_t exact = t;
    const int32_t noSeconds = t - r.second;
    const int32_t dayOnly = DayStart(t);
    const int32_t noYear = EncodeSecs(2000, r.month, r.day, r.hour, r.minute, 0);
    // Indexed by format number. The loop below runs to kDateFormatLast, so raising that constant
    // needs another entry here, or the loop reads past the array.
    const int32_t expected[21] = {
        exact,          // 0
        noSeconds,      // 1
        exact,          // 2
        dayOnly,        // 3
        dayOnly,        // 4
        hm,             // 5: 2000-01-01 with the time
        hm + r.second,  // 6
        exact,          // 7
        exact,          // 8
        exact,          // 9
        exact,          // 10
        noYear,         // 11
        exact,          // 12
        exact,          // 13
        exact,          // 14
        t / 3600 * 3600,       // 15
        t / 60 * 60,           // 16
        exact,                 // 17
        exact,                 // 18
        exact,                 // 19
        exact,                 // 20
    };
    for (int f = 0; f <= kDateFormatLast; ++f) {
      const std::string text = FormatSecs(t, f);
      EXPECT_EQ(ParseSecs(text, f), expected[f]) << "format " << f << " \"" << text << "\"";
    }
  }
}

TEST_F(DateTextTest, QuantitiesAndNoTime) {
  EXPECT_EQ(FormatSecs(0, 2), "01/01/2000 00:00:00");
  EXPECT_EQ(FormatSecsOrEmpty(0, 2), "");
  EXPECT_EQ(FormatSecsOrEmpty(60, 6), "00:01:00");
  // A negative time is written as the start of the calendar.
  EXPECT_EQ(FormatSecs(-100, 2), "01/01/2000 00:00:00");
  // 100000 is 86400 + 3 * 3600 + 46 * 60 + 40.
  EXPECT_EQ(FormatSecs(100000, 12), "0001.03:46'40\"");
  EXPECT_EQ(FormatSecs(1234567, 13), "1 234 567\"");
  EXPECT_EQ(FormatSecs(999, 13), "999\"");
  EXPECT_EQ(FormatSecs(90061, 17), "000025:01'01\"");
  // More than 9999 days keeps every digit of the count.
  EXPECT_EQ(FormatSecs(900000000, 12), "10416.16:00'00\"");
  EXPECT_EQ(ParseSecs("10416.16:00'00\"", 12), 900000000);
  EXPECT_EQ(FormatSecs(INT32_MAX, 15), "596523");
  // The hours times 3600 exceed int32, so the result stops at its maximum instead of wrapping.
  EXPECT_EQ(ParseSecs("99999999", 15), INT32_MAX);
  // A negative duration is held at 0.
  EXPECT_EQ(ParseSecs("-5:00'", 16), 0);
}

TEST_F(DateTextTest, ReadingLooseAndClampedTexts) {
  struct Case {
    const char* text;
    int format;
    int32_t secs;
  };
  // Covers texts that are short, badly spaced, out of range or in another letter case. In
  // "31/02/2023 25:61" each field is clamped on its own: the day to 28, the hour to 23 and the
  // minute to 59.
  const Case cases[] = {
      {"2023-10-29T01:02:03Z", 20, EncodeSecs(2023, 10, 29, 1, 2, 3)},
      {"2023-10-29 01:02:03", 19, EncodeSecs(2023, 10, 29, 1, 2, 3)},
      {"2023-29-10 01:02:03", 18, EncodeSecs(2023, 10, 29, 1, 2, 3)},
      {"31/02/2023 25:61", 1, EncodeSecs(2023, 2, 28, 23, 59, 0)},
      {"12/05", 4, EncodeSecs(2000, 5, 12, 0, 0, 0)},
      {"15/05/07", 3, EncodeSecs(2007, 5, 15, 0, 0, 0)},
      {"05:33", 5, 5 * 3600 + 33 * 60},
      {"7:5", 6, 7 * 3600 + 5 * 60},
      // A blank ends a number; the ":" after it is then a read of its own
      // that yields nothing, so the 5 lands in the seconds.
      {" 7 : 5 ", 6, 7 * 3600 + 5},
      {"", 2, 0},
      {"", 17, 0},
      {"nonsense", 2, 0},
      {"21/05/2006 05:33:29", 99, kSunday},  // unknown format reads as 0
      {"sun, 21 may 2006 05:33:29 gmt", 10, kSunday},
      {"Sun, 21 May 2006 05:33:29", 9, kSunday},
      {"Sun, 21 Xyz 2006 05:33:29", 10, EncodeSecs(2006, 1, 21, 5, 33, 29)},
      {"2023", 8, EncodeSecs(2023, 1, 1, 0, 0, 0)},
      {"May 21 05:33", 11, EncodeSecs(2000, 5, 21, 5, 33, 0)},
      {"1 234 567\"", 13, 1234567},
      {"000025:01'01\"", 17, 90061},
      {"25", 17, 90000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSecs(c.text, c.format), c.secs) << "\"" << c.text << "\" format " << c.format;
  }
  // The record is compared as well as the seconds, because kernel seconds cannot show a wrong
  // millisecond field.
  const TDateRec r = ParseDateRec("15/05/07", 3);
  EXPECT_EQ(r, MakeDateRec(2007, 5, 15, 0, 0, 0, 0));
}

// A year the calendar cannot hold reads as no time, never as 2000.
TEST_F(DateTextTest, YearsOutsideTheCalendarReadAsNoTime) {
  struct Case {
    const char* text;
    int format;
  };
  // The cases pass through the column, free-form and mail readers, with two-digit and four-digit
  // years, and include 2060, the first year past the end.
  const Case cases[] = {
      {"2075-01-01 10:00:00", 19},
      {"1999-12-31T23:59:59Z", 20},
      {"15/05/75", 3},
      {"15/05/1999 10:00:00", 2},
      {"750521053329", 7},
      {"Fri, 21 May 1999 05:33:29 GMT", 10},
      {"2060-01-01 00:00:00", 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDateRec(c.text, c.format), ClearDateRec()) << c.text;
    EXPECT_EQ(ParseSecs(c.text, c.format), 0) << c.text;
  }
  // The last second inside the calendar: 21915 days of 86400 seconds, less one.
  EXPECT_EQ(ParseSecs("2059-12-31 23:59:59", 19), 1893455999);
  EXPECT_EQ(ParseSecs("15/05/59", 3), EncodeSecs(2059, 5, 15, 0, 0, 0));
}

TEST_F(DateTextTest, Names) {
  ExpectNames(DateFormatName, {{0, "Auto.."},
                               {2, "DD/MM/YYYY HH:MM:SS"},
                               {10, "Thu, 21 May 2006 05:33:29 GMT"},
                               {12, "DDDD.HH:MM'SS\""},
                               {17, "HHHHHH:MM'SS\""},
                               {18, ""},
                               {-1, ""}});
  SetLanguage(kLangGerman);
  EXPECT_EQ(DateFormatName(1), "TT/MM/JJ UU:MM");
  // Catalan has no format names of its own and must show the French ones, which the next check
  // reads directly.
  SetLanguage(kLangCatalan);
  EXPECT_EQ(DateFormatName(1), "JJ/MM/AA HH:MM");
  SetLanguage(kLangFrench);
  EXPECT_EQ(DateFormatName(1), "JJ/MM/AA HH:MM");
  // The short names are the same in every language.
  ExpectNames(WeekdayShortName, {{1, "Mon"}, {7, "Sun"}, {0, ""}, {8, ""}});
  ExpectNames(MonthShortName, {{1, "Jan"}, {12, "Dec"}, {13, ""}});
  // Each pair is the expected month, then the text. The last three match no English short name and
  // fall back to 1.
  ExpectValues(MonthFromName, {{5, "may"}, {12, "DEC"}, {1, "Mai"}, {1, "Decem"}, {1, ""}});
}

TEST_F(DateTextTest, SmallTexts) {
  // 123 keeps its last two digits, and -5 keeps its sign as one of the two characters.
  ExpectNames(TwoDigits, {{5, "05"}, {0, "00"}, {10, "10"}, {99, "99"}, {123, "23"}, {-5, "-5"}});
  struct Case {
    int32_t secs;
    const char* text;
  };
  // -60 must keep its sign although the hours are 0, 359999 drops its 59 seconds, and INT32_MIN
  // checks that negating does not overflow.
  const Case cases[] = {
      {5400, "1:30"},   {-60, "-0:01"},       {-3600, "-1:00"},
      {0, "0:00"},      {359999, "99:59"},    {INT32_MIN, "-596523:14"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecsToHoursText(c.secs), c.text) << c.secs;
  }
}

TEST_F(DateTextTest, ZoneChoiceList) {
  KernelClock().SetZoneHours(1);
  EXPECT_EQ(ZoneChoiceList(),
            "-13=-13H|-12=-12H|-11=-11H|-10=-10H|-9=-09H|-8=-08H|-7=-07H|-6=-06H|-5=-05H|-4=-04H|"
            "-3=-03H|-2=-02H|-1=-01H|0=+00H|#1=+01H|2=+02H|3=+03H|4=+04H|5=+05H|6=+06H|7=+07H|"
            "8=+08H|9=+09H|10=+10H|11=+11H|12=+12H");
  // The list was already built for zone 1, so this also proves that a zone change rebuilds the
  // kept text.
  KernelClock().SetZoneHours(-13);
  EXPECT_EQ(ZoneChoiceList().substr(0, 10), "#-13=-13H|");
  // The kernel clock is shared by the tests, so the zone goes back to 0.
  KernelClock().SetZoneHours(0);
}

// ---------------------------------------------------------------------------
// OLE Automation dates

TEST_F(DateTextTest, OleDatesBothWays) {
  // The cleared record is 2000-01-01, a real OLE day, and not 0.0.
  EXPECT_DOUBLE_EQ(DateRecToDateTime(ClearDateRec()), 36526.0);
  const TDateRec rec = MakeDateRec(2023, 5, 15, 12, 30, 45, 250);
  const double dt = DateRecToDateTime(rec);
  // The tolerance of 1e-9 day is about 0.09 ms, tight enough to notice one wrong millisecond.
  EXPECT_NEAR(dt, 45061.52135416667 + 0.25 / 86400, 1e-9);
  EXPECT_EQ(DateTimeToDateRec(dt), rec);
  EXPECT_EQ(DateTimeToSecs(dt), EncodeSecs(2023, 5, 15, 12, 30, 45));
  // Each step is 90 days plus 29 minutes 37 seconds, so the walk across the calendar varies the
  // time of day along with the date. The bound is the first second of 2060.
  for (int32_t t = 0; t < 1893456000; t += 7777777) {
    TDateRec r = SecsToDateRec(t);
    // Gives the records varying milliseconds, which must survive the trip through the fraction of
    // a double.
    r.ms = static_cast<uint16_t>(t % 1000);
    EXPECT_EQ(DateTimeToDateRec(DateRecToDateTime(r)), r) << t;
  }
  // 31 April passes the simple range of each field and fails only against the length of its month.
  TDateRec bad = rec;
  bad.day = 31;
  bad.month = 4;
  EXPECT_EQ(DateRecToDateTime(bad), 0.0);
}

TEST_F(DateTextTest, OleDatesOutsideTheCalendarAreNoTime) {
  // 36525.5 lies half a day before the calendar and 58441.0 is the first day after it. 1e300, NaN
  // and infinity have no int64 value, so they must be refused before the conversion to whole days.
  for (double dt : {0.0, 36525.5, 58441.0, 1e300, -5.0, std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(DateTimeToDateRec(dt), ClearDateRec()) << dt;
    EXPECT_EQ(DateTimeToSecs(dt), 0) << dt;
    EXPECT_EQ(FormatDateTimeMs(dt), "") << dt;
  }
  // 0.99999 of a day is 86399136 ms, which is 23:59:59.136.
  EXPECT_EQ(DateTimeToDateRec(58440.99999), MakeDateRec(2059, 12, 31, 23, 59, 59, 136));
}

TEST_F(DateTextTest, OleDateTexts) {
  const double dt = DateRecToDateTime(MakeDateRec(2023, 5, 15, 12, 30, 45, 250));
  EXPECT_EQ(FormatDateTimeMs(dt), "15/05/2023 12:30:45.250");
  EXPECT_EQ(FormatDateTimeMsCompact(dt), "20230515123045.250");
  EXPECT_EQ(FormatDateTimeMs(DateRecToDateTime(ClearDateRec())), "01/01/2000 00:00:00.000");

  const double noon30 = DateRecToDateTime(MakeDateRec(2023, 5, 15, 12, 30, 0, 0));
  struct Case {
    const char* text;
    double dt;
  };
  // The refused texts have a wrong separator, a year before 2000, one digit too few, 30 February,
  // hour 24 and second 60. None of them is clamped, unlike in ParseDateRec.
  const Case cases[] = {
      {"20230515123000", noon30},
      {"20230515123000.250", noon30 + 0.25 / 86400},
      {"20230515123000.", noon30},
      {"20230515123045.250", dt},
      {"20230515123000X250", 0.0},
      {"19990515123000", 0.0},
      {"2023051512300", 0.0},
      {"20230230123000", 0.0},
      {"20230515243000", 0.0},
      {"20230515123060", 0.0},
      {"", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ParseCompactDateTime(c.text), c.dt, 1e-9) << c.text;
  }
  // 2099 is a valid OLE date, but not a station time.
  const double late = ParseCompactDateTime("20990515123000");
  EXPECT_GT(late, 0.0);
  // The calendar of the station ends before 2099, so the seconds are those of no time.
  EXPECT_EQ(DateTimeToSecs(late), 0);
}

TEST_F(DateTextTest, LocalDateTimeNowUsesTheStationClock) {
  // The source holds 12:30:45 and is advanced by 250 ms. One hour for the zone and one for summer
  // time give the expected 14:30:45.250.
  TManualClockSource source(EncodeSecs(2023, 5, 15, 12, 30, 45));
  source.Advance(250);
  KernelClock().SetSource(&source);
  KernelClock().SetZoneHours(1);
  KernelClock().SetSummerTime(true);
  ClockTick();
  EXPECT_EQ(FormatDateTimeMs(LocalDateTimeNow()), "15/05/2023 14:30:45.250");
  // The source is local to this test, so the clock must let go of its pointer before the test
  // returns. The check above is an EXPECT, so this cleanup runs even when it fails.
  KernelClock().SetSource(nullptr);
  KernelClock().SetZoneHours(0);
  KernelClock().SetSummerTime(false);
  ClockTick();
}

}  // namespace
