// The time-range planning on an operator terminal, after the steps of the
// other plannings (planning_terminal.cpp): from the home screen the period
// list (step 32), then the chosen period's week (25, screen 6), a weekday's
// ranges (26, screen 7) and the range editor (28, screen 8), which writes
// the weekday's ranges back through their parser.
#include <algorithm>
#include <cstdio>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_terminal.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_plages.h"
#include "schedules/planning/planning_ress.h"
#include "schedules/planning/planning_terminal_screens.h"
#include "schedules/planning/planning_text.h"
#include "tree/users/user.h"

namespace {

// Lets an operator walk from a period to its week, then to one weekday's ranges and into the
// editor of one range. The base resource still draws the home screen, turns the list pages and
// draws the editor's fields; the TermOwn methods take over the steps, keys and texts that differ.
// The chosen period is kept by name in term_period_, while weekday, range number and edited times
// are in term_. Applying rewrites the text of all the weekday's ranges at once and returns to the
// ranges page, which shows an overlap error if there is one.
enum : int16_t {
  kStepWeek = 25,
  kStepRanges = 26,
  kStepRangesRedraw = 27,
  kStepPlageEdit = 28,
  kStepPlageRedraw = 29,
  kStepPeriods = 32,
};

constexpr uint32_t kErrorColour = 0xFC1315;
constexpr uint32_t kTodayColour = 0x346EC2;
constexpr uint32_t kTextColour = 0xB0B0B0;

// "hh:mm", "--:--" when unset.
std::string Time(int h, int m) {
  if (h == kUnset || m == kUnset) return "--:--";
  // Room for any two ints, so no value can cut the text.
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", h, m);
  return text;
}

// The value 9999 stands for an unset time. As seconds it would be 02:46:39, so it cannot be
// mistaken for a time entered in whole minutes.
std::string RangeTime(int32_t secs) {
  return secs == 9999 ? "--:--" : Time(secs / 3600, secs % 3600 / 60);
}

// "hh:mm" of the edited times, or "99:99" for an unset one.
std::string PlageTime(int h, int m) {
  // A time with just one half set is written as unset, so an hour without its minute is lost when
  // the range is applied.
  if (h == kUnset || m == kUnset) return "99:99";
  // Room for any two ints, so no value can cut the text.
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", h, m);
  return text;
}

// The form written back to the parser, where an unset time is "99:99"; RangeTime gives the "--:--"
// shown on the screen.
std::string StoredTime(int32_t secs) {
  return secs == 9999 ? "99:99" : PlageTime(secs / 3600, secs % 3600 / 60);
}

}  // namespace

// Finds the chosen period by its name and falls back to the first one when none has been picked
// yet or the name no longer exists. The result can still be null, without a planning or without a
// first period.
TNodPlanningPeriod* TNodRessPlanningPA::TermPeriod() const {
  TNodPlanning* p = Planning();
  if (p == nullptr) return nullptr;
  auto* period = NodCast<TNodPlanningPeriod>(
      p->ChildByNameOfClass(term_period_, TNodPlanningPeriod::StaticClass()));
  return period != nullptr ? period : p->Period(0);
}

std::string TNodRessPlanningPA::TermListText(int position) {
  TNodPlanning* p = Planning();
  // Positions count from 0 but PeriodText is asked for position + 1, so the first row, position 0,
  // shows the text numbered 1.
  return p != nullptr && p->Period(position) != nullptr ? p->PeriodText(position + 1) : "????";
}

std::string TNodRessPlanningPA::TermDayTitle(std::string_view part) const {
  TNodPlanningPeriod* period = TermPeriod();
  return (period != nullptr ? period->AsText() : std::string("????")) + " - " +
         std::string(DayName(term_.Weekday)) + " : " + Text(kPlnTextEdition) + std::string(part);
}

bool TNodRessPlanningPA::TermOwnStep(TTerminalStep& step, TVUIDisplay& display) {
  switch (step.Step) {
    case kStepPeriods: {
      // TermPeriodList takes its editing branch for this step and sets BackStep and ReturnStep for
      // the day programme. The caller's BackStep is therefore saved and put back, and ReturnStep
      // is set afterwards so that paging returns here and TermOwnKey recognises the list.
      const int16_t back = step.BackStep;
      term_.Title = Text(kPlnTextPeriodList);
      TermPeriodList(step, display);
      step.BackStep = back;
      term_.ReturnStep = kStepPeriods;
      break;
    }
    case kStepWeek:
      TermWeekPage(step, display);
      break;
    case kStepRanges:
    case kStepRangesRedraw:
      TermRangesPage(step, display);
      break;
    case kStepPlageEdit:
    case kStepPlageRedraw:
      TermPlageEditor(step, display);
      break;
    default:
      return false;
  }
  step.Step = kTermStepWaitKey;
  return true;
}

void TNodRessPlanningPA::TermWeekPage(TTerminalStep& step, TVUIDisplay& display) {
  auto* plages = NodCast<TNodPlanningPlages>(Planning());
  TNodPlanningPeriod* period = TermPeriod();
  display.BeginFrame();
  display.TitledFrame(GetCaption());
  display.TextAt(10, 45, 300,
                 Text(kPlnTextPeriod) + " : " + (period != nullptr ? period->AsText() : "????"));
  const int today = DayOfWeek(LocalNow());
  for (int d = 1; d <= 7; ++d) {
    const int y = 65 + 24 * (d - 1);
    // The whole row is the key of its day: 9 for day 1 up to 15 for day 7. TermOwnKey subtracts 8
    // to get the weekday.
    VUISoftKey(0, y, 320, 22, display, uint8_t(8 + d), kKeyImage, kKeyPressed, {});
    display.SetColour(d == today ? kTodayColour : kTextColour);
    display.TextAt(4, y + 4, 0, DayName(d));
    TNodPlanningDayPlg* day = plages != nullptr ? plages->DayRanges(period, d) : nullptr;
    for (int r = 0; r < (plages != nullptr ? plages->PlgCount() : 0); ++r) {
      // A day without a node is shown with all its ranges unset.
      const TPlgRange range = day != nullptr ? day->Ranges()[size_t(r)] : TPlgRange{};
      const std::string text =
          range.Set() ? RangeTime(range.Start) + "-" + RangeTime(range.End) : "  --:-- - --:--";
      display.TextAt(60 + 72 * r, y + 4, 72, text);
    }
  }
  display.EndFrame();
  step.BackStep = kStepPeriods;
  term_.Screen = kScreenWeek;
}

void TNodRessPlanningPA::TermRangesPage(TTerminalStep& step, TVUIDisplay& display) {
  auto* plages = NodCast<TNodPlanningPlages>(Planning());
  TNodPlanningDayPlg* day =
      plages != nullptr ? plages->DayRanges(TermPeriod(), term_.Weekday) : nullptr;
  display.BeginFrame();
  display.TitledFrame(TermDayTitle(" (1/2)"));
  bool open = true;
  for (int r = 0; r < (plages != nullptr ? plages->PlgCount() : 0); ++r) {
    const TPlgRange range = day != nullptr ? day->Ranges()[size_t(r)] : TPlgRange{};
    const std::string text = Text(kPlnTextPlage) + " " + IntToText(r + 1) + " : " +
                             RangeTime(range.Start) + " - " + RangeTime(range.End);
    const int y = 50 + 36 * r;
    // A range after an unset one cannot be edited: the parser would drop it.
    TVUIZone zone;
    zone.X = 10;
    zone.Y = int16_t(y);
    zone.Width = 300;
    zone.Height = 32;
    zone.Kind = open ? kTermZoneEnabled : kTermZoneDisabled;
    zone.Key = uint8_t(9 + r);
    zone.Image = kKeyImage;
    zone.PressedImage = kKeyPressed;
    zone.Caption = text;
    display.AddZone(zone);
    // The flag is updated after the row is drawn, so the first unset range can still be filled in.
    // With range 1 set and range 2 unset, rows 1 and 2 are enabled and row 3 is not.
    open = open && range.Set();
  }
  if (plages != nullptr && !plages->LastOverlapError().empty()) {
    display.SetColour(kErrorColour);
    display.TextAt(10, 200, 300, Text(kPlnTextOverlapError) + ": " + plages->LastOverlapError());
    // The message is cleared once drawn, so the next drawing of the page no longer shows it.
    plages->ClearLastOverlapError();
  }
  display.EndFrame();
  term_.ReturnStep = kStepRangesRedraw;
  step.BackStep = kStepWeek;
  term_.Screen = kScreenRanges;
}

void TNodRessPlanningPA::TermPlageEditor(TTerminalStep& step, TVUIDisplay& display) {
  term_.Title = TermDayTitle(" (2/2)");
  TermRangeScreen(display, Text(kPlnTextPlage) + ": " + IntToText(term_.Range));
  term_.ReturnStep = kStepPlageRedraw;
  step.BackStep = kStepRanges;
  // This must follow TermRangeScreen, which sets kScreenRange. With that value left, keys and
  // texts would go to the base editor and its quarter-hour rounding.
  term_.Screen = kScreenPlage;
}

// Returns true when the key is dealt with, even if it was ignored, and false to pass it to the
// base TermKey. The keys that turn the list pages are passed on in this way.
bool TNodRessPlanningPA::TermOwnKey(TTerminalStep& step, TVUIDisplay& display) {
  const uint8_t key = step.Key;
  auto* plages = NodCast<TNodPlanningPlages>(Planning());
  if (plages == nullptr) return false;
  switch (term_.Screen) {
    case 1:
      if (key != 10) return false;
      term_.ListPage = 1;
      // Step 25 is the week page, so "back" from the list shows the week of the period chosen
      // before, or of the first one.
      step.BackStep = 25;
      term_.Pick = true;
      step.Step = kStepPeriods;
      return true;
    case kScreenPeriods: {
      if (term_.ReturnStep != kStepPeriods || key < 8 || key > 15) return false;
      // Key 8 is position 0 on page 1 and position 8 on page 2. A row without a period selects the
      // first period.
      const int position = key + 8 * term_.ListPage - 16;
      TNodPlanningPeriod* period = plages->Period(position);
      if (period == nullptr) period = plages->Period(0);
      term_period_ = period != nullptr ? std::string(period->GetName().View()) : std::string();
      step.Step = kStepWeek;
      return true;
    }
    case kScreenWeek:
      if (key >= 9 && key <= 15) {
        term_.Weekday = uint8_t(key - 8);
        step.Step = kStepRanges;
      }
      return true;
    case kScreenRanges: {
      // Key 9 opens range 1 and key 12 range 4, as far as the planning has that many ranges.
      // Without the right to command the ranges can be read but not opened.
      if (key < 9 || key > 12 || key - 8 > plages->PlgCount() || !step.MayCommand) return true;
      term_.Range = uint8_t(key - 8);
      TNodPlanningDayPlg* day = plages->DayRanges(TermPeriod(), term_.Weekday);
      const TPlgRange range = day != nullptr ? day->Ranges()[term_.Range - 1] : TPlgRange{};
      const bool set = range.Set();
      // An unset range opens with all four fields unset, and a stored 9999 is never divided into
      // an hour and minute.
      term_.StartHour = set ? range.Start / 3600 : kUnset;
      term_.StartMinute = set ? range.Start % 3600 / 60 : kUnset;
      term_.EndHour = set ? range.End / 3600 : kUnset;
      term_.EndMinute = set ? range.End % 3600 / 60 : kUnset;
      step.Step = kStepPlageEdit;
      return true;
    }
    case kScreenPlage:
      break;
    default:
      return false;
  }
  // The range editor: keys by one, "24h", apply, typed fields.
  if (!step.MayCommand) return true;
  // An unset field starts at 0 whichever way it is stepped. Adding the modulo keeps the step down
  // from 0 positive: (0 - 1 + 24) % 24 = 23. Nothing is carried, so minute 59 goes to 0 in the
  // same hour.
  auto bump = [](int& v, int delta, int modulo) {
    v = v == kUnset ? 0 : (v + delta + modulo) % modulo;
  };
  switch (key) {
    case 8:
      term_.StartHour = term_.StartMinute = 0;
      term_.EndHour = 23;
      term_.EndMinute = 59;
      step.Step = kStepPlageRedraw;
      return true;
    case 9:
      TermApplyPlage(step);
      return true;
    case 10:
      bump(term_.StartHour, 1, 24);
      break;
    case 11:
      bump(term_.StartMinute, 1, 60);
      break;
    case 12:
      bump(term_.EndHour, 1, 24);
      break;
    case 13:
      bump(term_.EndMinute, 1, 60);
      break;
    case 14:
      bump(term_.StartHour, -1, 24);
      break;
    case 15:
      bump(term_.StartMinute, -1, 60);
      break;
    case 16:
      bump(term_.EndHour, -1, 24);
      break;
    case 17:
      bump(term_.EndMinute, -1, 60);
      break;
    case 18:
    case 19:
    case 20:
    case 21:
      // The terminal asks for the number; it comes back as step 5.
      term_.Field = key;
      display.SendTextFrame({});
      step.Step = kTermStepText;
      return true;
    default:
      return true;
  }
  step.Step = kStepPlageRedraw;
  return true;
}

void TNodRessPlanningPA::TermApplyPlage(TTerminalStep& step) {
  auto* plages = NodCast<TNodPlanningPlages>(Planning());
  TNodPlanningDayPlg* day =
      plages != nullptr ? plages->DayRanges(TermPeriod(), term_.Weekday) : nullptr;
  // Set before the first return, so the operator comes back to the ranges page even when the day
  // has no node.
  step.Step = kStepRanges;
  if (day == nullptr) return;
  std::string text;
  for (int r = 1; r <= plages->PlgCount(); ++r) {
    if (r == term_.Range) {
      // Equal start and end mean no range, which is how a range is removed here. Four unset fields
      // compare equal as well and give the same text.
      const bool empty = term_.StartHour == term_.EndHour && term_.StartMinute == term_.EndMinute;
      text += empty ? "99:99;99:99"
                    : PlageTime(term_.StartHour, term_.StartMinute) + ";" +
                          PlageTime(term_.EndHour, term_.EndMinute);
    } else {
      // The other ranges are copied from their stored values because the text replaces the whole
      // day. With two ranges and the first edited, it could read "06:00;08:00|99:99;99:99|".
      const TPlgRange range = day->Ranges()[size_t(r - 1)];
      text += range.Set() ? StoredTime(range.Start) + ";" + StoredTime(range.End) : "99:99;99:99";
    }
    text += "|";
  }
  // The comparison has to come before SetText, while the day still holds its old text. Applying a
  // range without changing it notes no modification.
  if (text != day->AsText()) plages->NoteModified(step.User != nullptr ? step.User->NodId() : 0);
  day->SetText(text);
}

bool TNodRessPlanningPA::TermOwnText(TTerminalStep& step) {
  if (term_.Screen != kScreenPlage) return false;
  // Set first so that every exit below redraws the editor, including those that change nothing.
  step.Step = kStepPlageRedraw;
  if (!step.MayCommand || step.Text.empty()) return true;
  const bool digit = step.Text[0] >= '0' && step.Text[0] <= '9';
  // The first character decides whether this is a number, so "x" unsets the time while "0" is a
  // real zero. Numbers of 99 and more are cut to 99 and unset it as well.
  const int v =
      digit ? std::min(TextToIntLoose(step.Text.substr(0, kTermTextMax)), kUnset) : kUnset;
  // Fields 18 and 19 are the hours, 18 and 20 belong to the start. Field 20 is thus neither an
  // hour nor part of the end, and selects the start minute.
  const bool hour = term_.Field == 18 || term_.Field == 19;
  const bool start = term_.Field == 18 || term_.Field == 20;
  int& h = start ? term_.StartHour : term_.EndHour;
  int& m = start ? term_.StartMinute : term_.EndMinute;
  if (v == kUnset) {
    // Both halves are unset together, whichever of them was typed. Numbers from 24 to 98 typed as
    // an hour become 23, and from 60 to 98 typed as a minute become 59.
    h = m = kUnset;
  } else if (hour) {
    h = std::clamp(v, 0, 23);
  } else {
    m = std::clamp(v, 0, 59);
  }
  return true;
}
