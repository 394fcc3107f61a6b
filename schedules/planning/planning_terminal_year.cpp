// The yearly planning on an operator terminal, after the steps of the other
// plannings (planning_terminal.cpp): from the home screen a month of day
// types (step 33, screen 9), a week's days to give a day type (35, screen
// 10), and a day type's programme (37, screen 11) with its period list (41)
// and range editor (39), which writes into the day type's profile.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_terminal.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_ress.h"
#include "schedules/planning/planning_terminal_screens.h"
#include "schedules/planning/planning_text.h"
#include "tree/users/user.h"

namespace {

// Draws an operator terminal's screens for a yearly planning and acts on their keys. TermOwnStep
// draws the page of the current step and then waits for a key; each page method records its screen
// in term_.Screen, by which TermOwnKey later interprets the key and chooses the next step. The
// month shown, week offset, chosen day type and ticked days stay in members between steps, so a
// page must be entered through the key that sets them up. Changes reach the planning only when the
// week-days or range screen is confirmed with key 9.
enum : int16_t {
  kStepPeriodList = 20,
  kStepMonth = 33,
  kStepMonthRedraw = 34,
  kStepWeekDays = 35,
  kStepWeekDaysRedraw = 36,
  kStepDayType = 37,
  kStepDayTypeRedraw = 38,
  kStepDayTypeRange = 39,
  kStepDayTypeRangeRedraw = 40,
  kStepList = 41,
  kStepListRedraw = 42,
};

constexpr int32_t kDay = 86400;
// These years bound only the paging of the month screen.
constexpr int kFirstYear = 2007;
constexpr int kLastYear = 2049;

// The record's year counts from kCalendarFirstYear, and the remainder by 100 keeps two digits: 7
// March of year 24 gives "07/03/24".
std::string ShortDate(int32_t t) {
  const TDateRec d = SecsToDateRec(t);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", d.day, d.month, d.year % 100);
  return text;
}

}  // namespace

// Steps back from the first of the month to day 1 of its week, then forward by whole weeks. If the
// month begins on weekday 2, week 0 starts one day before the month, and offset 2 starts 14 days
// after that.
int32_t TNodRessPlanningA::TermWeekStart() const {
  const int32_t first = term_month_ - (DayOfWeek(term_month_) - 1) * kDay;
  return first + 7 * kDay * term_week_offset_;
}

std::string TNodRessPlanningA::TermWeekTitle() const {
  const int32_t start = TermWeekStart();
  return ShortDate(start) + " - " + ShortDate(start + 6 * kDay);
}

// Returns false for a step that is not one of these pages, leaving step.Step untouched for the
// caller. A step and its redraw twin draw the same page.
bool TNodRessPlanningA::TermOwnStep(TTerminalStep& step, TVUIDisplay& display) {
  switch (step.Step) {
    case kStepMonth:
    case kStepMonthRedraw:
      TermMonthPage(step, display);
      break;
    case kStepWeekDays:
    case kStepWeekDaysRedraw:
      TermWeekDaysPage(step, display);
      break;
    case kStepDayType:
    case kStepDayTypeRedraw:
      TermDayTypePage(step, display);
      break;
    case kStepDayTypeRange:
    case kStepDayTypeRangeRedraw:
      term_.Title = Text(kPlnTextEdition) + " (2/2)";
      TermRangeScreen(display, Text(kPlnTextPeriod) + ": " + TermPeriodText(term_.Period));
      // The period and range screens also serve other steps, so TermOwnKey compares ReturnStep to
      // know that the key belongs to the yearly planning.
      term_.ReturnStep = kStepDayTypeRangeRedraw;
      step.BackStep = kStepDayType;
      break;
    case kStepList:
    case kStepListRedraw:
      term_.Title = Text(kPlnTextEdition) + " (1/2)";
      // Set before the call so that TermPeriodList sees the redraw step; the wait step replaces it
      // after the switch.
      step.Step = kStepListRedraw;
      TermPeriodList(step, display);
      term_.ReturnStep = kStepListRedraw;
      step.BackStep = kStepDayType;
      break;
    default:
      return false;
  }
  step.Step = kTermStepWaitKey;
  return true;
}

// Works without a yearly planning too: the days then take type 0 and a white ground.
void TNodRessPlanningA::TermMonthPage(TTerminalStep& step, TVUIDisplay& display) {
  auto* year = NodCast<TNodPlanningYear>(Planning());
  const TDateRec m = SecsToDateRec(term_month_);
  display.BeginFrame();
  display.TitledFrame(GetCaption());
  display.TextAt(10, 42, 0, Text(kPlnTextTypicalDays));
  display.TextAt(120, 42, 0,
                 std::string(MonthName(m.month)) + " " + IntToText(kCalendarFirstYear + m.year));
  VUISoftKey(250, 40, 30, 24, display, 10, 118, 122, "<");
  VUISoftKey(285, 40, 30, 24, display, 9, 117, 121, ">");
  VUISoftKey(10, 205, 80, 28, display, 8, kKeyImage, kKeyPressed, Text(kPlnTextDayType));
  for (int d = 1; d <= 7; ++d)
    display.TextAt(40 + 36 * (d - 1), 68, 0, std::string(DayName(d)).substr(0, 3) + ".");
  // The same start as TermWeekStart with offset 0, so row n of the grid is the week that key 11 +
  // n selects.
  const int32_t first = term_month_ - (DayOfWeek(term_month_) - 1) * kDay;
  // Cut to midnight, because the cells hold midnights and are compared for equality.
  const int32_t today = LocalNow() - LocalNow() % kDay;
  for (int row = 0; row < 5; ++row) {
    const int y = 84 + 24 * row;
    VUISoftKey(0, y, 36, 22, display, uint8_t(11 + row), kKeyImage, kKeyPressed, {});
    for (int d = 0; d < 7; ++d) {
      const int32_t t = first + (7 * row + d) * kDay;
      const TDateRec date = SecsToDateRec(t);
      // DayType takes the year as an offset, while DayOfYearYMD needs the full year to place days
      // after February in leap years.
      const int type = year != nullptr
                           ? year->DayType(date.year, DayOfYearYMD(kCalendarFirstYear + date.year,
                                                                   date.month, date.day))
                           : 0;
      const uint32_t colour = year != nullptr ? ColourOf(year->DayTypeColor(type)) : 0xFFFFFF;
      // Today gets the inverted colour, with the mask keeping 24 bits: 0x00FF00 becomes 0xFF00FF.
      display.SetColour(t == today ? ~colour & 0xFFFFFF : colour);
      display.Rectangle(40 + 36 * d, y, 34, 22, true);
      // Only days of the displayed month get a black outline; the neighbouring months' days that
      // fill up the weeks do not.
      if (date.month == m.month) {
        display.SetColour(0x000000);
        display.Rectangle(40 + 36 * d, y, 34, 22, false);
      }
      display.TextAt(44 + 36 * d, y + 4, 0, IntToText(date.day));
    }
  }
  display.EndFrame();
  step.BackStep = 0;
  term_.Screen = kScreenMonth;
}

void TNodRessPlanningA::TermWeekDaysPage(TTerminalStep& step, TVUIDisplay& display) {
  auto* year = NodCast<TNodPlanningYear>(Planning());
  // term_day_type_ counts from 1 and DayTypeNode from 0.
  TNodPlanningDayType* type = year != nullptr ? year->DayTypeNode(term_day_type_ - 1) : nullptr;
  display.BeginFrame();
  display.TitledFrame(TermWeekTitle() + ": " + Text(kPlnTextEdition) + " (2/2)");
  VUISoftKey(10, 45, 60, 28, display, 8, kKeyImage, kKeyPressed, "7j");
  VUISoftKey(250, 45, 60, 28, display, 9, kKeyImage, kKeyPressed, "OK");
  display.TextAt(10, 80, 300,
                 Text(kPlnTextDayType) + ": " + (type != nullptr ? type->AsText() : "????"));
  // Two keys to a row: d = 3 lands at x 165, y 130 with code 13. TermOwnKey subtracts 10 from the
  // code to find the day again.
  for (int d = 0; d < 7; ++d)
    display.ToggleKey(10 + 155 * (d % 2), 100 + 30 * (d / 2), 145, 26, uint8_t(10 + d),
                      term_days_[size_t(d)], DayName(d + 1));
  display.EndFrame();
  step.BackStep = kStepDayType;
  term_.Screen = kScreenWeekDays;
}

// Serves both the day type list and the first step of editing a week; term_week_mode_ changes only
// the title.
void TNodRessPlanningA::TermDayTypePage(TTerminalStep& step, TVUIDisplay& display) {
  auto* year = NodCast<TNodPlanningYear>(Planning());
  TNodPlanningDayType* type = year != nullptr ? year->DayTypeNode(term_day_type_ - 1) : nullptr;
  display.BeginFrame();
  display.TitledFrame(term_week_mode_ ? TermWeekTitle() + " " + Text(kPlnTextEdition) + " (1/2)"
                                      : Text(kPlnTextDayTypeList));
  VUISoftKey(250, 45, 60, 24, display, 8, kKeyImage, kKeyPressed, Text(kPlnTextLegend));
  if (type != nullptr) {
    display.SetColour(ColourOf(year->DayTypeColor(term_day_type_ - 1)));
    display.TextAt(50, 80, 200, type->AsText());
    VUISoftKey(10, 110, 140, 28, display, 9, kKeyImage, kKeyPressed, Text(kPlnTextEdition));
    VUISoftKey(170, 110, 140, 28, display, 10, kKeyImage, kKeyPressed, "7j");
    TNodPropPlanningDay* profile = type->Profile();
    TermDayBar(display, profile != nullptr ? &profile->Profile() : nullptr, 150, false);
  }
  // An arrow appears only when there is a neighbour: with two day types, the first shows only ">"
  // and the second only "<".
  if (year != nullptr && term_day_type_ < year->DayTypeCount())
    VUISoftKey(285, 75, 30, 24, display, 11, 117, 121, ">");
  if (term_day_type_ > 1) VUISoftKey(5, 75, 30, 24, display, 12, 118, 122, "<");
  display.EndFrame();
  step.BackStep = kStepMonth;
  term_.Screen = kScreenDayType;
}

// True means the key is dealt with, even if nothing changed, as when a command needs a right the
// user lacks. False leaves it to the caller.
bool TNodRessPlanningA::TermOwnKey(TTerminalStep& step, TVUIDisplay& display) {
  (void)display;
  auto* year = NodCast<TNodPlanningYear>(Planning());
  if (year == nullptr) return false;
  const uint8_t key = step.Key;
  switch (term_.Screen) {
    case kScreenHome:
      if (key != 10) return false;
      term_day_type_ = 1;
      term_month_ = MonthStart(LocalNow());
      step.Step = kStepMonth;
      return true;
    case kScreenMonth:
      if (key == 8) {
        term_week_mode_ = false;
        step.Step = kStepDayType;
      } else if (key == 9 || key == 10) {
        // Adding 31 days to the first of a month always reaches the next month, and one day less
        // reaches the previous one; MonthStart then returns to the first. From 1 February of a
        // common year this goes through 4 March to 1 March.
        const int32_t next = MonthStart(key == 9 ? term_month_ + 31 * kDay : term_month_ - kDay);
        const int y = kCalendarFirstYear + SecsToDateRec(next).year;
        if (y >= kFirstYear && y <= kLastYear) term_month_ = next;
        step.Step = kStepMonthRedraw;
      } else if (key >= 11 && key <= 17 && step.MayCommand) {
        // Ticks from an earlier week are cleared here, so they cannot be applied to this one.
        term_week_offset_ = key - 11;
        term_days_ = {};
        term_week_mode_ = true;
        step.Step = kStepDayType;
      }
      return true;
    case kScreenWeekDays:
      if (!step.MayCommand) return true;
      if (key == 8) {
        // Only ticks all seven days; key 9 is still needed to write them.
        term_days_.fill(true);
        step.Step = kStepWeekDaysRedraw;
      } else if (key == 9) {
        TNodPlanningDayType* type = year->DayTypeNode(term_day_type_ - 1);
        const int32_t start = TermWeekStart();
        // A missing day type writes nothing. Each date is converted on its own, so a week across
        // 31 December writes into both years. What is stored is the type's Number(), not its
        // position in the list.
        for (int d = 0; d < 7 && type != nullptr; ++d) {
          if (!term_days_[size_t(d)]) continue;
          const TDateRec date = SecsToDateRec(start + d * kDay);
          if (year->SetDayType(date.year,
                               DayOfYearYMD(kCalendarFirstYear + date.year, date.month, date.day),
                               type->Number()))
            year->NoteModified(step.User != nullptr ? step.User->NodId() : 0);
        }
        step.Step = kStepMonth;
      } else if (key >= 10 && key <= 16) {
        term_days_[size_t(key - 10)] = !term_days_[size_t(key - 10)];
        step.Step = kStepWeekDaysRedraw;
      }
      return true;
    case kScreenDayType:
      if (key == 8) {
        // Set here because TermOwnStep does not handle kStepPeriodList. With Pick false the list
        // is a legend, and its keys choose no period for the range editor.
        step.BackStep = kStepDayType;
        term_.Pick = false;
        term_.Title = Text(kPlnTextPeriodList);
        step.Step = kStepPeriodList;
      } else if (key == 9 && step.MayCommand) {
        term_.Weekday = 1;
        term_.Pick = true;
        step.Step = kStepList;
      } else if (key == 10 && step.MayCommand) {
        term_days_ = {};
        step.Step = kStepWeekDays;
      } else if (key == 11 || key == 12) {
        // The inner max keeps the upper bound at 1 or more, since clamp requires it not to fall
        // below the lower one even with no day types.
        term_day_type_ =
            std::clamp(term_day_type_ + (key == 11 ? 1 : -1), 1, std::max(1, year->DayTypeCount()));
        step.Step = kStepDayTypeRedraw;
      }
      return true;
    case kScreenPeriods:
      if (term_.ReturnStep != kStepListRedraw || key < 8 || key > 15 || !term_.Pick) return false;
      // Eight periods to a page, with pages counted from 1: key 8 on page 1 gives period 0, and on
      // page 2 period 8.
      term_.Period = key + 8 * term_.ListPage - 16;
      term_.StartHour = term_.StartMinute = term_.EndHour = term_.EndMinute = 0;
      step.Step = kStepDayTypeRange;
      return true;
    case kScreenRange: {
      // Only key 9 is taken here; the other keys go back to the caller.
      if (term_.ReturnStep != kStepDayTypeRangeRedraw || key != 9) return false;
      if (!step.MayCommand) return true;
      TNodPlanningDayType* type = year->DayTypeNode(term_day_type_ - 1);
      TNodPropPlanningDay* profile = type != nullptr ? type->Profile() : nullptr;
      // The range goes into the day type's own profile, so it applies to the dates that carry this
      // type, not just to the week in view. The modification is noted only if SetRange succeeds,
      // with user 0 when nobody is logged in.
      if (profile != nullptr &&
          profile->SetRange(uint8_t(term_.Period), term_.StartHour, term_.StartMinute,
                            term_.EndHour, term_.EndMinute))
        year->NoteModified(step.User != nullptr ? step.User->NodId() : 0);
      step.Step = kStepDayType;
      return true;
    }
    default:
      return false;
  }
}
