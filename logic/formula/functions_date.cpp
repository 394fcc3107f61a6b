// Date and time functions (112-135): station times (seconds since
// 2000-01-01) to calendar fields and texts and back, the clock, and asking
// the clock to adopt a time.
#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "logic/formula/function_table.h"
#include "tree/core/node.h"

namespace {

// A missing argument reads as time 0; times before 2000 count as 0.
int32_t NextTime(TEvalCall& c) {
  return std::max(c.NextLong(), 0);
}

template <int (*Field)(const TDateRec&)>
void FnField(TEvalCall& c) {
  c.Out.SetNumber(Field(SecsToDateRec(NextTime(c))));
}
int YearOf(const TDateRec& r) {
  return r.year;
}
int MonthOf(const TDateRec& r) {
  return r.month;
}
int DayOf(const TDateRec& r) {
  return r.day;
}
int HourOf(const TDateRec& r) {
  return r.hour;
}
int MinuteOf(const TDateRec& r) {
  return r.minute;
}
int SecondOf(const TDateRec& r) {
  return r.second;
}
int DayOfYearOf(const TDateRec& r) {
  return DayOfYear(r);
}
int MonthDaysOf(const TDateRec& r) {
  return DaysInMonth(r.year, r.month);
}

void FnDayOfWeek(TEvalCall& c) {
  c.Out.SetNumber(DayOfWeek(NextTime(c)));
}
void FnWeekOfYear(TEvalCall& c) {
  c.Out.SetNumber(WeekOfYear(NextTime(c)));
}

template <int Format>
void FnFormat(TEvalCall& c) {
  c.Out.SetText(FormatSecs(NextTime(c), Format));
}

void FnDate(TEvalCall& c) {
  const int32_t t = NextTime(c);
  // A second argument, whatever its value, asks for the short year.
  c.Out.SetText(FormatSecs(t, c.NextArg() ? 3 : 4));
}

void FnClock(TEvalCall& c) {
  c.Out.SetNumber(LocalNow());
}
void FnClockGMT(TEvalCall& c) {
  c.Out.SetNumber(UTCNow());
}

// VumoTime[;DeltaSec]: false for time 0 or no argument.
template <bool Local>
void FnClockSet(TEvalCall& c) {
  const int32_t t = c.NextLong();
  const int32_t delta = c.NextArg() ? std::clamp(ValLong(c.Arg()), 0, 65535) : 5;
  c.Out.SetBool(false);
  if (t <= 0) return;
  c.Out.SetBool(c.Owner->AdoptClock(Local ? LocalToUTC(t) : t, uint16_t(delta)));
}

template <int32_t (*Convert)(int32_t)>
void FnConvert(TEvalCall& c) {
  if (!c.NextArg()) return;  // no argument: error
  c.Out.SetNumber(Convert(std::max(ValLong(c.Arg()), 0)));
}
int32_t ToLocal(int32_t t) {
  return UTCToLocal(t);
}
int32_t ToUTC(int32_t t) {
  return LocalToUTC(t);
}

template <int Format>
void FnParse(TEvalCall& c) {
  TShortText s;
  c.Out.SetNumber(ParseSecs(c.NextText(s), Format));
}

constexpr TEvalFnImpl kDateImpls[] = {
    {112, FnField<YearOf>},
    {113, FnField<MonthOf>},
    {114, FnField<DayOf>},
    {115, FnField<HourOf>},
    {116, FnField<MinuteOf>},
    {117, FnField<SecondOf>},
    {118, FnField<DayOfYearOf>},
    {119, FnDayOfWeek},
    {120, FnWeekOfYear},
    {121, FnField<MonthDaysOf>},
    {122, FnDate},
    {123, FnFormat<6>},
    {124, FnFormat<2>},
    {125, FnClock},
    {126, FnClockGMT},
    {127, FnClockSet<true>},
    {128, FnClockSet<false>},
    {129, FnConvert<ToLocal>},
    {130, FnConvert<ToUTC>},
    {131, FnFormat<8>},
    {132, FnParse<8>},
    {133, FnParse<4>},
    {134, FnParse<6>},
    {135, FnParse<2>},
};

}  // namespace

void RegisterDateFunctions() {
  RegisterEvalFunctions(kDateImpls);
}
