// The degree-day counter: the day's value by each method (a table from the
// counter's rules), the minute samples of the integral method, the day
// closed at the cycle start into the totaliser and the counter, what a
// change of method and the counter's input clear, and the totaliser set.
#include "energy/heat/degree_days.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/heat/energy_heat_subsystem.h"
#include "kernel/lib/clock.h"
#include "resources/ress_test_fixture.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/pins.h"

namespace {

TEST(DJUDayValue, MeanAndProfessionalMethods) {
  const struct {
    int mode;
    bool cooling;
    double max, min, value;
  } cases[] = {
      {kDJUMean, false, 10, 2, 12},         // M 6 under 18
      {kDJUMean, false, 30, 20, 0},         // above the threshold: none
      {kDJUMean, true, 30, 20, 7},          // cooling: M 25 over 18
      {kDJUProfessional, false, 20, 10, 3.328},
      {kDJUProfessional, false, 17, 10, 4.5},  // 18 - 13.5
      {kDJUProfessional, false, 25, 19, 0},
      {kDJUProfessional, true, 20, 10, 0.328},
      {kDJUProfessional, true, 24, 20, 4},     // M 22 - 18
      {kDJUProfessional, true, 17, 10, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(DJUDayValue(c.mode, c.cooling, 18, c.max, c.min), c.value, 1e-9)
        << c.mode << " " << c.cooling << " " << c.max << "/" << c.min;
}

class DegreeDays : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyHeatClasses();
    At(1, 7, 0);
    dju = NodCast<TNodRessHVAC_DJU>(folder->CreateRessource(TNodRessHVAC_DJU::StaticClass(), nullptr));
    ASSERT_NE(dju, nullptr);
  }
  void Outdoor(double t) {
    TVODRecord rec;
    MakeValueDouble(rec, t);
    dju->PropertyNode(kDJUOutDoorTemp)->SetValue(rec);
  }
  // The clock to day d of March 2024 at hh:mm, then one pass.
  void At(int d, int hour, int minute) {
    TDateRec r;
    r.year = 24;
    r.month = 3;
    r.day = uint8_t(d);
    r.hour = uint8_t(hour);
    r.minute = uint8_t(minute);
    clock.SetUTC(DateRecToSecs(r));
    Pass(100);
  }

  TNodRessHVAC_DJU* dju = nullptr;
};

TEST_F(DegreeDays, TheIntegralMethodAveragesThePositiveDeviationsOfTheMinutes) {
  dju->SetChildLong(kDJUMode, kDJUIntegral);
  Outdoor(16);
  dju->ResetCycle(false);
  At(1, 7, 1);
  Outdoor(20);
  At(1, 7, 2);
  Outdoor(15);
  At(1, 7, 3);
  EXPECT_DOUBLE_EQ(dju->Value(), 1.67) << "(2 + 0 + 3) / 3";
  EXPECT_DOUBLE_EQ(dju->Maximum(), 20);
  EXPECT_DOUBLE_EQ(dju->Minimum(), 15);
}

TEST_F(DegreeDays, TheCycleStartClosesTheDayIntoTheTotaliserAndTheCounter) {
  dju->SetChildLong(kDJUMode, kDJUMean);
  Outdoor(2);
  At(1, 7, 10);
  Outdoor(10);
  At(1, 7, 11);
  EXPECT_DOUBLE_EQ(dju->Value(), 12);
  EXPECT_EQ(dju->Total(), 0) << "before 08:00 the day is open";
  At(1, 8, 0);
  EXPECT_DOUBLE_EQ(dju->OldValue(), 12);
  EXPECT_DOUBLE_EQ(dju->FullTotal(), 12);
  EXPECT_EQ(dju->Total(), 12);
  EXPECT_EQ(dju->Count(), 12);
  EXPECT_EQ(dju->CycleDay(), DayStart(LocalNow()));
  At(1, 9, 0);
  EXPECT_EQ(dju->Total(), 12) << "one closing a day";
  // The next day closes at its own 08:00.
  At(2, 8, 1);
  EXPECT_GT(dju->FullTotal(), 12);
  // A change of method clears the counter and yesterday, keeps the totaliser.
  const double total = dju->FullTotal();
  dju->SetChildLong(kDJUMode, kDJUProfessional);
  EXPECT_EQ(dju->Count(), 0);
  EXPECT_EQ(dju->FullCount(), 0);
  EXPECT_EQ(dju->OldValue(), 0);
  EXPECT_EQ(dju->FullTotal(), total);
}

TEST_F(DegreeDays, TheCounterInputAndTheTotaliserSet) {
  dju->SetChildLong(kDJUMode, kDJUMean);
  dju->SetChildLong(kDJUEventInitTotal, 1);
  Outdoor(0);
  At(1, 7, 59);
  At(1, 8, 0);
  ASSERT_GT(dju->Count(), 0);
  TVODRecord on;
  MakeValueBoolean(on, true);
  dju->PropertyNode(kDJUClearCount)->SetValue(on);
  EXPECT_EQ(dju->Count(), 0);
  EXPECT_GT(dju->Total(), 0) << "the totaliser stays";
  const int32_t before = jrnl->LastId();
  dju->SetChildLong(kDJUTotal, 120);
  EXPECT_DOUBLE_EQ(dju->FullTotal(), 120);
  EXPECT_EQ(jrnl->LastId(), before + 1);
  // The top of the cycle is read as "HH:MM".
  dju->SetChildText(kDJUTop, "06:30");
  EXPECT_EQ(dju->ChildText(kDJUTop), "06:30");
  EXPECT_EQ(dju->ValueText16(), "DJU T:       120");
}

}  // namespace
