/*
 * Turns host clock readings into seconds since 2000 and converts those seconds to and from local
 * time and calendar fields. Tick takes one reading from the installed source and derives every
 * time value from it, so getters and timers agree until the next Tick. Dates come from the
 * real-time part of the reading, uptime and timers from the monotonic part. The calendar functions
 * are mostly stateless and meet in SecsToDateRec and DateRecToSecs, which work on four-year
 * cycles; the summer-time rule is built on them too. Results that may leave the 32-bit range are
 * computed in 64 bits and then clipped.
 */
#include "kernel/lib/clock.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Seconds from 1970-01-01 to 2000-01-01.
constexpr int64_t kUnixTo2000 = 946684800;
constexpr int64_t kSecsPer4Years = 126230400;  // 1461 days
// The cycle opens with its leap year, so the second start lies 366 days in and the later ones 365
// days apart.
constexpr int64_t kYearStartInCycle[4] = {0, 31622400, 63158400, 94694400};

// Day of the year, counted from 1, on which each month begins; row 1 is for leap years, so 1 March
// is 60 or 61.
constexpr int kFirstDay[2][12] = {
    {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
    {1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336},
};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// C++ division rounds toward zero, which would put moments just before an epoch into the wrong
// second or day: -1 / 1000 is 0, while this gives -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// With a positive b the result is 0..b-1 even for negative a: -1 and 1000 give 999.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

int32_t SatInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Every fourth year from 2000 is a leap year: true up to 2099, which covers
// every year that kernel seconds can reach.
bool IsLeapSince2000(int k) { return k % 4 == 0; }

// k must not be negative, as it indexes the table. For k = 23: 5 whole cycles (631152000) plus
// 94694400 gives 725846400.
int64_t YearStartSince2000(int k) {
  return (k / 4) * kSecsPer4Years + kYearStartInCycle[k % 4];
}

// One small door to the host clocks.
THostClockReading ReadHostClocks() {
  THostClockReading r;
  timespec ts{};
  r.utcValid = clock_gettime(CLOCK_REALTIME, &ts) == 0;
  r.utcMs = r.utcValid ? int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000 : 0;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  r.monotonicMs = int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
  return r;
}

// Built on first use, so a TKernelClock constructed during static initialization already finds a
// live source.
TSystemClockSource& HostClockSource() {
  static TSystemClockSource source;
  return source;
}

// The EU summer-time rule on a time in standard local time (or, going
// back, on the local time itself).
bool InSummerTime(int32_t t) {
  const TDateRec r = SecsToDateRec(t);
  const int w = DayOfWeek(t);
  const int d = r.day;
  switch (r.month) {
    case 4: case 5: case 6: case 7: case 8: case 9:
      return true;
    case 3:
      if (d < 25) return false;
      // The last Sunday of a 31-day month falls on 25..31, so a Sunday here is the change day
      // itself and the hour decides. On other days the latest Sunday was d - w, and it must be 25
      // or later: Wednesday 29 March gives 3 <= 4, so summer time has begun.
      return w == 7 ? r.hour >= 2 : w <= d - 25;
    case 10:
      if (d <= 24) return true;
      // The March test reversed: Saturday 28 October gives 6 > 3, still summer time; Monday 30
      // October gives 1 > 5, which is false.
      return w == 7 ? r.hour <= 1 : w > d - 25;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Sources

THostClockReading TSystemClockSource::Read() { return ReadHostClocks(); }

TManualClockSource::TManualClockSource(int32_t utcKernelSecs)
    : utcMs_((utcKernelSecs + kUnixTo2000) * 1000) {}

THostClockReading TManualClockSource::Read() {
  THostClockReading r;
  r.utcMs = utcMs_;
  r.monotonicMs = monotonicMs_;
  r.utcValid = utcValid_;
  return r;
}

void TManualClockSource::Advance(int64_t ms) {
  if (ms <= 0) return;
  utcMs_ += ms;
  monotonicMs_ += ms;
}

void TManualClockSource::SetUTC(int32_t utcKernelSecs, uint16_t ms) {
  utcMs_ = (utcKernelSecs + kUnixTo2000) * 1000 + ms;
}

// ---------------------------------------------------------------------------
// Kernel clock

TKernelClock::TKernelClock(TClockSource* source)
    : source_(source ? source : &HostClockSource()) {}

// The uptime base still belongs to the previous source until Init and the following Tick replace
// it; a Tick alone measures the new monotonic clock against the old base.
void TKernelClock::SetSource(TClockSource* source) {
  source_ = source ? source : &HostClockSource();
}

void TKernelClock::Init() {
  defaultDateFormat_ = 2;
  // Must come before startPending_ is set, or this reading would use up the flag and the uptime
  // would count from here. It also supplies the boot time, which is 0 if the host has no usable
  // time.
  Tick();
  bootTime_ = now_;
  uptime_ = 0;
  // The uptime counts from the first tick after the reset.
  startPending_ = true;
}

void TKernelClock::Tick() {
  const THostClockReading r = source_->Read();
  const int64_t secs = FloorDiv(r.utcMs, 1000) - kUnixTo2000;
  // A host time before 2000 or past the last kernel second is no time.
  now_ = (r.utcValid && secs >= 0 && secs <= INT32_MAX) ? static_cast<int32_t>(secs) : 0;
  ms_ = r.utcValid ? static_cast<uint16_t>(FloorMod(r.utcMs, 1000)) : 0;
  // Has to precede the uptime calculation, so that the first tick after a reset yields 0.
  if (startPending_) {
    startMonotonicMs_ = r.monotonicMs;
    startPending_ = false;
  }
  uptime_ = SatInt32(std::max<int64_t>(0, (r.monotonicMs - startMonotonicMs_) / 1000));
  // Taken from the raw monotonic value, not from the uptime, so Init does not shift running
  // millisecond timers.
  msOfMinute_ = static_cast<uint16_t>(FloorMod(r.monotonicMs, 60000));
}

bool TKernelClock::Adopt(int32_t utc, uint16_t toleranceSecs) {
  // The uptime runs on the monotonic clock, so it needs no correction.
  if (std::llabs(int64_t{now_} - utc) > toleranceSecs) Tick();
  // The foreign time is only compared, never stored, so now_ holds nothing but host time.
  return false;
}

bool TKernelClock::AdoptLocal(int32_t local, uint16_t toleranceSecs) {
  return Adopt(LocalToUTC(local), toleranceSecs);
}

// Conversion may need a full calendar breakdown, so the result is kept for as long as now_ stays
// the same.
int32_t TKernelClock::LocalNow() {
  if (!localCacheValid_ || localCacheUTC_ != now_) {
    localCacheUTC_ = now_;
    localCacheLocal_ = UTCToLocal(now_);
    localCacheValid_ = true;
  }
  return localCacheLocal_;
}

// A new zone or summer-time setting must show at once, not at the next second.
void TKernelClock::SetZoneHours(int8_t hours) {
  zoneHours_ = hours;
  localCacheValid_ = false;
}

void TKernelClock::SetSummerTime(bool on) {
  summerTime_ = on;
  localCacheValid_ = false;
}

int32_t TKernelClock::UTCToLocal(int32_t t) const {
  if (t == 0) return 0;
  // Values under one day are durations or placeholders, not dates.
  int64_t u = t >= kSecsPerDay ? int64_t{t} + zoneHours_ * 3600 : t;
  // Clipped before the narrowing cast for the summer-time test, and again below because the extra
  // hour can overflow once more.
  u = SatInt32(u);
  if (summerTime_ && InSummerTime(static_cast<int32_t>(u))) u += 3600;
  return SatInt32(u);
}

int32_t TKernelClock::LocalToUTC(int32_t t) const {
  if (t == 0) return 0;
  int64_t u = t >= kSecsPerDay ? int64_t{t} - zoneHours_ * 3600 : t;
  // Tests t rather than u, because the rule is stated in local time. With zone +1, 12:00 on a July
  // day becomes 10:00 UTC.
  if (summerTime_ && InSummerTime(t)) u -= 3600;
  return SatInt32(u);
}

void TKernelClock::MsTimerStart(uint16_t& timer, uint16_t delayMs) const {
  int due = msOfMinute_ + std::min(delayMs, kMsTimerMaxDelay);
  // Wraps into the next minute: 50000 plus a delay of 20000 is stored as 10000. A sum of exactly
  // 60000 is kept.
  if (due > 60000) due -= 60000;
  timer = static_cast<uint16_t>(due);
}

uint16_t TKernelClock::MsTimerLeft(uint16_t& timer) const {
  if (timer == kMsTimerStopped) return 0;
  const int due = timer;
  const int now = msOfMinute_;
  // A due point at or behind now is first taken to lie in the next minute: due 10000 at 50000
  // leaves 20000. If that exceeds the longest delay that can be armed, the timer has really fallen
  // due: at 10500 it gives 59500. A zero delay gives 60000 and is due at once.
  const int left = due > now ? due - now : 60000 - (now - due);
  if (left > kMsTimerMaxDelay) {
    timer = kMsTimerStopped;
    return 0;
  }
  return static_cast<uint16_t>(left);
}

int32_t TKernelClock::MsTimerLap(uint16_t& stamp) const {
  const int old = std::min<int>(stamp, 60000);
  const int now = msOfMinute_;
  stamp = msOfMinute_;
  // A smaller position than the stamp means the minute has wrapped: from 55000 to 3000 is 8000 ms.
  const int elapsed = now >= old ? now - old : now - old + 60000;
  return elapsed >= kMsTimerMaxDelay ? -1 : elapsed;
}

void TKernelClock::SecTimerStart(int32_t& timer, int32_t delaySecs) const {
  // Counts from the uptime of the last tick. A huge delay sticks at the largest value instead of
  // wrapping to a negative one that would be due immediately.
  timer = SatInt32(int64_t{uptime_} + delaySecs);
}

TKernelClock& KernelClock() {
  static TKernelClock clock;
  return clock;
}

bool FarFromUTCNow(int32_t t, int32_t n) {
  // Widened first, since the difference of two 32-bit times can overflow.
  return std::llabs(int64_t{t} - UTCNow()) >= n;
}

bool FarFromLocalNow(int32_t t, int32_t n) {
  return std::llabs(int64_t{t} - LocalNow()) >= n;
}

// ---------------------------------------------------------------------------
// Calendar

bool IsCalendarYear(int year) {
  return (year >= 0 && year <= kCalendarLastYear - 2000) ||
         (year >= kCalendarFirstYear && year <= kCalendarLastYear);
}

// Both 23 and 2023 give 23. The fallback 0 looks the same as the year 2000, so callers that must
// tell them apart ask IsCalendarYear first.
int YearSince2000(int year) {
  if (year >= 0 && year <= kCalendarLastYear - 2000) return year;
  if (year >= kCalendarFirstYear && year <= kCalendarLastYear) return year - 2000;
  return 0;
}

bool IsLeapYear(int year) { return IsLeapSince2000(YearSince2000(year)); }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kMonthDays[month - 1];
}

int DayOfYear(const TDateRec& rec) {
  if (rec.month < 1 || rec.month > 12) return 0;
  // The record's year already counts from 2000: no mapping, so records of
  // 2060 and later (from SecsToDateRec) stay exact.
  return kFirstDay[IsLeapSince2000(rec.year)][rec.month - 1] + rec.day - 1;
}

int DayOfYearYMD(int year, int month, int day) {
  if (month < 1 || month > 12) return 0;
  return kFirstDay[IsLeapYear(year)][month - 1] + day - 1;
}

int DayOfYearSecs(int32_t t) { return DayOfYear(SecsToDateRec(t)); }

int DayOfWeek(int32_t t) {
  // 2000-01-01 was a Saturday (6).
  return static_cast<int>(FloorMod(FloorDiv(t, kSecsPerDay) + 5, 7)) + 1;
}

int WeekOfYear(int32_t t) {
  // The week belongs to the year of its Thursday; week 1 holds 4 January.
  const int32_t th = SatInt32(int64_t{t} + (4 - DayOfWeek(t)) * int64_t{kSecsPerDay});
  // YearStart gives 1 January of the Thursday's year; three days on is the 4th, and the next step
  // goes back to that week's Monday. For Sunday 2023-01-01 the Thursday is 2022-12-29 and the
  // Monday 2022-01-03, 360 days apart, hence week 52.
  const int64_t j4 = int64_t{YearStart(th)} + 3 * kSecsPerDay;
  const int64_t m1 = j4 + (1 - DayOfWeek(SatInt32(j4))) * int64_t{kSecsPerDay};
  return static_cast<int>((th - m1) / 604800 + 1);
}

TDateRec MakeDateRec(int year, int month, int day, int hour, int minute, int second, int ms) {
  // A year the calendar cannot hold would otherwise read as a date in 2000.
  if (!IsCalendarYear(year)) return ClearDateRec();
  TDateRec r;
  r.year = static_cast<uint8_t>(YearSince2000(year));
  r.month = static_cast<uint8_t>(std::clamp(month, 1, 12));
  // Needs the year and month already clamped: they set the upper limit, so 31 February 2023
  // becomes the 28th, and a valid month keeps that limit from being 0.
  r.day = static_cast<uint8_t>(std::clamp(day, 1, DaysInMonth(r.year, r.month)));
  r.hour = static_cast<uint8_t>(std::clamp(hour, 0, 23));
  r.minute = static_cast<uint8_t>(std::clamp(minute, 0, 59));
  r.second = static_cast<uint8_t>(std::clamp(second, 0, 59));
  r.ms = static_cast<uint16_t>(std::clamp(ms, 0, 999));
  return r;
}

TDateRec ClearDateRec() { return TDateRec{}; }

TDateRec GetLocalDateRec() { return SecsToDateRec(LocalNow()); }

int32_t DateRecToSecs(const TDateRec& rec) {
  int64_t s = YearStartSince2000(rec.year);
  const int doy = DayOfYear(rec);
  // A month outside 1..12 gives day 0, which leaves the date at 1 January of the year.
  if (doy != 0) s += (doy - 1) * int64_t{kSecsPerDay};
  s += rec.hour * 3600 + rec.minute * 60 + rec.second;
  return static_cast<int32_t>(std::min<int64_t>(s, INT32_MAX));
}

TDateRec SecsToDateRec(int32_t t) {
  if (t < 0) t = 0;
  const int64_t cycles = t / kSecsPer4Years;
  int year = static_cast<int>(cycles * 4);
  int n = static_cast<int>((t - cycles * kSecsPer4Years) / kSecsPerDay) + 1;
  // Only the first year of a cycle has 366 days. For 725846400, n starts at 1097 in year 20 and
  // drops to 731, 366 and 1, ending on 1 January of year 23.
  if (n > 366) {
    ++year;
    n -= 366;
    while (n > 365) {
      ++year;
      n -= 365;
    }
  }
  // The search for the month runs down from December and stops at January at the latest, since its
  // first day is 1 and n is at least 1.
  const int* first = kFirstDay[IsLeapSince2000(year)];
  int month = 12;
  while (first[month - 1] > n) --month;
  const int32_t tod = t % kSecsPerDay;
  TDateRec r;
  r.year = static_cast<uint8_t>(year);
  r.month = static_cast<uint8_t>(month);
  r.day = static_cast<uint8_t>(n - first[month - 1] + 1);
  r.hour = static_cast<uint8_t>(tod / 3600);
  r.minute = static_cast<uint8_t>(tod / 60 % 60);
  r.second = static_cast<uint8_t>(tod % 60);
  return r;
}

int32_t EncodeSecs(int year, int month, int day, int hour, int minute, int second, int ms) {
  return DateRecToSecs(MakeDateRec(year, month, day, hour, minute, second, ms));
}

int32_t YearStartSecs(int year) {
  return static_cast<int32_t>(YearStartSince2000(YearSince2000(year)));
}

int32_t YearDaySecs(int year, int dayOfYear) {
  if (!IsCalendarYear(year)) return 0;
  const int k = YearSince2000(year);
  const int days = IsLeapSince2000(k) ? 366 : 365;
  // The returned 0 is also the valid answer for day 1 of 2000.
  if (dayOfYear < 1 || dayOfYear > days) return 0;
  return static_cast<int32_t>(YearStartSince2000(k) + (dayOfYear - 1) * int64_t{kSecsPerDay});
}

int32_t DayStart(int32_t t) {
  TDateRec r = SecsToDateRec(t);
  r.hour = r.minute = r.second = 0;
  r.ms = 0;
  return DateRecToSecs(r);
}

// Unlike DayStart, which turns negative times into 0, this rounds them toward zero: -90000 gives
// -86400.
int32_t TruncToDay(int32_t t) { return t / kSecsPerDay * kSecsPerDay; }

int32_t TimeOfDay(int32_t t) {
  const TDateRec r = SecsToDateRec(t);
  return r.hour * 3600 + r.minute * 60 + r.second;
}

// Monday 00:00 of the week. It can be negative: for 0, a Saturday, it goes back five days to
// -432000.
int32_t WeekStart(int32_t t) {
  return SatInt32(int64_t{TruncToDay(t)} - (DayOfWeek(t) - 1) * int64_t{kSecsPerDay});
}

int32_t MonthStart(int32_t t) {
  TDateRec r = SecsToDateRec(t);
  r.day = 1;
  r.hour = r.minute = r.second = 0;
  return DateRecToSecs(r);
}

int32_t YearStart(int32_t t) {
  TDateRec r = SecsToDateRec(t);
  r.month = r.day = 1;
  r.hour = r.minute = r.second = 0;
  return DateRecToSecs(r);
}
