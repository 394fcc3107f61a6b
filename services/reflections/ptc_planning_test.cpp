// A daily planning reflected to a data centre: the command reader's field
// rules, then a real daily planning that describes its periods, reports its
// period and day plan, and takes a remote command's day plan and forced
// period (a period-only command keeps the day plan).
#include <gtest/gtest.h>

#include <string>

#include "schedules/planning/day_profile.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_test_fixture.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_test_support.h"

namespace {

using ptc_test::Answer;

using ptc_test::kCan;
using ptc_test::kPTPAR;
using ptc_test::kPTVAL;
const std::string kPreFour = kCan + kCan + kCan + kCan;  // fields 1 to 4

TEST(PtcPlanningCommand, FieldsFiveAndSix) {
  const std::string hex96 = std::string(2, '1') + std::string(94, '0');
  struct Case {
    std::string body;
    bool taken;
    uint8_t first_byte;
    uint8_t period;
  } cases[] = {
      {kPreFour + hex96 + "\t3\t", true, 0x11, 3},
      {kPreFour + hex96 + "\t" + kCan, true, 0x11, 254},          // no period: keep
      {kPreFour + kCan + "255\t", true, 0, 255},                  // back to automatic only
      {kPreFour + std::string(48, 'A') + "\t7\t", true, 'A', 7},  // 48 characters: the bytes
      {kPreFour + kCan + kCan, false, 0, 0},                      // neither ended by a TAB
      {kPreFour + hex96 + "\t", false, 0, 0},                     // field 6 missing
      {kCan + kCan, false, 0, 0},
  };
  for (const auto& c : cases) {
    const auto read = PtcReadPlanningCommand(c.body);
    ASSERT_EQ(read.has_value(), c.taken) << c.body;
    if (!read) continue;
    EXPECT_EQ(read->Day[0], c.first_byte) << c.body;
    EXPECT_EQ(read->Period, c.period) << c.body;
  }
}

class PlanningReflection : public planning_test::PlanningFixture {
 protected:
  void SetUp() override {
    RegisterReflectionClasses();
    PlanningFixture::SetUp();
    planning = Make<TNodRessPlanningQ>();
    ASSERT_NE(planning, nullptr);
    day = NodCast<TNodPlanningDay>(planning->Planning());
    ASSERT_NE(day, nullptr);
    Set(planning, kRessPropPTClass, kClassIdPtcPlanningQ);
    ptc = NodCast<TNodPTC_PlanningQ>(planning->PTChild());
    ASSERT_NE(ptc, nullptr) << "the daily planning takes the reflection";
    Set(ptc, kPtcPropSend, 1);
    TVODRecord on;
    MakeValueBoolean(on, true);
    ptc->SetValue(on);
  }
  void Command(int32_t id, const std::string& body) {
    const auto val = ptc_test::Build(*ptc);
    ASSERT_EQ(val.Cmd, kPTVAL);
    Answer(*ptc, kPTVAL, "1||", PTCKeyToText(id) + "|", body);
  }

  ptc_test::TFakeCustomer customer;
  TNodRessPlanningQ* planning = nullptr;
  TNodPlanningDay* day = nullptr;
  TNodPTC_PlanningQ* ptc = nullptr;
};

TEST_F(PlanningReflection, DescribesItsPeriodsReportsItsDayAndTakesACommand) {
  day->SetPeriodText(1, "Confort");
  Seconds(11);  // the first exchange
  const auto par = ptc_test::Build(*ptc);
  ASSERT_EQ(par.Cmd, kPTPAR);
  EXPECT_NE(par.Data.find("Confort|"), std::string::npos) << "the period names";
  Answer(*ptc, kPTPAR, "1|");
  const std::string before = DayProfileToHex(day->Profile()->Profile());
  const auto val = ptc_test::Build(*ptc);
  ASSERT_EQ(val.Cmd, kPTVAL);
  EXPECT_NE(val.Data.find(before), std::string::npos) << "the day plan reported";
  Answer(*ptc, kPTVAL, "1|");

  // The centre sends a day plan (period 1 from 8:00 to 12:00) and forces period 1.
  TDayProfile commanded{};
  DayProfileFillSlots(commanded, 1, 33, 48);
  const std::string hex = DayProfileToHex(commanded);
  Command(31, kPreFour + hex + "\t1\t");
  EXPECT_EQ(ptc->CmdAck(), 31);
  EXPECT_EQ(ptc->CommandText(1), hex) << "the planned-commands grid's text";
  EXPECT_EQ(ptc->PlannedPeriod(1), 1);
  Seconds(11);
  EXPECT_EQ(DayProfileToHex(day->Profile()->Profile()), hex);
  EXPECT_TRUE(day->Forced());
  EXPECT_EQ(day->Manual(), 1);

  // Back to automatic, the day plan kept.
  Command(32, kPreFour + kCan + "255\t");
  Seconds(11);
  EXPECT_FALSE(day->Forced());
  EXPECT_EQ(DayProfileToHex(day->Profile()->Profile()), hex);
}

TEST_F(PlanningReflection, NotCommandableRefusesTheCommand) {
  TVODRecord off;
  MakeValueBoolean(off, false);
  ptc->SetValue(off);
  Seconds(11);
  ptc_test::Build(*ptc);
  Answer(*ptc, kPTPAR, "1|");
  const std::string before = DayProfileToHex(day->Profile()->Profile());
  Command(40, kPreFour + std::string(96, 'F') + "\t2\t");
  EXPECT_EQ(ptc->CmdAck(), -40);
  Seconds(11);
  EXPECT_EQ(DayProfileToHex(day->Profile()->Profile()), before);
  EXPECT_FALSE(day->Forced());
}

}  // namespace
