// The planning resources on an operator display terminal: a small step
// machine over the screens below, driven by the terminal's resource page
// (resources/ress_terminal.h).
//  1 home: forcing keys and the way to the programme;
//  2 the period list (8 a page), to pick a period;
//  3 the return-to-automatic choice of a forcing;
//  4 the day (or week) programme as bars of quarter-hours;
//  5 the range editor: start and end, by keys or typed numbers.
// Every drawing step ends waiting for a key (step 4); a key either redraws
// (6 or the screen's return step) or goes to another step.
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

// Draws a planning and edits it from a terminal, one step per call. A drawing step records in
// term_.Screen what is shown, and the next key is read against that screen and answered by storing
// the following step in step.Step. Between calls term_ carries the page, the picked period and
// weekday, the edited times and ReturnStep, the step that redraws a list or the range editor.
// Edited times stay there until TermApplyRange writes them to the planning. Steps, keys and texts
// are first offered to TermOwnStep, TermOwnKey and TermOwnText, which a derived resource can use
// to put its own screens in front.
enum : int16_t {
  kStepForcingList = 20,
  kStepForcingReturn = 21,
  kStepDays = 22,
  kStepRangeEdit = 23,
  kStepRangeRedraw = 24,
  kStepEditList = 30,
  kStepEditListRedraw = 31,
  kStepForcingDone = 43,
};

// Key numbers are reused from screen to screen, so a value means nothing without term_.Screen: 10
// opens the programme on the home screen, is Tuesday on the day screen and raises the start hour
// in the range editor.
enum : uint8_t {
  kKeyPrevious = 3,
  kKeyNext = 4,
  kKeyFirst = 8,
  kKeyApply = 9,
  kKeyPlanning = 10,
  kKeyLast = 15,
  kFieldStartHour = 18,
  kFieldEndHour = 19,
  kFieldStartMinute = 20,
  kFieldEndMinute = 21,
};

// The rows of a page take the keys kKeyFirst to kKeyLast, 8 to 15, and the 16 in TermKey's period
// formula also assumes eight rows. Changing the page size means changing those too.
constexpr int kPeriodsPerPage = 8;
constexpr uint32_t kBandColour = 0x303030;
constexpr int kBarX = 40;
// With 96 boxes of 2 pixels and 11 gaps of 2, a bar is 214 pixels wide and ends at x 254.
constexpr int kBoxWidth = 2;
constexpr int kBarHeight = 14;

std::string FieldDigits(int v) {
  // The unset value is tested before formatting, otherwise it would be shown as the number 99.
  if (v == kUnset) return "--";
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

// Minutes typed on the terminal snap to a quarter: down below 7 past it,
// up from 7, 60 giving 0.
int TerminalMinuteRound(std::string_view text) {
  // The clamp comes before the rounding, so "75" is taken as 59, rounds up to 60 and ends as 0.
  // The hour is not carried: rounding up past the hour gives minute 0 of the same hour.
  const int m = std::clamp(TextToIntLoose(text), 0, 59);
  const int r = m % 15 < 7 ? m - m % 15 : m - m % 15 + 15;
  return r % 60;
}

}  // namespace

// ---- the step machine ----------------------------------------------------------------------

void TNodRessPlanning::TerminalPageStep(TTerminalStep& step, TVUIDisplay& display) {
  // The other methods use planning_ without testing it and rely on this check. Without a planning
  // nothing is drawn and the step stays as it was.
  if (planning_ == nullptr) return;
  // A step handled here has already set its own next step, so the switch and the final change to
  // waiting must both be skipped.
  if (TermOwnStep(step, display)) return;
  switch (step.Step) {
    case kTermStepOpen:
    case kTermStepRedraw:
      if (step.Step == kTermStepOpen) term_.ListPage = 1;
      TermHome(step, display);
      break;
    case kTermStepWaitKey:
      // Key and text steps return instead of breaking, because their handlers choose the next step
      // and the assignment after the switch would overwrite it.
      TermKey(step, display);
      return;
    case kTermStepText:
      TermText(step);
      return;
    case kStepForcingList:
    case kStepEditList:
    case kStepEditListRedraw:
      TermPeriodList(step, display);
      break;
    case kStepForcingReturn:
      TermForcingReturn(step, display);
      break;
    case kStepForcingDone:
      // This step is where "back" leads from the return-to-automatic screen. The step is renamed
      // to kStepForcingList before drawing, because TermPeriodList would otherwise take its
      // editing branch and set BackStep to the day screen.
      step.BackStep = 0;
      step.Step = kStepForcingList;
      TermPeriodList(step, display);
      break;
    case kStepDays:
      TermDays(step, display);
      break;
    case kStepRangeEdit:
    case kStepRangeRedraw:
      TermRangeEditor(step, display);
      break;
    default:
      return;
  }
  step.Step = kTermStepWaitKey;
}

// Text of one row of the period list, where position counts from 0 over both pages. Here a row's
// position is the period number itself; a resource that numbers its periods differently overrides
// this.
std::string TNodRessPlanning::TermListText(int position) {
  return TermPeriodText(position);
}

std::string TNodRessPlanning::TermPeriodText(int period) {
  if (planning_->Period(period) == nullptr) return "????";
  return planning_->PeriodText(period);
}

void TNodRessPlanning::TermHome(TTerminalStep& step, TVUIDisplay& display) {
  display.BeginFrame();
  display.TitledFrame(GetCaption());
  // The same two conditions are tested again in TermKey, so a key number arriving without its
  // toggle on the screen has no effect.
  if (step.MayCommand && TermHasForcing()) {
    display.ToggleKey(10, 60, 140, 32, kKeyFirst, planning_->Manual() == TNodPlanning::kAutomatic,
                      Text(kPlnTextAutomatic));
    display.ToggleKey(170, 60, 140, 32, kKeyApply, planning_->Manual() != TNodPlanning::kAutomatic,
                      Text(kPlnTextForcedManual));
  }
  display.SetColour(kBandColour);
  display.Rectangle(0, 125, 320, 19, true);
  VUISoftKey(10, 160, 140, 32, display, kKeyPlanning, kKeyImage, kKeyPressed,
             Text(kPlnTextPlanningWord));
  display.EndFrame();
  term_.Screen = kScreenHome;
}

// Shared by forcing, the legend and the programme editor. The forcing branch leaves BackStep and
// the title as the caller set them, while the editing branch sets its own. term_.ReturnStep then
// tells TermKey which use the list was opened for.
void TNodRessPlanning::TermPeriodList(TTerminalStep& step, TVUIDisplay& display) {
  switch (step.Step) {
    case kStepForcingList:
      term_.ReturnStep = kStepForcingList;
      break;
    // The title is built when the list is entered and kept in term_, so kStepEditListRedraw can
    // page through the list without building it again.
    case kStepEditList:
      term_.Title = ((NodCast<TNodPlanningWeek>(planning_) != nullptr)
                         ? std::string(DayName(term_.Weekday)) + " "
                         : std::string()) +
                    Text(kPlnTextEdition) + " (1/2)";
      [[fallthrough]];
    default:
      step.BackStep = kStepDays;
      term_.ReturnStep = kStepEditListRedraw;
      break;
  }
  display.BeginFrame();
  display.TitledFrame(term_.Title);
  const int first = (term_.ListPage - 1) * kPeriodsPerPage;
  for (int k = 0; k < kPeriodsPerPage; ++k) {
    const int period = first + k;
    // Periods run from 0 to 14: page 1 shows 0 to 7, and page 2 shows 8 to 14 with its last row
    // left out.
    if (period > 14) break;
    const int y = 45 + 24 * k;
    if (TermHasForcing()) {
      display.SetColour(ColourOf(planning_->PeriodColor(period)));
      display.Rectangle(10, y, 18, 18, true);
    }
    // Without Pick the list is a plain legend: no soft keys are drawn and TermKey ignores the row
    // keys.
    if (term_.Pick)
      VUISoftKey(34, y, 180, 22, display, uint8_t(kKeyFirst + k), kKeyImage, kKeyPressed, {});
    display.TextAt(40, y + 4, 170, TermListText(period));
  }
  VUISoftKey(250, 60, 54, 28, display, kKeyPrevious, 118, 122, {});
  VUISoftKey(250, 194, 54, 28, display, kKeyNext, 117, 121, {});
  display.EndFrame();
  term_.Screen = kScreenPeriods;
}

// Drawing this screen forces nothing yet. The picked period waits in term_.Period until Yes or No
// is pressed, so leaving by "back" before that keeps the planning as it was. The toggles show the
// planning's present setting.
void TNodRessPlanning::TermForcingReturn(TTerminalStep& step, TVUIDisplay& display) {
  display.BeginFrame();
  display.TitledFrame(Text(kPlnTextManualForcing) + " (2/2)");
  display.TextAt(10, 60, 300, Text(kPlnTextPeriod) + ": " + TermPeriodText(term_.Period));
  display.TextAt(10, 90, 300, Text(kPlnTextReturnAutoNext) + " :");
  display.ToggleKey(10, 120, 140, 32, kKeyFirst, planning_->ReturnAuto(), Text(kPlnTextYes));
  display.ToggleKey(170, 120, 140, 32, kKeyApply, !planning_->ReturnAuto(), Text(kPlnTextNo));
  display.EndFrame();
  step.BackStep = kStepForcingDone;
  term_.Screen = kScreenReturn;
}

// Draws one day as 96 boxes, slots counted from 1, each in the colour of its period. A missing
// profile is drawn as period 0 throughout. With today set, a frame marks the current quarter-hour.
void TNodRessPlanning::TermDayBar(TVUIDisplay& display, const TDayProfile* profile, int y,
                                  bool today) {
  const int now_slot = QuarterOfTime(LocalNow() % 86400);
  for (int s = 1; s <= kDaySlots; ++s) {
    const int period = profile != nullptr ? DayProfileSlot(*profile, s) : 0;
    // 12 groups of 8 boxes with a gap between groups.
    const int x = kBarX + (s - 1) * kBoxWidth + ((s - 1) / 8) * 2;
    display.SetColour(ColourOf(planning_->PeriodColor(period)));
    display.Rectangle(x, y, kBoxWidth, kBarHeight, true);
  }
  for (int hour = 0; hour < 24; hour += 4)
    display.TextAt(kBarX + hour * 4 * kBoxWidth + (hour / 2) * 2, y + kBarHeight + 1, 0,
                   IntToText(hour));
  if (today) {
    const int x = kBarX + (now_slot - 1) * kBoxWidth + ((now_slot - 1) / 8) * 2;
    display.SetColour(0x000000);
    display.Rectangle(x, y - 3, kBoxWidth, kBarHeight + 6, false);
  }
}

void TNodRessPlanning::TermDays(TTerminalStep& step, TVUIDisplay& display) {
  display.BeginFrame();
  display.TitledFrame(GetCaption());
  VUISoftKey(250, 45, 60, 24, display, kKeyFirst, kKeyImage, kKeyPressed, Text(kPlnTextLegend));
  const int today = DayOfWeek(LocalNow());
  auto* week = NodCast<TNodPlanningWeek>(planning_);
  auto* day = NodCast<TNodPlanningDay>(planning_);
  if (week != nullptr) {
    // Page 1 holds days 1 to 5 and page 2 days 6 and 7. Rows restart at the top on each page, but
    // the keys follow the day number, so day 6 keeps key 14.
    const int first = term_.WeekPage == 1 ? 1 : 6;
    const int last = term_.WeekPage == 1 ? 5 : 7;
    for (int d = first; d <= last; ++d) {
      const int y = 75 + 32 * (d - first);
      TNodPropPlanningDay* p = week->Profile(d);
      // Day keys start one above kKeyFirst, which belongs to the legend. TermKey gets the weekday
      // back as key - 8, so key 10 is day 2.
      VUISoftKey(0, y - 4, 36, 30, display, uint8_t(kKeyFirst + d), kKeyImage, kKeyPressed,
                 std::string(DayName(d)).substr(0, 3));
      TermDayBar(display, p != nullptr ? &p->Profile() : nullptr, y, d == today);
    }
    if (term_.WeekPage == 1)
      VUISoftKey(250, 210, 54, 28, display, kKeyNext, 117, 121, {});
    else
      VUISoftKey(190, 210, 54, 28, display, kKeyPrevious, 118, 122, {});
  } else if (day != nullptr) {
    TNodPropPlanningDay* p = day->Profile();
    VUISoftKey(0, 71, 36, 30, display, uint8_t(kKeyFirst + 1), kKeyImage, kKeyPressed, {});
    // A day planning has one profile for every day, so the current time is marked whatever the
    // weekday.
    TermDayBar(display, p != nullptr ? &p->Profile() : nullptr, 75, true);
  }
  display.EndFrame();
  step.BackStep = 0;
  term_.Screen = kScreenDays;
}

// The title is built on entry and kept for redraws. ReturnStep goes to the redraw step so that
// each key or typed number shows the editor again with the values held in term_.
void TNodRessPlanning::TermRangeEditor(TTerminalStep& step, TVUIDisplay& display) {
  if (step.Step == kStepRangeEdit)
    term_.Title =
        (NodCast<TNodPlanningWeek>(planning_) != nullptr ? std::string(DayName(term_.Weekday)) + " "
                                                         : std::string()) +
        Text(kPlnTextEdition) + " (2/2)";
  TermRangeScreen(display, Text(kPlnTextPeriod) + ": " + TermPeriodText(term_.Period));
  term_.ReturnStep = kStepRangeRedraw;
  step.BackStep = kStepEditList;
}

void TNodRessPlanning::TermRangeScreen(TVUIDisplay& display, std::string_view what) {
  display.BeginFrame();
  display.TitledFrame(term_.Title);
  VUISoftKey(10, 45, 60, 28, display, kKeyFirst, kKeyImage, kKeyPressed, "24h");
  VUISoftKey(250, 45, 60, 28, display, kKeyApply, kKeyImage, kKeyPressed, "OK");
  display.TextAt(10, 82, 300, what);
  display.TextAt(20, 105, 0, Text(kPlnTextBegin));
  display.TextAt(170, 105, 0, Text(kPlnTextEnd));
  // Up keys 10..13 and down keys 14..17 over start hour, start minute, end
  // hour and end minute; the fields 18..21 take typed numbers.
  const int xs[4] = {20, 80, 170, 230};
  // The boxes go from left to right as hour, minute, hour, minute, but the field keys number both
  // hours before both minutes. That is why the second box has key 20 and the third 19.
  const uint8_t fields[4] = {kFieldStartHour, kFieldStartMinute, kFieldEndHour, kFieldEndMinute};
  const int values[4] = {term_.StartHour, term_.StartMinute, term_.EndHour, term_.EndMinute};
  for (int k = 0; k < 4; ++k) {
    VUISoftKey(xs[k], 120, 50, 24, display, uint8_t(10 + k), 118, 122, "+");
    VUISoftKey(xs[k], 200, 50, 24, display, uint8_t(14 + k), 117, 121, "-");
    VUIAddEditField(xs[k], 150, 50, display, false, true, kKeyImage, kKeyPressed, fields[k],
                    FieldDigits(values[k]), 40);
  }
  display.TextAt(72, 162, 0, ":");
  display.TextAt(222, 162, 0, ":");
  display.TextAt(148, 162, 0, "-");
  display.EndFrame();
  term_.Screen = kScreenRange;
}

// ---- keys and texts --------------------------------------------------------------------------

void TNodRessPlanning::TermKey(TTerminalStep& step, TVUIDisplay& display) {
  if (TermOwnKey(step, display)) return;
  const uint8_t key = step.Key;
  switch (term_.Screen) {
    case kScreenHome:
      if (key == kKeyFirst && step.MayCommand && TermHasForcing()) {
        planning_->SetManual(TNodPlanning::kAutomatic);
        step.Step = kTermStepRedraw;
      } else if (key == kKeyApply && step.MayCommand && TermHasForcing()) {
        term_.Pick = true;
        step.BackStep = 0;
        term_.Title = Text(kPlnTextManualForcing) + " (1/2)";
        step.Step = kStepForcingList;
      } else if (key == kKeyPlanning && (NodCast<TNodPlanningWeek>(planning_) != nullptr ||
                                         NodCast<TNodPlanningDay>(planning_) != nullptr)) {
        term_.ListPage = 1;
        term_.WeekPage = 1;
        step.Step = kStepDays;
      }
      return;
    case kScreenPeriods:
      if (key == kKeyPrevious || key == kKeyNext) {
        term_.ListPage = uint8_t(std::clamp(term_.ListPage + (key == kKeyNext ? 1 : -1), 1, 2));
        // Going through ReturnStep redraws the same list with its title and purpose kept. The
        // clamp holds the page at 1 or 2, so a further press at either end draws the same page
        // again.
        step.Step = term_.ReturnStep;
      } else if (key >= kKeyFirst && key <= kKeyLast && term_.Pick) {
        // Key 8 is the first row: on page 1 it gives 8 + 8 - 16 = 0, on page 2 it gives 8 + 16 -
        // 16 = 8.
        term_.Period = key + kPeriodsPerPage * term_.ListPage - 16;
        if (term_.ReturnStep == kStepForcingList) {
          step.Step = kStepForcingReturn;
        } else if (term_.ReturnStep == kStepEditListRedraw) {
          // The editor opens at 00:00 to 00:00, which TermApplyRange takes as the whole day.
          term_.StartHour = term_.StartMinute = term_.EndHour = term_.EndMinute = 0;
          step.Step = kStepRangeEdit;
        }
      }
      return;
    case kScreenReturn:
      if ((key == kKeyFirst || key == kKeyApply) && step.MayCommand) {
        // The period is forced again with either answer, and the screen is redrawn so the toggles
        // show the new setting.
        planning_->SetManual(term_.Period);
        planning_->SetReturnAuto(key == kKeyFirst);
        step.Step = kStepForcingReturn;
      }
      return;
    case kScreenDays:
      if (key == kKeyPrevious || key == kKeyNext) {
        term_.WeekPage = uint8_t(std::clamp(term_.WeekPage + (key == kKeyNext ? 1 : -1), 1, 2));
        step.Step = kStepDays;
      } else if (key == kKeyFirst) {
        // The legend borrows the forcing list step, which keeps the BackStep and title set here.
        // With Pick off, no row can lead on to a forcing.
        step.BackStep = kStepDays;
        term_.Pick = false;
        term_.Title = Text(kPlnTextPeriodList);
        step.Step = kStepForcingList;
      } else if (key > kKeyFirst && key <= kKeyLast && step.MayCommand) {
        term_.Weekday = uint8_t(key - kKeyFirst);
        term_.Pick = true;
        step.Step = kStepEditList;
      }
      return;
    case kScreenRange:
      if (!step.MayCommand) return;
      if (key >= 10 && key <= 17) {
        TermRangeKey(key);
        step.Step = term_.ReturnStep;
      } else if (key >= kFieldStartHour && key <= kFieldEndMinute) {
        // The terminal asks for the number; it comes back as step 5.
        term_.Field = key;
        display.SendTextFrame({});
        step.Step = kTermStepText;
      } else if (key == kKeyFirst) {
        term_.StartHour = term_.StartMinute = term_.EndHour = term_.EndMinute = 0;
        step.Step = term_.ReturnStep;
      } else if (key == kKeyApply) {
        TermApplyRange(step);
      }
      return;
    default:
      return;
  }
}

namespace {

// Seconds of the day of an hour and minute; hour and minute of seconds.
int Secs(int h, int m) {
  return h * 3600 + m * 60;
}

}  // namespace

// Steps one field and wraps it without carrying into its neighbour; the range is then put in order
// as a whole. Start minutes are quarter beginnings (0, 15, 30, 45) and end minutes the last minute
// of a quarter (14, 29, 44, 59).
void TNodRessPlanning::TermRangeKey(uint8_t key) {
  TPlanningTermState& t = term_;
  switch (key) {
    case 10:
      t.StartHour = (t.StartHour + 1) % 24;
      break;
    case 14:
      // Adding 23 steps back by one without going negative: 0 becomes 23 and 8 becomes 7.
      t.StartHour = (t.StartHour + 23) % 24;
      break;
    case 11:
      t.StartMinute = (t.StartMinute + 15) % 60;
      break;
    case 15:
      t.StartMinute = t.StartMinute == 0 ? 45 : t.StartMinute - 15;
      break;
    case 12:
      t.EndHour = (t.EndHour + 1) % 24;
      break;
    case 16:
      t.EndHour = (t.EndHour + 23) % 24;
      break;
    case 13:
      t.EndMinute = t.EndMinute == 0 ? 14 : (t.EndMinute + 15) % 60;
      break;
    case 17:
      // End minutes go down 59, 44, 29, 14 and back to 59. The 14 needs its own case because 14 -
      // 15 is negative, and 0 occurs while the editor still holds its opening 00:00.
      t.EndMinute = t.EndMinute == 0 ? 44 : t.EndMinute == 14 ? 59 : t.EndMinute - 15;
      break;
    default:
      return;
  }
  TermRangeNormalize();
}

// Moves the end when it does not follow the start; the start itself is never changed. Start 10:00
// with end 09:44 gives 36000 + 899 = 36899 seconds, which is 10:14.
void TNodRessPlanning::TermRangeNormalize() {
  TPlanningTermState& t = term_;
  const int start = Secs(t.StartHour, t.StartMinute);
  int end = Secs(t.EndHour, t.EndMinute);
  // An empty range becomes one quarter-hour; an end before the start, the
  // quarter-hour from the start.
  if (start == end && start != 0)
    end += 899;
  else if (end < start)
    end = start + 899;
  // The latest start, 23:45, plus 899 seconds gives exactly 86399, so the end hour stays at 23 at
  // most.
  end = std::min(end, 86399);
  t.EndHour = end / 3600;
  t.EndMinute = end % 3600 / 60;
}

// Writes the edited range to the planning as a start and an exclusive end, then goes back to the
// day screen, where the bars are drawn anew. Other than for a week planning the day is 1.
void TNodRessPlanning::TermApplyRange(TTerminalStep& step) {
  const TPlanningTermState& t = term_;
  const int day = (NodCast<TNodPlanningWeek>(planning_) != nullptr) ? t.Weekday : 1;
  TDateRec start;
  start.day = uint8_t(day);
  start.hour = uint8_t(t.StartHour);
  start.minute = uint8_t(t.StartMinute);
  // The end is inclusive on the screen: a whole day when both are equal,
  // else up to the minute after it.
  int end = (day - 1) * 86400 + Secs(t.EndHour, t.EndMinute);
  const int begin = (day - 1) * 86400 + Secs(t.StartHour, t.StartMinute);
  // Tuesday 10:00 to 10:14 begins at second 122400 of the week; its end, 123240, becomes 123300,
  // which is day 2 at 10:15. An end of 23:59 passes into the next day at 00:00, and that is why
  // the day is computed again from the seconds.
  end += end == begin ? 86400 : 60;
  TDateRec last;
  last.day = uint8_t(end / 86400 + 1);
  last.hour = uint8_t(end % 86400 / 3600);
  last.minute = uint8_t(end % 3600 / 60);
  planning_->SetRange(t.Period, start, false, last);
  if (step.User != nullptr) planning_->NoteModified(step.User->NodId());
  step.Step = kStepDays;
}

void TNodRessPlanning::TermText(TTerminalStep& step) {
  if (TermOwnText(step)) return;
  // An empty text, or a user without the right to command, redraws the editor with its values
  // unchanged.
  if (step.Text.empty() || !step.MayCommand) {
    step.Step = term_.ReturnStep;
    return;
  }
  const std::string_view text = std::string_view(step.Text).substr(0, kTermTextMax);
  switch (term_.Field) {
    case kFieldStartHour:
      term_.StartHour = std::clamp(TextToIntLoose(text), 0, 23);
      break;
    case kFieldEndHour:
      term_.EndHour = std::clamp(TextToIntLoose(text), 0, 23);
      break;
    case kFieldStartMinute:
      term_.StartMinute = TerminalMinuteRound(text);
      break;
    case kFieldEndMinute: {
      const int m = TerminalMinuteRound(text);
      // The typed minute is rounded to a quarter and then moved to the minute before it: "45"
      // gives 44. A result of 0 gives 59 in the same hour, so hour 11 with "0" ends at 11:59.
      term_.EndMinute = m == 0 ? 59 : m - 1;
      break;
    }
    default:
      break;
  }
  // Each typed number is put in order at once, so an end hour typed below the start hour is
  // replaced straight away.
  TermRangeNormalize();
  step.Step = term_.ReturnStep;
}
