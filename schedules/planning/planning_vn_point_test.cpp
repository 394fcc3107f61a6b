// The remote yearly planning point: the day grid of a year, the day types
// of received values, a PA= reply into the local planning, and the
// month-by-month text written back.
#include <gtest/gtest.h>

#include <string>

#include "schedules/planning/planning_test_fixture.h"
#include "schedules/planning/planning_vn_point.h"

namespace {

using planning_test::PlanningFixture;

class VNPlanning : public PlanningFixture {
 protected:
  void SetUp() override {
    PlanningFixture::SetUp();
    AtLocal(2026, 3, 10, 12, 0);
    point = Make<TNodRessVNPA>();
    ASSERT_NE(point, nullptr);
    planning = point->Planning();
    ASSERT_NE(planning, nullptr);
  }
  // The texts of the day types, "/" between.
  std::string Types() const {
    std::string out;
    for (int i = 0; i < planning->DayTypeCount(); ++i) {
      if (!out.empty()) out += "/";
      out += planning->DayTypeNode(i)->AsText();
    }
    return out;
  }
  void SetTypes(std::initializer_list<const char*> texts) {
    while (planning->DayTypeCount() > 2) planning->AddOrRemoveDayType("", false);
    int i = 0;
    for (const char* t : texts) {
      if (i >= planning->DayTypeCount()) planning->AddOrRemoveDayType(t, true);
      planning->DayTypeNode(i++)->SetText(t);
    }
  }

  TNodRessVNPA* point = nullptr;
  TNodPlanningYear* planning = nullptr;
};

TEST(VNPlanGrid, TheGridStartsOnTheMondayOfTheWeekOfFirstJanuary) {
  struct Case {
    int year;
    int32_t start;
  } cases[] = {{2024, 0}, {2026, 3}, {2023, 6}, {2025, 2}, {2049, 4}};
  for (const Case& c : cases) EXPECT_EQ(VNPlanGridStart(c.year), c.start) << c.year;
}

TEST_F(VNPlanning, ReceivedValuesFindOrNameTheirDayTypes) {
  SetTypes({"Off", "Work=4", "Spare", "Holiday=7"});
  struct Case {
    int32_t v;
    int type;
    const char* types;  // after the call
  } cases[] = {
      {0, 0, "Off/Work=4/Spare/Holiday=7"},                     // no value: index 0 included
      {5, 1, "Off/Work=4/Spare/Holiday=7"},                     // value 4
      {8, 3, "Off/Work=4/Spare/Holiday=7"},                     // value 7, though Spare is free
      {3, 2, "Off/Work=4/Ressource=2/Holiday=7"},               // the first free one, not index 0
      {10, 4, "Off/Work=4/Ressource=2/Holiday=7/Ressource=9"},  // a new one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VNPlanDayTypeForValue(*planning, c.v), c.type) << c.v;
    EXPECT_EQ(Types(), c.types) << c.v;
  }
  // Fifteen day types all with values: the day gets type 15.
  for (int i = planning->DayTypeCount(); i < 15; ++i)
    planning->AddOrRemoveDayType("T=" + std::to_string(20 + i), true);
  planning->DayTypeNode(0)->SetText("Off=99");
  EXPECT_EQ(VNPlanDayTypeForValue(*planning, 60), 15);
  EXPECT_EQ(planning->DayTypeCount(), 15);
}

TEST_F(VNPlanning, AReplyIsPlacedOnTheGridOfTheYear) {
  SetTypes({"Off=0", "Work=1"});
  // 2026 starts on a Thursday: grid positions 0..2 are before 1 January.
  EXPECT_TRUE(VNPlanStoreReply(*planning, 2026, "PA=\t1\t0\t002\t002\t002\t002\t001\t002"));
  EXPECT_EQ(planning->DayType(26, 1), 1) << "the fourth field is 1 January";
  EXPECT_EQ(planning->DayType(26, 2), 0);
  EXPECT_EQ(planning->DayType(26, 3), 1);
  // Past the line: value 0, the first day type without value (a new one).
  EXPECT_EQ(planning->DayType(26, 4), 2);
  EXPECT_EQ(Types(), "Off=0/Work=1/Ressource");
  // From a later position: field 4 is the day of that position.
  EXPECT_TRUE(VNPlanStoreReply(*planning, 2026, "PA=\t1\t34\t002"));
  EXPECT_EQ(planning->DayType(26, 32), 1) << "1 February";
  EXPECT_EQ(planning->DayType(26, 31), 2);
  // Field 2 out of 1..16: nothing is stored.
  planning->SetDayType(26, 100, 1);
  for (const char* bad : {"PA=\t0\t0\t001", "PA=\t17\t0\t001", "PA=\tx"})
    EXPECT_FALSE(VNPlanStoreReply(*planning, 2026, bad)) << bad;
  EXPECT_EQ(planning->DayType(26, 100), 1);
}

TEST_F(VNPlanning, MonthsAreWrittenAtTheirGridPositionsWithTheirValues) {
  SetTypes({"Off", "Work=4"});
  planning->SetDayType(26, 1, 1);
  planning->SetDayType(26, 32, 1);
  planning->SetDayType(26, 33, 9);  // a day type without node: 0
  uint8_t kind = 0;
  ASSERT_TRUE(point->ExportRequestKind(kind));
  EXPECT_EQ(kind, kVNRequestPlanWrite);
  std::string text;
  uint16_t number = 0;
  point->ExportText(text, number);
  EXPECT_EQ(point->PlanOffset(), 0);
  EXPECT_EQ(text.substr(0, 20), "000|000|000|005|000|") << "three values before 1 January";
  EXPECT_EQ(std::count(text.begin(), text.end(), '|') + 1, 3 + 31);
  ASSERT_TRUE(point->NextPlanPart());
  point->ExportText(text, number);
  EXPECT_EQ(point->PlanOffset(), 34);
  EXPECT_EQ(text.substr(0, 12), "005|000|000|");
  EXPECT_EQ(std::count(text.begin(), text.end(), '|') + 1, 28);
  for (int m = 3; m <= 12; ++m) ASSERT_TRUE(point->NextPlanPart()) << m;
  point->ExportText(text, number);
  EXPECT_EQ(point->PlanOffset(), 3 + 334) << "1 December";
  EXPECT_FALSE(point->NextPlanPart()) << "twelve parts in all";
  // January of a year that begins on a Sunday has six leading zeros.
  int32_t count = 0;
  EXPECT_EQ(VNPlanMonthText(*planning, 2023, 1, count).substr(0, 24), "000|000|000|000|000|000|");
  EXPECT_EQ(count, 6 + 31);
  EXPECT_EQ(VNPlanMonthText(*planning, 2023, 13, count), "");
}

TEST_F(VNPlanning, AUserChangeReadsTheRemoteFirstThenWritesBack) {
  uint16_t number = 0;
  planning->NoteModified(1);
  Pass(100);
  EXPECT_TRUE(point->ImportPending(number)) << "nothing received yet: read first";
  point->StorePlanReply("PA=\t1\t0", number);
  EXPECT_TRUE(point->Received());
  EXPECT_FALSE(point->ImportPending(number));
  planning->NoteModified(1);
  Pass(100);
  EXPECT_TRUE(point->ExportPending());
}

}  // namespace
