/*
 * Checks the kernel clock, its millisecond and second timers and its calendar arithmetic, where
 * time is an int32_t count of seconds from 2000-01-01. The clock tests share one global clock, so
 * the fixture plugs in a manual source and puts the global settings back afterwards. A test
 * changes the source and then ticks; readings such as UTCNow and UptimeSecs move only with that
 * tick. The calendar tests need no clock and call the conversion functions directly, partly
 * against the C++ standard calendar. Most tests walk a table of cases and print the input when one
 * fails.
 */
#include "kernel/lib/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

namespace {

// Kernel times are plain seconds, so expected values are built by adding multiples of these two
// constants.
constexpr int32_t kHour = 3600;
constexpr int32_t kDay = 86400;

// The station clock driven by a manual source; every test starts from a
// fresh reset at 2023-01-01 00:00:00 UTC, zone 0, summer time off.
class ClockTest : public ::testing::Test {
 protected:
  // The order matters: the source must be in place before the reset, and the tick must follow it,
  // because the first tick after ClockInit takes the start of uptime. Without that tick the first
  // Step of a test would be swallowed as the start and uptime would read short.
  void SetUp() override {
    KernelClock().SetSource(&source_);
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
    ClockInit();
    ClockTick();
  }
  void TearDown() override {
    // The clock is global and holds a pointer to a member of this fixture, so it has to let go
    // before the fixture is destroyed. Zone and summer time are put back because ClockInit does
    // not reset them.
    KernelClock().SetSource(nullptr);
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
  }
  // Moves UTC and monotonic time forward together, then ticks so that the clock sees it. Step(0)
  // is valid and just ticks again.
  void Step(int64_t ms) {
    source_.Advance(ms);
    ClockTick();
  }
  // Puts the monotonic clock at a millisecond of the minute.
  void AtMsOfMinute(int64_t ms) {
    // 60000 * 100 is exactly 100 minutes, so the position within the minute is ms itself. This
    // sets an absolute value, so each table case starts from the same minute whatever the case
    // before it did.
    source_.SetMonotonicMs(60000 * 100 + ms);
    ClockTick();
  }

  TManualClockSource source_;
};

// Independent reference for the calendar: the standard library's civil
// calendar.
TDateRec ReferenceDateRec(int32_t t) {
  using namespace std::chrono;
  const sys_seconds s = sys_days{year{2000} / January / 1} + seconds{t};
  // Rounds down to midnight; what is left of s after taking the day away is the time of day.
  const sys_days day = floor<days>(s);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{s - day};
  TDateRec r;
  // Records hold the year as an offset from 2000, so 2068 is stored as 68 and fits a byte.
  r.year = static_cast<uint8_t>(int(ymd.year()) - 2000);
  r.month = static_cast<uint8_t>(unsigned(ymd.month()));
  r.day = static_cast<uint8_t>(unsigned(ymd.day()));
  r.hour = static_cast<uint8_t>(hms.hours().count());
  r.minute = static_cast<uint8_t>(hms.minutes().count());
  r.second = static_cast<uint8_t>(hms.seconds().count());
  return r;
}

// Kernel seconds are Unix seconds less 946684800. Outside 0..INT32_MAX the seconds read 0, which
// stands for no time. The milliseconds are still kept one millisecond before 2000 (999), but read
// 0 when the source reports its time as invalid.
TEST_F(ClockTest, TickTurnsHostTimeIntoKernelSeconds) {
  struct Case {
    int64_t unixMs;
    bool valid;
    int32_t now;
    uint16_t ms;
  };
  const Case cases[] = {
      {946684800000, true, 0, 0},                        // 2000-01-01 00:00:00.000
      {1684153845250, true, 737469045, 250},            // 2023-05-15 12:30:45.250
      {946684799999, true, 0, 999},                     // before 2000: no time
      {(946684800LL + INT32_MAX) * 1000, true, INT32_MAX, 0},
      {(946684800LL + INT32_MAX + 1) * 1000, true, 0, 0},  // past 2068: no time
      {1684153845250, false, 0, 0},                     // host clock unreadable
  };
  for (const Case& c : cases) {
    source_.SetUTCMs(c.unixMs);
    // Set in each case because the source is shared by the whole loop and would otherwise keep the
    // flag of the case before.
    source_.SetUTCValid(c.valid);
    ClockTick();
    EXPECT_EQ(UTCNow(), c.now) << c.unixMs;
    EXPECT_EQ(NowMs(), c.ms) << c.unixMs;
  }
}

TEST_F(ClockTest, UptimeAndTimersIgnoreHostClockChanges) {
  uint16_t msTimer = 0;
  int32_t secTimer = 0;
  MsTimerStart(msTimer, 30000);
  SecTimerStart(secTimer, 120);
  // 10500 ms gives 10 whole seconds of uptime, and leaves 30000 - 10500 = 19500 ms on the
  // millisecond timer.
  Step(10500);
  EXPECT_EQ(UptimeSecs(), 10);

  // The host clock is set one hour ahead, then one day back.
  source_.SetUTC(UTCNow() + kHour);
  ClockTick();
  // 725846400 is 2023-01-01 in kernel seconds (8401 days of 86400 s). The 10 comes from the step
  // above, which moved UTC as well.
  EXPECT_EQ(UTCNow(), 725846400 + 10 + kHour);
  EXPECT_EQ(UptimeSecs(), 10);
  EXPECT_EQ(MsTimerLeft(msTimer), 19500);
  EXPECT_FALSE(SecTimerDone(secTimer));

  source_.SetUTC(UTCNow() - kDay);
  // Monotonic time is now 10500 + 9500 = 20000 ms, hence uptime 20 and 10000 ms left, although UTC
  // has gone back a day.
  Step(9500);
  EXPECT_EQ(UptimeSecs(), 20);
  EXPECT_EQ(MsTimerLeft(msTimer), 10000);
  // Brings the total to exactly 120000 ms, the moment the 120 s timer falls due. The millisecond
  // timer is not read again, as it cannot be told apart over more than a minute.
  Step(100000);
  EXPECT_TRUE(SecTimerDone(secTimer));
}

TEST_F(ClockTest, InitRestartsUptimeAtNextTickAndKeepsZone) {
  KernelClock().SetZoneHours(2);
  KernelClock().SetSummerTime(true);
  Step(5000);
  EXPECT_EQ(UptimeSecs(), 5);
  ClockInit();
  EXPECT_EQ(UptimeSecs(), 0);
  // With uptime back at 0, the boot time equals the current time.
  EXPECT_EQ(ClockBootTime(), UTCNow());
  EXPECT_EQ(DefaultDateFormat(), 2);
  Step(3000);  // the first tick after the reset takes the start
  EXPECT_EQ(UptimeSecs(), 0);
  Step(3000);
  EXPECT_EQ(UptimeSecs(), 3);
  EXPECT_EQ(KernelClock().ZoneHours(), 2);
  EXPECT_TRUE(KernelClock().SummerTime());
  // Two hours from the zone alone: the date is in January, so the summer time setting adds
  // nothing.
  EXPECT_EQ(TimeZoneSecs(), 7200);
}

TEST_F(ClockTest, AdoptNeverSetsTheHostClockAndAnswersFalse) {
  Step(7000);
  const int32_t now = UTCNow();
  // Tries a time outside the 60 s tolerance, then one inside it, then a local one. None may move
  // UTC, and the last step shows that uptime runs on undisturbed: 7 + 1 = 8 s.
  EXPECT_FALSE(ClockAdopt(now + 600, 60));
  EXPECT_FALSE(ClockAdopt(now + 10, 60));
  EXPECT_FALSE(ClockAdoptLocal(now + 600, 60));
  EXPECT_EQ(UTCNow(), now);
  Step(1000);
  EXPECT_EQ(UptimeSecs(), 8);
}

TEST_F(ClockTest, FarFromNow) {
  const int32_t now = UTCNow();
  // The limit itself counts as far, in both directions: 30 s off with a limit of 30 is far, 29 s
  // is not.
  EXPECT_TRUE(FarFromUTCNow(now + 30, 30));
  EXPECT_TRUE(FarFromUTCNow(now - 30, 30));
  EXPECT_FALSE(FarFromUTCNow(now - 29, 30));
  KernelClock().SetZoneHours(1);
  EXPECT_FALSE(FarFromLocalNow(now + kHour, 1));
  // Local time is one hour ahead here, so the UTC value is exactly 3600 s away and meets the
  // limit.
  EXPECT_TRUE(FarFromLocalNow(now, 3600));
}

// Zone +1 with EU summer time, around both transitions of 2023.
TEST_F(ClockTest, SummerTimeTransitions) {
  KernelClock().SetZoneHours(1);
  KernelClock().SetSummerTime(true);
  struct Case {
    int32_t utc;
    int32_t local;
  };
  // EncodeSecs applies no zone, so the same midnight serves as the base for both the UTC and the
  // local column. Both dates are the last Sunday of their month, and the change comes at 01:00
  // UTC.
  const int32_t mar26 = EncodeSecs(2023, 3, 26, 0, 0, 0);
  const int32_t oct29 = EncodeSecs(2023, 10, 29, 0, 0, 0);
  const Case cases[] = {
      {mar26 + 59 * 60 + 59, mar26 + 1 * kHour + 59 * 60 + 59},  // 00:59:59 -> 01:59:59
      {mar26 + 1 * kHour, mar26 + 3 * kHour},                    // 01:00:00 -> 03:00:00
      {mar26 - kDay + 12 * kHour, mar26 - kDay + 13 * kHour},    // Saturday before: winter
      {oct29 + 59 * 60 + 59, oct29 + 2 * kHour + 59 * 60 + 59},  // 00:59:59 -> 02:59:59
      {oct29 + 1 * kHour, oct29 + 2 * kHour},                    // 01:00:00 -> 02:00:00 again
      {oct29 - kDay + 12 * kHour, oct29 - kDay + 14 * kHour},    // Saturday before: summer
      {EncodeSecs(2024, 3, 31, 0, 59, 59), EncodeSecs(2024, 3, 31, 1, 59, 59)},
      {EncodeSecs(2024, 3, 31, 1, 0, 0), EncodeSecs(2024, 3, 31, 3, 0, 0)},
      {EncodeSecs(2024, 10, 27, 0, 59, 59), EncodeSecs(2024, 10, 27, 2, 59, 59)},
      {EncodeSecs(2024, 10, 27, 1, 0, 0), EncodeSecs(2024, 10, 27, 2, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTCToLocal(c.utc), c.local) << c.utc;
  }
}

TEST_F(ClockTest, LocalToUTCAcrossTheSkippedAndRepeatedHours) {
  KernelClock().SetZoneHours(1);
  KernelClock().SetSummerTime(true);
  // Same two Sundays as above, now read from the local side. In spring 02:00..02:59 local does not
  // occur; in autumn it occurs twice, and the second pass, in standard time, is chosen.
  const int32_t mar26 = EncodeSecs(2023, 3, 26, 0, 0, 0);
  const int32_t oct29 = EncodeSecs(2023, 10, 29, 0, 0, 0);
  struct Case {
    int32_t local;
    int32_t utc;
  };
  const Case cases[] = {
      {mar26 + 1 * kHour + 59 * 60, mar26 + 59 * 60},  // 01:59 local is still winter
      {mar26 + 3 * kHour, mar26 + 1 * kHour},          // 03:00 local is summer
      {mar26 + 2 * kHour + 30 * 60, mar26 + 30 * 60},  // 02:30 does not exist: read as summer
      {oct29 + 1 * kHour + 59 * 60, oct29 - kHour + 59 * 60},  // 01:59 local, summer
      {oct29 + 2 * kHour + 30 * 60, oct29 + 1 * kHour + 30 * 60},  // 02:30 repeats: standard
      {oct29 + 3 * kHour, oct29 + 2 * kHour},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalToUTC(c.local), c.utc) << c.local;
  }
  // Every hour of the year goes there and back, except the first pass
  // through the repeated hour (00:00..00:59 UTC on 29 October).
  for (int32_t t = EncodeSecs(2023, 1, 1, 0, 0, 0); t < EncodeSecs(2024, 1, 1, 0, 0, 0); t += 1800) {
    // For example 00:30 UTC shows as 02:30 local, which is read back as standard time and gives
    // 01:30 UTC, an hour later. No inverse can recover the first pass.
    if (t >= oct29 && t < oct29 + kHour) continue;
    EXPECT_EQ(LocalToUTC(UTCToLocal(t)), t) << t;
  }
}

TEST_F(ClockTest, SummerTimeCoversAprilToSeptemberOnly) {
  KernelClock().SetZoneHours(1);
  for (bool summer : {false, true}) {
    KernelClock().SetSummerTime(summer);
    // Samples noon of each day, well away from midnight. March and October are skipped below
    // because the offset changes within them.
    for (int32_t t = EncodeSecs(2023, 1, 1, 12, 0, 0); t < EncodeSecs(2024, 1, 1, 0, 0, 0); t += kDay) {
      const int month = SecsToDateRec(t).month;
      if (month == 3 || month == 10) continue;
      const bool inSummer = summer && month >= 4 && month <= 9;
      EXPECT_EQ(UTCToLocal(t) - t, kHour * (inSummer ? 2 : 1)) << t;
    }
  }
}

TEST_F(ClockTest, ConversionsLeaveNoTimeAndShortValuesAlone) {
  KernelClock().SetZoneHours(5);
  KernelClock().SetSummerTime(true);
  EXPECT_EQ(UTCToLocal(0), 0);
  EXPECT_EQ(LocalToUTC(0), 0);
  // Values under one day are taken as durations or times of day, not dates, so no zone is added.
  // The first value that is shifted is kDay itself.
  EXPECT_EQ(UTCToLocal(kDay - 1), kDay - 1);
  EXPECT_EQ(LocalToUTC(kDay - 1), kDay - 1);
  EXPECT_EQ(UTCToLocal(kDay), kDay + 5 * kHour);
  // Adding five hours would overflow int32_t; the result stays at the maximum instead.
  EXPECT_EQ(UTCToLocal(INT32_MAX), INT32_MAX);
}

TEST_F(ClockTest, LocalNowFollowsAZoneChangeAtOnce) {
  const int32_t now = UTCNow();
  EXPECT_EQ(LocalNow(), now);
  KernelClock().SetZoneHours(3);
  // No tick in between: the local time is worked out from the current zone. A new source time, as
  // below, does need one.
  EXPECT_EQ(LocalNow(), now + 3 * kHour);
  KernelClock().SetSummerTime(true);
  source_.SetUTC(EncodeSecs(2023, 7, 1, 0, 0, 0));
  ClockTick();
  // Midnight UTC in July plus three hours of zone and one of summer time gives 04:00.
  EXPECT_EQ(LocalNow(), EncodeSecs(2023, 7, 1, 4, 0, 0));
  const TDateRec r = GetLocalDateRec();
  EXPECT_EQ(r.hour, 4);
  EXPECT_EQ(r.month, 7);
}

// ---------------------------------------------------------------------------
// Millisecond timers

TEST_F(ClockTest, MsTimerArmingAndMinuteWrap) {
  // Time left is counted round the 60000 ms minute, and a remainder above the 40000 ms cap means
  // the timer is overdue. Armed at 1000 for 1000, it is due at 2000. Read at 21000, the remainder
  // is 41000, so it is due; read at 27000 it is 35000, which looks like a running timer. Timers
  // must therefore be polled within 20 s of falling due.
  struct Case {
    const char* what;
    int64_t start;    // ms of the minute when armed
    uint16_t delay;
    int64_t after;    // ms later
    uint16_t left;
  };
  const Case cases[] = {
      {"zero delay is due at once", 1000, 0, 0, 0},
      {"full delay reads whole", 1000, 40000, 0, 40000},
      {"delay capped at 40 s", 1000, 65000, 0, 40000},
      {"counting down", 1000, 5000, 1234, 3766},
      {"wraps at the minute", 59990, 20, 15, 5},
      {"due after the wrap", 59990, 20, 20, 0},
      {"long timer across the wrap", 50000, 40000, 15000, 25000},
      {"due 60000 is the next minute, before", 20000, 40000, 39990, 10},
      {"due 60000 is the next minute, at", 20000, 40000, 40000, 0},
      {"read 19 s late is still due", 1000, 1000, 20000, 0},
      {"read 25 s late looks armed again", 1000, 1000, 26000, 35000},
  };
  for (const Case& c : cases) {
    AtMsOfMinute(c.start);
    uint16_t timer = kMsTimerStopped;
    MsTimerStart(timer, c.delay);
    Step(c.after);
    EXPECT_EQ(MsTimerLeft(timer), c.left) << c.what;
    // Reading a due timer also stops it, so it stays due however late the next read comes. A timer
    // still running must not be changed to stopped.
    EXPECT_EQ(timer == kMsTimerStopped, c.left == 0) << c.what;
  }
}

TEST_F(ClockTest, MsTimerDoneStopAndStoppedTimers) {
  uint16_t timer = kMsTimerStopped;
  EXPECT_EQ(MsTimerLeft(timer), 0);
  EXPECT_EQ(timer, kMsTimerStopped);
  EXPECT_TRUE(MsTimerDone(timer));

  MsTimerStart(timer, 100);
  EXPECT_FALSE(MsTimerDone(timer));
  MsTimerStop(timer);
  EXPECT_TRUE(MsTimerDone(timer));

  // Driven tick by tick, a timer falls due exactly once, on time.
  MsTimerStart(timer, 250);
  int ticks = 0;
  // Done is asked before each step, so 25 steps of 10 ms are counted for a delay of 250 ms.
  while (!MsTimerDone(timer)) {
    Step(10);
    ++ticks;
  }
  EXPECT_EQ(ticks, 25);
}

TEST_F(ClockTest, MsTimerLap) {
  // A lap returns the time since the stamp and moves the stamp to now. From 59000, 2500 ms later
  // the minute reads 1500, and 1500 - 59000 + 60000 = 2500. From 40000 ms on the answer is -1.
  struct Case {
    int64_t start;
    int64_t after;
    int32_t lap;
  };
  const Case cases[] = {
      {1000, 1234, 1234},
      {59000, 2500, 2500},   // across the wrap
      {1000, 35000, 35000},  // past what 16 bits hold
      {1000, 39999, 39999},
      {1000, 40000, -1},
      {59000, 45000, -1},
  };
  for (const Case& c : cases) {
    AtMsOfMinute(c.start);
    uint16_t stamp = 0;
    // Only sets the stamp; the lap returned here is measured from 0 and means nothing.
    MsTimerLap(stamp);
    EXPECT_EQ(stamp, c.start);
    Step(c.after);
    EXPECT_EQ(MsTimerLap(stamp), c.lap) << c.start << "+" << c.after;
    // The stamp is renewed even when the lap was too long to measure, so the next lap starts
    // afresh.
    EXPECT_EQ(stamp, MsOfMinute());
  }
  // A stopped stamp counts from the start of the minute.
  AtMsOfMinute(1500);
  uint16_t stopped = kMsTimerStopped;
  EXPECT_EQ(MsTimerLap(stopped), 1500);
}

TEST_F(ClockTest, SecondTimers) {
  int32_t timer = 0;
  EXPECT_TRUE(SecTimerDone(timer));  // a zeroed timer is due
  SecTimerStart(timer, 30);
  // One millisecond short of 30 s: a timer must not fall due early.
  Step(29999);
  EXPECT_FALSE(SecTimerDone(timer));
  Step(1);
  EXPECT_TRUE(SecTimerDone(timer));
  SecTimerStart(timer, INT32_MAX);
  // Uptime is already 30 s, so adding the delay would overflow; the due time saturates instead.
  EXPECT_EQ(timer, INT32_MAX);
}

// ---------------------------------------------------------------------------
// Calendar

TEST(Calendar, YearArguments) {
  // Years are accepted as 0..59 or 2000..2059. Others fall back to offset 0, which is also why
  // they report a leap year: they are judged as 2000. Callers that must tell a bad year from 2000
  // need IsCalendarYear.
  struct Case {
    int year;
    bool calendar;
    int since2000;
    bool leap;
  };
  const Case cases[] = {
      {0, true, 0, true},         {23, true, 23, false},     {59, true, 59, false},
      {60, false, 0, true},       {1999, false, 0, true},    {2000, true, 0, true},
      {2024, true, 24, true},     {2059, true, 59, false},   {2060, false, 0, true},
      {2075, false, 0, true},     {-1, false, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCalendarYear(c.year), c.calendar) << c.year;
    EXPECT_EQ(YearSince2000(c.year), c.since2000) << c.year;
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
  }
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(23, 4), 30);
  // A month outside 1..12 has 0 days, rather than being clamped.
  EXPECT_EQ(DaysInMonth(2023, 0), 0);
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(Calendar, SecondsAndRecordsAgreeWithTheCivilCalendar) {
  // Every non-negative kernel second, sampled with an odd stride, converts
  // to the civil date and back, 2060 to 2068 included.
  for (int64_t t = 0; t <= INT32_MAX; t += 999983) {
    const int32_t s = static_cast<int32_t>(t);
    const TDateRec r = SecsToDateRec(s);
    ASSERT_EQ(r, ReferenceDateRec(s)) << s;
    ASSERT_EQ(DateRecToSecs(r), s) << s;
  }
  // The edges: 31622400 is 366 days, the first second of 2001, and 1893456000 is the first second
  // of 2060, beyond the years accepted as arguments but still valid as seconds.
  for (int32_t t : {0, 1, kDay - 1, 31622399, 31622400, 1893455999, 1893456000, INT32_MAX}) {
    EXPECT_EQ(SecsToDateRec(t), ReferenceDateRec(t)) << t;
    EXPECT_EQ(DateRecToSecs(SecsToDateRec(t)), t) << t;
  }
  EXPECT_EQ(SecsToDateRec(-5), ClearDateRec());
  // A hand-made record past the last kernel second saturates.
  TDateRec late;
  late.year = 200;
  EXPECT_EQ(DateRecToSecs(late), INT32_MAX);
}

TEST(Calendar, MakeDateRecClampsEachField) {
  // Fields are plain ints so that negative and oversized values can be passed. The day is limited
  // by the length of the already clamped month: 30 February becomes 28 in 2023 and 29 in 2024, and
  // month 13 with day 99 becomes 31 December.
  struct Case {
    int y, mo, d, h, mi, s, ms;
    TDateRec want;
  };
  const Case cases[] = {
      {2023, 2, 30, 10, 20, 30, 400, {23, 2, 28, 10, 20, 30, 400}},
      {24, 2, 30, 0, 0, 0, 0, {24, 2, 29, 0, 0, 0, 0}},
      {2023, 0, 0, -1, -1, -1, -1, {23, 1, 1, 0, 0, 0, 0}},
      {2023, 13, 99, 24, 60, 60, 1000, {23, 12, 31, 23, 59, 59, 999}},
      // A year the calendar cannot hold is no time, not a date in 2000.
      {2075, 6, 15, 12, 0, 0, 0, {0, 1, 1, 0, 0, 0, 0}},
      {1999, 12, 31, 23, 59, 59, 0, {0, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeDateRec(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.want) << c.y << "-" << c.mo;
  }
  EXPECT_EQ(EncodeSecs(2023, 5, 15, 12, 30, 45), 737469045);
  EXPECT_EQ(EncodeSecs(2075, 5, 15, 12, 30, 45), 0);
}

TEST(Calendar, WeekdaysWeeksAndDaysOfYear) {
  EXPECT_EQ(DayOfWeek(0), 6);  // 2000-01-01 was a Saturday
  EXPECT_EQ(DayOfWeek(EncodeSecs(2023, 5, 15, 23, 59, 59)), 1);
  EXPECT_EQ(DayOfWeek(EncodeSecs(2006, 5, 21, 5, 33, 29)), 7);
  // With summer time on, the offset is the zone's hour plus one; with it off, the same months must
  // show the zone alone.
  EXPECT_EQ(DayOfWeek(-1), 5);
  struct WeekCase {
    int y, m, d, week;
  };
  // ISO weeks start on Monday and belong to the year that holds their Thursday. So 2021-01-03 is
  // still week 53 of 2020, and 2024-12-30 is already week 1 of 2025.
  const WeekCase weeks[] = {
      {2021, 1, 3, 53}, {2021, 1, 4, 1},  {2020, 12, 31, 53}, {2024, 12, 30, 1},
      {2023, 1, 1, 52}, {2023, 1, 2, 1},  {2026, 12, 31, 53}, {2023, 6, 15, 24},
  };
  for (const WeekCase& c : weeks) {
    EXPECT_EQ(WeekOfYear(EncodeSecs(c.y, c.m, c.d, 12, 0, 0)), c.week) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_EQ(DayOfYear(MakeDateRec(2024, 12, 31, 0, 0, 0, 0)), 366);
  EXPECT_EQ(DayOfYear(MakeDateRec(2023, 12, 31, 0, 0, 0, 0)), 365);
  // 31 + 29 + 1 = 61 in a leap year. An invalid month gives 0, which is no day of the year since
  // counting starts at 1.
  EXPECT_EQ(DayOfYearYMD(2024, 3, 1), 61);
  EXPECT_EQ(DayOfYearYMD(2024, 13, 1), 0);
  TDateRec bad;
  bad.month = 13;
  EXPECT_EQ(DayOfYear(bad), 0);
  EXPECT_EQ(DayOfYearSecs(EncodeSecs(2023, 2, 1, 0, 0, 0)), 32);
}

TEST(Calendar, StartsOfDaysWeeksMonthsAndYears) {
  const int32_t t = EncodeSecs(2023, 5, 18, 13, 14, 15);  // a Thursday
  EXPECT_EQ(DayStart(t), EncodeSecs(2023, 5, 18, 0, 0, 0));
  EXPECT_EQ(TruncToDay(t), EncodeSecs(2023, 5, 18, 0, 0, 0));
  EXPECT_EQ(TimeOfDay(t), 13 * 3600 + 14 * 60 + 15);
  // Weeks start on Monday, so Thursday the 18th goes back three days to the 15th.
  EXPECT_EQ(WeekStart(t), EncodeSecs(2023, 5, 15, 0, 0, 0));
  EXPECT_EQ(MonthStart(t), EncodeSecs(2023, 5, 1, 0, 0, 0));
  EXPECT_EQ(YearStart(t), EncodeSecs(2023, 1, 1, 0, 0, 0));
  EXPECT_EQ(YearStartSecs(2024), EncodeSecs(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(YearStartSecs(23), EncodeSecs(2023, 1, 1, 0, 0, 0));
  EXPECT_EQ(YearDaySecs(2023, 365), EncodeSecs(2023, 12, 31, 0, 0, 0));
  EXPECT_EQ(YearDaySecs(2024, 366), EncodeSecs(2024, 12, 31, 0, 0, 0));
  // Day numbers run from 1 to the length of the year. Day 366 of a common year gives 0 and does
  // not run over into the next January.
  EXPECT_EQ(YearDaySecs(2023, 366), 0);
  EXPECT_EQ(YearDaySecs(2023, 0), 0);
  EXPECT_EQ(YearDaySecs(2075, 10), 0);
}

}  // namespace
