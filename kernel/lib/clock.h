// The station clock: kernel time, local time, calendar and timers.
//
// Kernel time is a signed 32-bit count of seconds since 2000-01-01 00:00:00.
// It holds UTC seconds or, for local time, wall-clock seconds; 0 also means
// "no time". The calendar holds the years 2000..2059: year arguments and
// year texts outside that range do not name a time the station can keep
// (see MakeDateRec). Kernel seconds themselves run to 2068-01-19 03:14:07;
// SecsToDateRec and DateRecToSecs convert every non-negative value exactly.
//
// The clock is read from the host once per tick (ClockTick) and shared by
// everything in the tick:
//   - dates (UTCNow, LocalNow, NowMs) follow the host's real-time clock;
//   - the uptime, second timers and millisecond timers follow the host's
//     monotonic clock, so setting the host clock (by hand or by NTP) moves
//     no deadline and no uptime.
// The host is reached only through a TClockSource. Tests install a
// TManualClockSource and advance it instead of sleeping.
//
// Only the main thread touches the clock.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Host clock source

// One reading of the host clocks, in milliseconds.
struct THostClockReading {
  int64_t utcMs = 0;        // real time: ms since 1970-01-01 00:00:00 UTC
  int64_t monotonicMs = 0;  // ms since a fixed point; never goes back
  bool utcValid = true;     // false when the real-time clock could not be read
};

class TClockSource {
 public:
  virtual ~TClockSource() = default;
  virtual THostClockReading Read() = 0;
};

// The host's CLOCK_REALTIME and CLOCK_MONOTONIC.
class TSystemClockSource final : public TClockSource {
 public:
  THostClockReading Read() override;
};

// A clock that moves only when told to: tests and simulations.
class TManualClockSource final : public TClockSource {
 public:
  // Starts at the given UTC kernel seconds (default 2023-01-01 00:00:00)
  // with the monotonic clock at 0.
  explicit TManualClockSource(int32_t utcKernelSecs = 725846400);

  THostClockReading Read() override;

  // Both clocks move forward by ms (negative values are ignored).
  void Advance(int64_t ms);
  // Sets the real-time clock alone, as a host clock change would.
  void SetUTC(int32_t utcKernelSecs, uint16_t ms = 0);
  void SetUTCMs(int64_t unixMs) { utcMs_ = unixMs; }
  // Makes the real-time clock unreadable (or readable again).
  void SetUTCValid(bool valid) { utcValid_ = valid; }
  void SetMonotonicMs(int64_t ms) { monotonicMs_ = ms; }

  int64_t UTCMs() const { return utcMs_; }
  int64_t MonotonicMs() const { return monotonicMs_; }

 private:
  int64_t utcMs_;
  int64_t monotonicMs_ = 0;
  bool utcValid_ = true;
};

// ---------------------------------------------------------------------------
// Kernel clock

class TKernelClock {
 public:
  // source: not owned; nullptr reads the host clocks.
  explicit TKernelClock(TClockSource* source = nullptr);

  // Installs a source (not owned) for the following ticks; nullptr goes back
  // to the host clocks. The clock state is kept: call Init or Tick after.
  void SetSource(TClockSource* source);
  TClockSource& Source() { return *source_; }

  // Kernel reset: default date format, uptime restarted at the next tick,
  // boot time taken now. Zone and summer time are kept.
  void Init();
  // Reads the source once into the clock state.
  void Tick();
  // Adopting a foreign time never sets the host clock; a time further off
  // than the tolerance only refreshes the reading. Always false (so no
  // clock-changed action follows).
  bool Adopt(int32_t utc, uint16_t toleranceSecs);
  bool AdoptLocal(int32_t local, uint16_t toleranceSecs);

  int32_t UTCNow() const { return now_; }
  int32_t LocalNow();
  int32_t UptimeSecs() const { return uptime_; }
  int32_t BootTime() const { return bootTime_; }
  uint16_t NowMs() const { return ms_; }
  uint16_t MsOfMinute() const { return msOfMinute_; }
  uint8_t DefaultDateFormat() const { return defaultDateFormat_; }

  int8_t ZoneHours() const { return zoneHours_; }
  void SetZoneHours(int8_t hours);
  bool SummerTime() const { return summerTime_; }
  void SetSummerTime(bool on);
  int32_t TimeZoneSecs() const { return zoneHours_ * 3600; }

  int32_t UTCToLocal(int32_t t) const;
  int32_t LocalToUTC(int32_t t) const;

  // Millisecond timers: see the free functions below.
  void MsTimerStart(uint16_t& timer, uint16_t delayMs) const;
  uint16_t MsTimerLeft(uint16_t& timer) const;
  int32_t MsTimerLap(uint16_t& stamp) const;
  // Second timers count on the uptime.
  void SecTimerStart(int32_t& timer, int32_t delaySecs) const;
  bool SecTimerDone(int32_t due) const { return uptime_ >= due; }

 private:
  TClockSource* source_;
  int32_t now_ = 0;
  int32_t uptime_ = 0;
  int32_t bootTime_ = 0;
  int64_t startMonotonicMs_ = 0;
  bool startPending_ = true;
  uint16_t ms_ = 0;
  uint16_t msOfMinute_ = 0;
  uint8_t defaultDateFormat_ = 2;
  int8_t zoneHours_ = 0;
  bool summerTime_ = false;
  bool localCacheValid_ = false;
  int32_t localCacheUTC_ = 0;
  int32_t localCacheLocal_ = 0;
};

// The station's clock. Everything that needs the time reads it here.
TKernelClock& KernelClock();

// ---------------------------------------------------------------------------
// Clock operations on KernelClock()

inline void ClockInit() { KernelClock().Init(); }
inline void ClockTick() { KernelClock().Tick(); }
inline bool ClockRefresh() {
  KernelClock().Tick();
  return true;
}
inline bool ClockAdopt(int32_t utc, uint16_t toleranceSecs) {
  return KernelClock().Adopt(utc, toleranceSecs);
}
inline bool ClockAdoptLocal(int32_t local, uint16_t toleranceSecs) {
  return KernelClock().AdoptLocal(local, toleranceSecs);
}
inline int32_t UTCNow() { return KernelClock().UTCNow(); }
inline int32_t LocalNow() { return KernelClock().LocalNow(); }
inline int32_t UptimeSecs() { return KernelClock().UptimeSecs(); }
// UTC seconds of the last Init: the station's start time.
inline int32_t ClockBootTime() { return KernelClock().BootTime(); }
// Millisecond of the current (real-time) second, 0..999.
inline uint16_t NowMs() { return KernelClock().NowMs(); }
// Millisecond of the current monotonic minute, 0..59999: the timer base.
inline uint16_t MsOfMinute() { return KernelClock().MsOfMinute(); }
inline uint8_t DefaultDateFormat() { return KernelClock().DefaultDateFormat(); }
inline int32_t TimeZoneSecs() { return KernelClock().TimeZoneSecs(); }

// Local time: UTC plus the zone hours (not for values under one day) and,
// with summer time on, one hour from the last Sunday of March 02:00 to the
// last Sunday of October 02:00, both in standard local time. 0 stays 0.
// Going back, a local time in the hour that repeats in October reads as
// standard time; a local time in the hour skipped in March reads as summer
// time.
inline int32_t UTCToLocal(int32_t t) { return KernelClock().UTCToLocal(t); }
inline int32_t LocalToUTC(int32_t t) { return KernelClock().LocalToUTC(t); }

// True when t lies at least n seconds away from now, on either side.
bool FarFromUTCNow(int32_t t, int32_t n);
bool FarFromLocalNow(int32_t t, int32_t n);

// ---------------------------------------------------------------------------
// Millisecond timers
//
// A timer is one 16-bit word holding its due millisecond of the minute
// (0..60000; 60000 is the start of the next minute). 0xFFFF marks a timer
// that is stopped or has fallen due. A timer is armed at most 40,000 ms
// ahead and must be read less than 20 s after it falls due: read later, it
// looks armed again until the minute comes round.

inline constexpr uint16_t kMsTimerStopped = 0xFFFF;
inline constexpr uint16_t kMsTimerMaxDelay = 40000;

inline void MsTimerStart(uint16_t& timer, uint16_t delayMs) {
  KernelClock().MsTimerStart(timer, delayMs);
}
// Milliseconds left; a timer found due is set to 0xFFFF and gives 0.
inline uint16_t MsTimerLeft(uint16_t& timer) { return KernelClock().MsTimerLeft(timer); }
inline bool MsTimerDone(uint16_t& timer) { return MsTimerLeft(timer) == 0; }
inline void MsTimerStop(uint16_t& timer) { timer = kMsTimerStopped; }
// Milliseconds since the stamp, which is then set to now; -1 for 40,000 ms
// or more. The answer is 32-bit: 16 bits cannot hold 32768..39999.
inline int32_t MsTimerLap(uint16_t& stamp) { return KernelClock().MsTimerLap(stamp); }

// Second timers: the uptime at which they fall due. A zeroed timer is due.
inline void SecTimerStart(int32_t& timer, int32_t delaySecs) {
  KernelClock().SecTimerStart(timer, delaySecs);
}
inline bool SecTimerDone(int32_t due) { return KernelClock().SecTimerDone(due); }

// ---------------------------------------------------------------------------
// Calendar

// A date; the year counts from 2000. Default: the cleared record,
// 2000-01-01 00:00:00.000.
struct TDateRec {
  uint8_t year = 0;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint16_t ms = 0;

  friend bool operator==(const TDateRec&, const TDateRec&) = default;
};

inline constexpr int kCalendarFirstYear = 2000;
inline constexpr int kCalendarLastYear = 2059;
inline constexpr int32_t kSecsPerDay = 86400;

// Year arguments: 0..59 or 2000..2059.
bool IsCalendarYear(int year);
// 0..59 for a calendar year; 0 (2000) for any other value.
int YearSince2000(int year);
bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);
// 1..366; 0 for a month outside 1..12.
int DayOfYear(const TDateRec& rec);
int DayOfYearYMD(int year, int month, int day);
int DayOfYearSecs(int32_t t);
// 1 Monday .. 7 Sunday.
int DayOfWeek(int32_t t);
// ISO 8601 week number 1..53.
int WeekOfYear(int32_t t);

// Fields clamped into range. A year outside the calendar gives the cleared
// record (no time) rather than a wrong date in 2000.
TDateRec MakeDateRec(int year, int month, int day, int hour, int minute, int second, int ms);
TDateRec ClearDateRec();
TDateRec GetLocalDateRec();
// Milliseconds dropped. Years past 2068 saturate at the last kernel second.
int32_t DateRecToSecs(const TDateRec& rec);
// A negative time counts as 0; milliseconds 0.
TDateRec SecsToDateRec(int32_t t);
int32_t EncodeSecs(int year, int month, int day, int hour, int minute, int second, int ms = 0);
// 1 January 00:00:00 of a year (0 for a year outside the calendar).
int32_t YearStartSecs(int year);
// 00:00:00 of a day of the year; 0 when the day is 0, past the year's last
// day, or the year lies outside the calendar.
int32_t YearDaySecs(int year, int dayOfYear);
int32_t DayStart(int32_t t);
int32_t TruncToDay(int32_t t);
int32_t TimeOfDay(int32_t t);
int32_t WeekStart(int32_t t);
int32_t MonthStart(int32_t t);
int32_t YearStart(int32_t t);
