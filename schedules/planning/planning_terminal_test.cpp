// The planning resources on a fake operator terminal: forcing a period and
// returning to automatic, the programme's day bars, and the range editor
// with its keys, typed numbers and apply.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/ress_terminal_fake.h"
#include "schedules/planning/planning_plages.h"
#include "schedules/planning/planning_test_fixture.h"

namespace {

using planning_test::PlanningFixture;

// The terminal's side of the page: draws until the resource waits for a key
// again, as the terminal's resource page does.
class Terminal {
 public:
  explicit Terminal(TNodRess* r) : r_(r) { step_.MayCommand = true; }
  void Open() {
    step_.Step = kTermStepOpen;
    Run();
  }
  void Press(uint8_t key) {
    step_.Step = kTermStepWaitKey;
    step_.Key = key;
    Run();
  }
  void Type(std::string text) {
    ASSERT_EQ(step_.Step, kTermStepText);
    step_.Text = std::move(text);
    Run();
  }
  void Back() {
    step_.Step = step_.BackStep;
    Run();
  }
  TTerminalStep& Step() { return step_; }
  TFakeVUIDisplay display;

 private:
  void Run() {
    display.Clear();
    r_->TerminalPageStep(step_, display);
    for (int guard = 0; guard < 4 && step_.Step != kTermStepWaitKey && step_.Step != kTermStepText;
         ++guard)
      r_->TerminalPageStep(step_, display);
  }
  TNodRess* r_;
  TTerminalStep step_;
};

TEST_F(PlanningFixture, TerminalForcesAPeriodAndReturnsToAutomatic) {
  auto* r = Make<TNodRessPlanningQ>();
  TNodPlanning* p = r->Planning();
  Terminal t(r);
  t.Open();
  EXPECT_TRUE(t.display.Has("toggle 8 on Automatique"));
  EXPECT_TRUE(
      t.display.Has("toggle 9 off Forc\xE9"
                    " manuel"));
  t.Press(9);  // forcing: the period list to pick from
  EXPECT_TRUE(
      t.display.Has("title For\xE7"
                    "age manuel (1/2)"));
  EXPECT_TRUE(t.display.Has("zone 9 k4"));  // a soft key per period
  EXPECT_TRUE(t.display.Has("????"));       // periods that do not exist
  t.Press(9);                               // period 1
  EXPECT_TRUE(
      t.display.Has("title For\xE7"
                    "age manuel (2/2)"));
  t.Press(8);  // "Yes": back to automatic at the next period
  EXPECT_EQ(p->Manual(), 1);
  EXPECT_TRUE(p->ReturnAuto());
  EXPECT_TRUE(t.display.Has("toggle 8 on"));
  t.Back();  // step 43: the list again, leaving the page on the next back
  EXPECT_EQ(t.Step().BackStep, 0);
  t.Open();
  EXPECT_TRUE(
      t.display.Has("toggle 9 on Forc\xE9"
                    " manuel"));
  t.Press(8);  // "Automatic"
  EXPECT_EQ(p->Manual(), TNodPlanning::kAutomatic);
  // The second list page shows periods 8..14; the page never goes past 2.
  t.Press(9);
  t.Press(4);
  t.Press(4);
  EXPECT_EQ(r->TermState().ListPage, 2);
  t.Press(3);
  t.Press(3);
  EXPECT_EQ(r->TermState().ListPage, 1);
}

TEST_F(PlanningFixture, TerminalWithoutTheRightToCommandOnlyShows) {
  auto* r = Make<TNodRessPlanningQ>();
  Terminal t(r);
  t.Step().MayCommand = false;
  t.Open();
  EXPECT_FALSE(t.display.Has("toggle"));
  t.Press(9);
  EXPECT_EQ(r->Planning()->Manual(), TNodPlanning::kAutomatic);
  t.Press(10);  // the programme may still be looked at
  EXPECT_EQ(r->TermState().Screen, 4);
  t.Press(9);  // but not edited
  EXPECT_EQ(r->TermState().Screen, 4);
}

TEST_F(PlanningFixture, TerminalRangeEditorFillsTheDay) {
  auto* r = Make<TNodRessPlanningQ>();
  auto* p = NodCast<TNodPlanningDay>(r->Planning());
  Terminal t(r);
  t.Open();
  t.Press(10);                                     // the programme
  EXPECT_EQ(t.display.Find("fill ").size(), 96u);  // a bar of 96 quarter-hour boxes
  t.Press(9);                                      // edit the day: pick a period
  t.Press(9);                                      // period 1
  EXPECT_EQ(r->TermState().Screen, 5);
  // "24h" then apply: the whole day.
  t.Press(8);
  t.Press(9);
  for (int s = 1; s <= 96; ++s) ASSERT_EQ(p->Profile()->Slot(s), 1) << s;
  EXPECT_EQ(r->TermState().Screen, 4);
  // 08:00 .. 11:59 with period 0: the end moves one minute later.
  t.Press(9);
  t.Press(8);                               // period 0
  for (int i = 0; i < 8; ++i) t.Press(10);  // start hour 8
  EXPECT_EQ(r->TermState().EndHour, 8);     // the end follows the start: 08:14
  EXPECT_EQ(r->TermState().EndMinute, 14);
  t.Press(16);  // an end hour before the start is moved back after it
  EXPECT_EQ(r->TermState().EndHour, 8);
  t.Press(19);
  t.Type("11");
  t.Press(21);
  t.Type("0");  // an end minute of 0 gives 59
  EXPECT_EQ(r->TermState().EndMinute, 59);
  EXPECT_EQ(r->TermState().EndHour, 11);
  t.Press(9);
  EXPECT_EQ(p->Profile()->Slot(32), 1);  // 07:45
  EXPECT_EQ(p->Profile()->Slot(33), 0);  // 08:00
  EXPECT_EQ(p->Profile()->Slot(48), 0);  // 11:45
  EXPECT_EQ(p->Profile()->Slot(49), 1);  // 12:00
}

TEST_F(PlanningFixture, TerminalRangeKeysWrapAndNormalise) {
  auto* r = Make<TNodRessPlanningH>();
  Terminal t(r);
  t.Open();
  t.Press(10);
  t.Press(10);  // Tuesday
  t.Press(9);   // period 1
  const TPlanningTermState& s = r->TermState();
  t.Press(14);  // start hour down from 0 wraps to 23; the end follows it
  EXPECT_EQ(s.StartHour, 23);
  EXPECT_EQ(s.EndHour, 23);
  EXPECT_EQ(s.EndMinute, 14);
  t.Press(15);  // start minute down from 0 gives 45
  EXPECT_EQ(s.StartMinute, 45);
  EXPECT_EQ(s.EndMinute, 59);
  t.Press(13);  // end minute up from 59 wraps to 14: before the start, moved after it
  EXPECT_EQ(s.EndHour, 23);
  EXPECT_EQ(s.EndMinute, 59);
  // Start 10:00, end 09:44 gives end 10:14.
  t.Press(18);
  t.Type("10");
  t.Press(20);
  t.Type("0");
  t.Press(21);
  t.Type("45");
  t.Press(19);
  t.Type("9");
  EXPECT_EQ(s.EndHour, 10);
  EXPECT_EQ(s.EndMinute, 14);
  // Typed start minutes snap to quarters.
  struct Case {
    const char* typed;
    int minute;
  } cases[] = {{"6", 0}, {"7", 15}, {"51", 45}, {"52", 0}, {"abc", 0}, {"75", 0}};
  for (const Case& c : cases) {
    t.Press(20);
    t.Type(c.typed);
    EXPECT_EQ(s.StartMinute, c.minute) << c.typed;
  }
  // Apply on Tuesday 10:00..10:14: one quarter of Tuesday, noted as edited.
  auto* w = NodCast<TNodPlanningWeek>(r->Planning());
  t.Press(18);
  t.Type("10");
  t.Press(19);
  t.Type("10");
  t.Press(21);
  t.Type("15");
  t.Press(9);
  EXPECT_EQ(w->Profile(2)->Slot(41), 1);
  EXPECT_EQ(w->Profile(2)->Slot(42), 0);
  EXPECT_EQ(w->Profile(1)->Slot(41), 0);
  EXPECT_TRUE(w->Modified());
  // Week page 2 holds the week end; the page keys stay within 1..2.
  t.Press(4);
  EXPECT_TRUE(t.display.Has(std::string(DayName(7)).substr(0, 3)));
  t.Press(4);
  EXPECT_EQ(s.WeekPage, 2);
}

}  // namespace

namespace {

TEST_F(PlanningFixture, TerminalEditsTheRangesOfATimeRangePlanning) {
  auto* r = Make<TNodRessPlanningPA>();
  auto* p = NodCast<TNodPlanningPlages>(r->Planning());
  ASSERT_NE(p, nullptr);
  Terminal t(r);
  t.Open();
  EXPECT_FALSE(t.display.Has("toggle"));  // no forcing for time ranges
  t.Press(10);
  EXPECT_TRUE(t.display.Has("title Liste des p\xE9riodes"));
  EXPECT_EQ(t.Step().BackStep, 25);
  t.Press(8);  // the first period: its week
  EXPECT_EQ(r->TermState().Screen, 6);
  EXPECT_EQ(t.display.Find("--:-- - --:--").size(), 7u * p->PlgCount());
  t.Press(9);  // Monday: its ranges, only the first open while all are unset
  EXPECT_EQ(r->TermState().Screen, 7);
  EXPECT_TRUE(t.display.Has("zone 9 k4"));
  EXPECT_TRUE(t.display.Has("zone 10 k0"));
  TNodPlanningDayPlg* monday = p->DayRanges(p->Period(0), 1);
  ASSERT_NE(monday, nullptr);
  // Range 1: 06:00 .. 08:00, typed.
  t.Press(9);
  EXPECT_EQ(r->TermState().StartHour, 99);
  for (const auto& [field, text] :
       {std::pair{18, "6"}, std::pair{20, "0"}, std::pair{19, "8"}, std::pair{21, "0"}}) {
    t.Press(uint8_t(field));
    t.Type(text);
  }
  t.Press(9);
  EXPECT_EQ(r->TermState().Screen, 7);
  EXPECT_TRUE(monday->Ranges()[0].Set());
  EXPECT_EQ(monday->Ranges()[0].Start, 6 * 3600);
  EXPECT_EQ(monday->Ranges()[0].End, 8 * 3600);
  EXPECT_TRUE(p->Modified());
  // Range 2: "24h" is 00:00 .. 23:59, then the minutes stepped by one.
  t.Press(10);
  t.Press(8);
  EXPECT_EQ(r->TermState().EndMinute, 59);
  t.Press(18);
  t.Type("10");
  t.Press(19);
  t.Type("12");
  t.Press(17);  // end minute 59 -> 58
  t.Press(13);  // and back
  t.Press(13);  // 59 wraps to 0
  EXPECT_EQ(r->TermState().EndMinute, 0);
  t.Press(9);
  EXPECT_TRUE(monday->Ranges()[1].Set());
  // A typed text that is not a number unsets the time.
  t.Press(9);
  t.Press(20);
  t.Type("x");
  EXPECT_EQ(r->TermState().StartHour, 99);
  EXPECT_EQ(r->TermState().StartMinute, 99);
  // Range 1 with start = end is written "99:99", which unsets it and every
  // later range of the day.
  t.Press(18);
  t.Type("7");
  t.Press(20);
  t.Type("0");
  t.Press(19);
  t.Type("7");
  t.Press(21);
  t.Type("0");
  t.Press(9);
  EXPECT_FALSE(monday->Ranges()[0].Set());
  EXPECT_FALSE(monday->Ranges()[1].Set());
  // A range over another period's range is refused; the ranges page says so
  // once, in red.
  p->AddOrRemovePeriod("Nuit", true);
  ASSERT_NE(p->Period(1), nullptr);
  p->DayRanges(p->Period(1), 1)->SetText("07:00;09:00|");
  t.Press(9);
  for (const auto& [field, text] :
       {std::pair{18, "6"}, std::pair{20, "0"}, std::pair{19, "8"}, std::pair{21, "0"}}) {
    t.Press(uint8_t(field));
    t.Type(text);
  }
  t.Press(9);
  EXPECT_FALSE(monday->Ranges()[0].Set());
  EXPECT_TRUE(t.display.Has("colour FC1315"));
  EXPECT_TRUE(t.display.Has("Chevauchement"));
  t.Press(9);
  t.Back();
  EXPECT_FALSE(t.display.Has("Chevauchement"));
}

}  // namespace

namespace {

TEST_F(PlanningFixture, TerminalGivesAWeekItsDayTypeAndEditsADayType) {
  AtLocal(2026, 12, 16, 10, 0);  // a Wednesday
  auto* r = Make<TNodRessPlanningA>();
  auto* y = NodCast<TNodPlanningYear>(r->Planning());
  ASSERT_NE(y, nullptr);
  ASSERT_GE(y->DayTypeCount(), 2);
  Terminal t(r);
  t.Open();
  t.Press(10);  // December 2026
  EXPECT_EQ(r->TermState().Screen, 9);
  EXPECT_EQ(t.display.Find("fill ").size(), 35u);  // five weeks of day boxes
  t.Press(9);                                      // January 2027, and back
  EXPECT_TRUE(t.display.Has(" 2027"));
  t.Press(10);
  // The third week row (14..20 December): day type 2 on all its days.
  t.Press(13);
  EXPECT_EQ(r->TermState().Screen, 11);
  t.Press(11);  // the next day type
  t.Press(10);  // its week days
  EXPECT_TRUE(t.display.Has("title 14/12/26 - 20/12/26"));
  t.Press(8);  // "7j"
  EXPECT_EQ(t.display.Find(" on ").size(), 7u);
  t.Press(9);
  const int type = y->DayTypeNode(1)->Number();
  for (int day = 14; day <= 20; ++day)
    EXPECT_EQ(y->DayType(26, DayOfYearYMD(2026, 12, day)), type) << day;
  EXPECT_NE(y->DayType(26, DayOfYearYMD(2026, 12, 21)), type);
  EXPECT_TRUE(y->Modified());
  // The day type's programme: period 1 from 08:00 to 11:59.
  t.Press(8);  // the day type page (week mode off)
  t.Press(9);  // edit: the period list
  t.Press(9);  // period 1
  EXPECT_EQ(r->TermState().Screen, 5);
  t.Press(18);
  t.Type("8");
  t.Press(19);
  t.Type("11");
  t.Press(21);
  t.Type("0");
  t.Press(9);
  EXPECT_EQ(r->TermState().Screen, 11);
  TNodPropPlanningDay* profile = y->DayTypeNode(1)->Profile();  // still the second day type
  EXPECT_EQ(profile->Slot(32), 0);
  EXPECT_EQ(profile->Slot(33), 1);
  EXPECT_EQ(profile->Slot(48), 1);
  EXPECT_EQ(profile->Slot(49), 0);
}

}  // namespace
