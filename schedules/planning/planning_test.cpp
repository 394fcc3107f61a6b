// The planning model on the injected clock: day profiles, the day, week and
// yearly kinds across midnight, the week end, 31 December and both
// summer-time changes; forcing with return to automatic; anticipation.
#include <gtest/gtest.h>

#include <string>

#include "logic/formula/eval.h"
#include "logic/formula/eval_services.h"
#include "logic/formula/function_table.h"
#include "schedules/planning/day_profile.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_month_service.h"
#include "schedules/planning/planning_test_fixture.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "web/toolkit/html_buffer.h"

namespace {

using planning_test::PlanningFixture;

void SetB(TNod* node, int32_t index, bool value) {
  TVODRecord rec;
  MakeValueBoolean(rec, value);
  node->SetProperty(index, rec);
}

TEST(DayProfile, TextFormsAndRanges) {
  TDayProfile p{};
  // 96 hex digits set every slot; slot 1 is the high half of byte 0.
  DayProfileFromText(std::string(95, '0') + "E", p);
  EXPECT_EQ(DayProfileSlot(p, 96), 14);
  EXPECT_EQ(DayProfileSlot(p, 95), 0);
  // Exactly 48 characters are the raw bytes, not hex digits.
  DayProfileFromText(std::string(48, '!'), p);
  EXPECT_EQ(p[0], '!');
  EXPECT_EQ(DayProfileSlot(p, 1), 2);
  EXPECT_EQ(DayProfileSlot(p, 2), 1);
  // A shorter hex text clears what it does not reach.
  DayProfileFromText("11", p);
  EXPECT_EQ(DayProfileToHex(p), "11" + std::string(94, '0'));
  EXPECT_EQ(DayProfileSlot(p, 0), 0);
  EXPECT_EQ(DayProfileSlot(p, 97), 0);
  EXPECT_FALSE(DayProfileSetSlot(p, 97, 3));
  // Ranges: 08:00-08:00 wraps over the whole day; 08:00-12:00 is 33..48.
  TDayProfile q{};
  const int from = 8 * 4 + 1;
  EXPECT_TRUE(DayProfileFillSlots(q, 1, from, 8 * 4));
  for (int s = 1; s <= 96; ++s) EXPECT_EQ(DayProfileSlot(q, s), 1) << s;
  TDayProfile r{};
  DayProfileFillSlots(r, 2, 33, 12 * 4 + (0 + 1) / 15);
  EXPECT_EQ(DayProfileSlot(r, 32), 0);
  EXPECT_EQ(DayProfileSlot(r, 33), 2);
  EXPECT_EQ(DayProfileSlot(r, 48), 2);
  EXPECT_EQ(DayProfileSlot(r, 49), 0);
  EXPECT_EQ(QuarterOfTime(0), 1);
  EXPECT_EQ(QuarterOfTime(86399), 96);
}

TEST_F(PlanningFixture, WeeklyResourceDeclaresItsPlanningAndPeriods) {
  auto* r = Make<TNodRessPlanningH>();
  ASSERT_NE(r, nullptr);
  auto* w = NodCast<TNodPlanningWeek>(r->Planning());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->PeriodCount(), 2);
  EXPECT_EQ(w->Period(1)->Color(), "#00FF00");
  EXPECT_EQ(w->AdvPeriod(), 1);
  EXPECT_EQ(w->PageId().substr(0, 3), "Pl_");
  EXPECT_FALSE(w->IsSettable());
  EXPECT_EQ(std::string(w->PropertyNode(kPlnPropFirstDay)->GetName().View()), "Monday");
  // Writing the value from outside is refused.
  TVODRecord rec;
  MakeValueSmall(rec, 1);
  EXPECT_FALSE(w->SetValue(rec));
  // Periods: at most 15, at least 2.
  for (int i = 0; i < 20; ++i) w->AddOrRemovePeriod("X=1", true);
  EXPECT_EQ(w->PeriodCount(), 15);
  w->ClearPeriods();
  EXPECT_EQ(w->PeriodCount(), 2);
}

// The day planning across midnight; the weekly one across the week end; the
// yearly one across 31 December of a leap year and 29 February.
struct TClockCase {
  const char* what;
  int y, mo, d, h, mi;
  int expected;
};

TEST_F(PlanningFixture, DailyPlanningAcrossMidnight) {
  auto* r = Make<TNodRessPlanningQ>();
  auto* p = NodCast<TNodPlanningDay>(r->Planning());
  p->Profile()->Fill(1, 96, 96);  // 23:45
  p->Profile()->Fill(2, 1, 1);    // 00:00
  static constexpr TClockCase kCases[] = {
      {"23:44", 2026, 12, 15, 23, 44, 0}, {"23:45", 2026, 12, 15, 23, 45, 1},
      {"23:59", 2026, 12, 15, 23, 59, 1}, {"00:00", 2026, 12, 16, 0, 0, 2},
      {"00:15", 2026, 12, 16, 0, 15, 0},
  };
  for (const TClockCase& c : kCases) {
    AtLocal(c.y, c.mo, c.d, c.h, c.mi);
    EXPECT_EQ(p->Value(), c.expected) << c.what;
  }
  EXPECT_EQ(Text(r, kPlrPropCaption), "Inactif");  // French texts in the tests
}

TEST_F(PlanningFixture, WeeklyPlanningAcrossTheWeekEndAndSummerTime) {
  auto* r = Make<TNodRessPlanningH>();
  auto* w = NodCast<TNodPlanningWeek>(r->Planning());
  w->AddOrRemovePeriod("Eco=17", true);  // P2
  w->Profile(7)->Fill(1, 96, 96);        // Sunday 23:45
  w->Profile(1)->Fill(2, 1, 1);          // Monday 00:00
  w->Profile(1)->SetRange(1, 8, 0, 12, 0);  // Monday 08:00-12:00
  // Sunday 29 March 2026: 02:00 standard becomes 03:00 summer time.
  w->Profile(7)->Fill(2, 8, 8);   // 01:45
  w->Profile(7)->Fill(1, 13, 13); // 03:00
  static constexpr TClockCase kCases[] = {
      {"Monday 07:59", 2026, 12, 14, 7, 59, 0},  {"Monday 08:00", 2026, 12, 14, 8, 0, 1},
      {"Monday 11:59", 2026, 12, 14, 11, 59, 1}, {"Monday 12:00", 2026, 12, 14, 12, 0, 0},
      {"Sunday 23:50", 2026, 12, 20, 23, 50, 1}, {"Monday 00:05", 2026, 12, 21, 0, 5, 2},
  };
  for (const TClockCase& c : kCases) {
    AtLocal(c.y, c.mo, c.d, c.h, c.mi);
    EXPECT_EQ(w->Value(), c.expected) << c.what;
  }
  // Spring: 00:59 UTC is 01:59 standard time, 01:00 UTC is 03:00 summer time.
  const int32_t spring = EncodeSecs(2026, 3, 29, 1, 0, 0);
  AtUTC(spring - 120);
  AtUTC(spring - 60);
  EXPECT_EQ(w->Value(), 2) << "01:59 before the spring change";
  AtUTC(spring);
  EXPECT_EQ(w->Value(), 1) << "03:00 just after it";
  EXPECT_EQ(Text(r, kPlrPropValue), "");
  // Autumn, Sunday 25 October: 01:00 UTC is 02:00 standard time again.
  w->Profile(7)->Fill(0, 1, 96);
  w->Profile(7)->Fill(2, 12, 12);  // 02:45 summer time
  w->Profile(7)->Fill(1, 9, 9);    // 02:00 standard time
  const int32_t autumn = EncodeSecs(2026, 10, 25, 1, 0, 0);
  AtUTC(autumn - 120);
  AtUTC(autumn - 60);
  EXPECT_EQ(w->Value(), 2) << "02:59 summer time";
  AtUTC(autumn);
  EXPECT_EQ(w->Value(), 1) << "02:00 standard time";
}

TEST_F(PlanningFixture, YearlyPlanningAcrossTheYearEnd) {
  auto* r = Make<TNodRessPlanningA>();
  auto* y = NodCast<TNodPlanningYear>(r->Planning());
  ASSERT_EQ(y->DayTypeCount(), 2);
  EXPECT_EQ(y->Data().size(), 7869u);
  y->DayTypeNode(1)->Profile()->Fill(1, 1, 96);  // TD1 active all day
  EXPECT_TRUE(y->SetDayType(24, 366, 1));        // 31 December 2024
  EXPECT_TRUE(y->SetDayType(24, 60, 1));         // 29 February 2024
  EXPECT_FALSE(y->SetDayType(50, 1, 1));
  EXPECT_FALSE(y->SetDayType(24, 367, 1));
  EXPECT_EQ(y->DayType(24, 366), 1);
  EXPECT_EQ(y->DayType(6, 1), 0);
  // Odd days in the low half-byte: day 365 low, day 366 high of one byte.
  EXPECT_EQ(uint8_t(y->Data()[size_t(17 * 183 + 182)]), 0x10);
  // A day type without node falls back to TD0.
  y->SetDayType(24, 10, 9);
  static constexpr TClockCase kCases[] = {
      {"28 Feb", 2024, 2, 28, 12, 0, 0},  {"29 Feb", 2024, 2, 29, 12, 0, 1},
      {"1 Mar", 2024, 3, 1, 12, 0, 0},    {"30 Dec", 2024, 12, 30, 23, 59, 0},
      {"31 Dec", 2024, 12, 31, 0, 1, 1},  {"31 Dec late", 2024, 12, 31, 23, 59, 1},
      {"1 Jan", 2025, 1, 1, 0, 0, 0},     {"day type 9", 2024, 1, 10, 12, 0, 0},
  };
  for (const TClockCase& c : kCases) {
    AtLocal(c.y, c.mo, c.d, c.h, c.mi);
    EXPECT_EQ(y->Value(), c.expected) << c.what;
  }
  // A Data block of another size is ignored.
  TBuffer small;
  small.SetStr("abc");
  TVODRecord rec;
  MakeValueBLOB(rec, &small);
  EXPECT_FALSE(y->SetProperty(kPlnPropFirstDay, rec));
  EXPECT_EQ(y->DayType(24, 366), 1);
}

TEST_F(PlanningFixture, ForcingEndsAtTheProgrammesNextChangeWithReturnAuto) {
  auto* r = Make<TNodRessPlanningQ>();
  auto* p = NodCast<TNodPlanningDay>(r->Planning());
  SetB(r, kPlrPropOneShotMA, true);
  p->Profile()->SetRange(1, 8, 0, 12, 0);
  AtLocal(2026, 12, 15, 7, 0);
  EXPECT_EQ(p->Value(), 0);
  p->SetReturnAuto(true);
  p->SetManual(1);
  EXPECT_EQ(p->Value(), 1);
  bool forced = false;
  EXPECT_TRUE(r->StateFlag(forced) && forced);
  EXPECT_NE(r->ValueText().find("(Manuel, retour auto)"), std::string::npos) << r->ValueText();
  AtLocal(2026, 12, 15, 7, 30);
  EXPECT_EQ(p->Value(), 1);
  EXPECT_TRUE(p->Forced());
  // 08:00: the programme changes to 1; the forcing ends.
  AtLocal(2026, 12, 15, 8, 0);
  EXPECT_FALSE(p->Forced());
  EXPECT_EQ(p->Value(), 1);
  // 12:00: back to the programme's 0.
  AtLocal(2026, 12, 15, 12, 0);
  EXPECT_EQ(p->Value(), 0);
  // Without ReturnAuto the forcing stays.
  p->SetReturnAuto(false);
  p->SetManual(1);
  AtLocal(2026, 12, 16, 8, 0);
  AtLocal(2026, 12, 16, 12, 0);
  EXPECT_EQ(p->Value(), 1);
  p->SetManual(255);
  EXPECT_EQ(p->Value(), 0);
  EXPECT_GE(Events(r).size(), 3u);
}

TEST_F(PlanningFixture, AnticipationStartsThirtyMinutesEarly) {
  auto* r = Make<TNodRessPlanningQ>();
  auto* p = NodCast<TNodPlanningDay>(r->Planning());
  p->Profile()->SetRange(1, 8, 0, 12, 0);
  TVODRecord on;
  MakeValueBoolean(on, true);
  p->SetProperty(kPlnPropAdvance, on);
  p->SetAdvTimeStart(30);
  p->SetAdvTimeStop(15);
  AtLocal(2026, 12, 15, 7, 0);
  EXPECT_EQ(p->AdvMode(), 0);
  AtLocal(2026, 12, 15, 7, 29);
  EXPECT_EQ(p->AdvMode(), 0);
  AtLocal(2026, 12, 15, 7, 30);
  EXPECT_EQ(p->AdvMode(), 1);
  EXPECT_EQ(p->Value(), 0);
  EXPECT_EQ(Text(r, kPlrPropAdvIndex), "1");
  AtLocal(2026, 12, 15, 9, 0);
  EXPECT_EQ(p->AdvMode(), 1);
  // 15 minutes before the end the anticipated period leaves.
  AtLocal(2026, 12, 15, 11, 45);
  EXPECT_EQ(p->AdvMode(), 0);
  // The pins follow Advance; linking 2000 minutes clamps to 1440.
  p->SetAdvTimeStart(2000);
  EXPECT_EQ(p->AdvTimeStart(), 1440);
  // Removing the anticipated period sets AdvPeriod to 0.
  p->AddOrRemovePeriod({}, false);
  EXPECT_EQ(p->PeriodCount(), 2);
  p->AddOrRemovePeriod("Third", true);
  TVODRecord two;
  MakeValueLong(two, 2);
  p->SetProperty(kPlnPropAdvPeriod, two);
  EXPECT_EQ(p->AdvPeriod(), 2);
  p->AddOrRemovePeriod({}, false);
  EXPECT_EQ(p->AdvPeriod(), 0);
}

TEST_F(PlanningFixture, EditorsOfDifferentNumbersDoNotCollide) {
  auto* r = Make<TNodRessPlanningQ>();
  auto* y = Make<TNodRessPlanningA>();
  THTMLBuffer page;
  page.ServedRoot = root.get();
  r->Planning()->HtmlEditor(page, 3, true, true, true);
  r->Planning()->HtmlEditor(page, 4, false, true, false);
  NodCast<TNodPlanningYear>(y->Planning())->HtmlDayTypeGrid(page, 5, true);
  const std::string html(page.View());
  for (const std::string_view v : {"3", "4"}) {
    const std::string n(v);
    for (const std::string& part : std::initializer_list<std::string>
         {"name=\"C_0104000" + n + "\"", "class=\"WHR" + n + "\"", "function VUMOoC_" + n + "(",
          "function WPInit" + n + "()", "function WPSA" + n + "()", "WPDA(\"C_0104000" + n + "\"",
          "id=\"CCH" + n + "\" name=\"C_9999000" + n + "\""})
      EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  // Only the editable one answers the mouse and offers its buttons.
  EXPECT_NE(html.find("onClick=\"WPC(this,'C_99980003')\""), std::string::npos);
  EXPECT_EQ(html.find("WPC(this,'C_99980004')"), std::string::npos);
  EXPECT_EQ(html.find("name=\"C_99980004\""), std::string::npos);
  // The day types' rows: TD0 is row 1 (code 104), TD1 row 2 (204).
  EXPECT_NE(html.find("name=\"C_01040005\""), std::string::npos);
  EXPECT_NE(html.find("name=\"C_02040005\""), std::string::npos);
  // Period colours come from the station's periods.
  EXPECT_NE(html.find("if(TheItem==\"1\")return \"#00FF00\";"), std::string::npos);
}

TEST_F(PlanningFixture, MonthTextsOfAYearlyResource) {
  auto* r = Make<TNodRessPlanningA>();
  auto* y = NodCast<TNodPlanningYear>(r->Planning());
  TPlanningMonthService& service = PlanningMonthService();
  // SetMonthPA(...; '0224'; '0123'): 1..4 February 2024 get 0, 1, 2, 3.
  const int8_t days[] = {0, 1, 2, 3};
  ASSERT_TRUE(service.SetMonth(*r, 2, 2024, days));
  EXPECT_EQ(y->DayType(24, 34), 2);
  std::string text;
  ASSERT_TRUE(service.MonthText(*r, 2, 2024, text));
  EXPECT_EQ(text, "0123" + std::string(25, '0'));  // 29 days in 2024
  // -1 (an F or another character) leaves its day.
  const int8_t keep[] = {-1, 5};
  ASSERT_TRUE(service.SetMonth(*r, 2, 2024, keep));
  ASSERT_TRUE(service.MonthText(*r, 2, 2024, text));
  EXPECT_EQ(text.substr(0, 4), "0523");
  // Only a yearly planning resource answers.
  auto* q = Make<TNodRessPlanningQ>();
  EXPECT_FALSE(service.MonthText(*q, 2, 2024, text));
  EXPECT_FALSE(service.SetMonth(*q, 2, 2024, days));
}

// The formula functions reach the yearly planning through the service the
// schedules install.
TEST_F(PlanningFixture, MonthFormulasReadAndWriteTheYearlyPlanning) {
  RegisterAllEvalFunctions();
  auto* r = Make<TNodRessPlanningA>();
  const std::string path = r->FullPath();
  const auto run = [&](const std::string& formula) {
    TEval eval(formula, r, kCtxSetFormula);
    return eval.EvalTextString(nullptr, TEvalContext{});
  };
  SetEvalPlanningService(&PlanningMonthService());
  EXPECT_EQ(run("SetMonthPA('" + path + "'; '0224'; '0123F5')"), "True");
  EXPECT_EQ(run("GetMonthPA('" + path + "'; '0224')"), "012305" + std::string(23, '0'));
  EXPECT_EQ(run("GetMonthPA('" + path + "'; '1324')"), "");  // no month 13
  SetEvalPlanningService(nullptr);
  EXPECT_EQ(run("GetMonthPA('" + path + "'; '0224')"), "");
  EXPECT_EQ(run("SetMonthPA('" + path + "'; '0224'; '1')"), "False");
}

// The planning's sprite: the current period's caption on its colour, with
// the forcing's picture when the sprite shows the mode.
TEST_F(PlanningFixture, SpriteShowsTheCurrentPeriod) {
  auto* r = Make<TNodRessPlanningQ>();
  ASSERT_NE(r, nullptr);
  auto* sprite = NodCast<TNodSpritePlanning>(r->SpriteChild());
  ASSERT_NE(sprite, nullptr);
  auto* p = NodCast<TNodPlanningDay>(r->Planning());
  p->SetPeriodText(1, "Confort=21");
  p->SetManual(1);
  auto draw = [&] {
    THTMLBuffer page;
    r->UpdateSprite(page);
    return std::string(page.View());
  };
  std::string html = draw();
  EXPECT_NE(html.find("Confort"), std::string::npos) << html;
  EXPECT_NE(html.find(p->Period(1)->Color()), std::string::npos) << html;
  p->SetPeriodText(1, "<b>x</b>=1");
  html = draw();
  EXPECT_EQ(html.find("<b>x"), std::string::npos) << html;
}

}  // namespace
