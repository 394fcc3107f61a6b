// Blocks at work in a running resource on the injected clock: an addition
// fed by links, a temporization, a quarter-hour generator across both
// daylight-saving changes, and a PID following a step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_regul.h"
#include "logic/blocks/fnct_timing.h"
#include "tree/values/variables.h"

namespace {

using blocks_test::BlocksFixture;

class BlocksScenario : public BlocksFixture {
 protected:
  void TearDown() override {
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
    BlocksFixture::TearDown();
  }

  // The local times ("HH:MM") at which the generator's output rises during
  // the given minutes, starting at the UTC time.
  std::vector<std::string> Tops(TNod* sync, int minutes) {
    std::vector<std::string> tops;
    bool was = false;
    for (int tenth = 0; tenth < minutes * 600; ++tenth) {
      Cycle();
      const bool now = sync->ChildBoolean(TNodFnctGPulseSync::kPropOut);
      if (now && !was) {
        const TDateRec local = SecsToDateRec(LocalNow());
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", local.hour, local.minute);
        tops.emplace_back(text);
      }
      was = now;
    }
    return tops;
  }
};

TEST_F(BlocksScenario, AdditionOfTwoLinkedValues) {
  TNod* a = brix->AddChild(TNodVarDouble::StaticClass(), "A", true);
  TNod* b = brix->AddChild(TNodVarDouble::StaticClass(), "B", true);
  auto* add = Add<TNodFnctArithmeticPlus>();
  NodCast<TNodPropIOIn>(add->InputByIndex(1))->Link()->SetTargetPath(a->FullPath());
  NodCast<TNodPropIOIn>(add->InputByIndex(2))->Link()->SetTargetPath(b->FullPath());
  a->SetDouble(2);
  b->SetDouble(3);
  Run(200);
  EXPECT_EQ(D(add, TNodFnctArithmetic::kPropOut), 5);
  // A link's "Not" negates the number it delivers.
  b->SetDouble(4);
  Run(200);
  EXPECT_EQ(D(add, TNodFnctArithmetic::kPropOut), 6);
  NodCast<TNodPropIOIn>(add->InputByIndex(2))->Link()->SetChildBoolean(1, true);
  Run(200);
  EXPECT_EQ(D(add, TNodFnctArithmetic::kPropOut), -2);
}

TEST_F(BlocksScenario, ALinkTakesTheSourcesValueWithoutWaitingForAChange) {
  TNod* a = brix->AddChild(TNodVarDouble::StaticClass(), "A", true);
  TNod* b = brix->AddChild(TNodVarDouble::StaticClass(), "B", true);
  TNod* c = brix->AddChild(TNodVarDouble::StaticClass(), "C", true);
  a->SetDouble(2);
  b->SetDouble(3);
  c->SetDouble(7);
  // Sources that already hold their values, and never change afterwards.
  auto* add = Add<TNodFnctArithmeticPlus>();
  auto* in1 = NodCast<TNodPropIOIn>(add->InputByIndex(1));
  auto* in2 = NodCast<TNodPropIOIn>(add->InputByIndex(2));
  in1->Link()->SetTargetPath(a->FullPath());
  in2->Link()->SetTargetPath(b->FullPath());
  // A second block fed by the first one's output.
  auto* twice = Add<TNodFnctArithmeticPlus>();
  for (int i = 1; i <= 2; ++i) {
    NodCast<TNodPropIOIn>(twice->InputByIndex(i))
        ->Link()
        ->SetTargetPath(add->PropertyNode(TNodFnctArithmetic::kPropOut)->FullPath());
  }
  Run(300);
  EXPECT_EQ(in1->AsDouble(), 2);
  EXPECT_EQ(in2->AsDouble(), 3);
  EXPECT_EQ(D(add, TNodFnctArithmetic::kPropOut), 5);
  EXPECT_EQ(D(twice, TNodFnctArithmetic::kPropOut), 10);
  // Wiring a running input to another source takes its value at once.
  in1->Link()->SetTargetPath(c->FullPath());
  EXPECT_EQ(in1->AsDouble(), 7);
  Run(300);
  EXPECT_EQ(D(twice, TNodFnctArithmetic::kPropOut), 20);
}

TEST_F(BlocksScenario, TemporizationOfTenSecondsHoldsUntilSixteen) {
  auto* tempo = Add<TNodFnctTemporisateur>();
  Set(tempo, TNodFnctTemporisateur::kPropTempo, 10);
  // t = 0: a pulse; t = 6: another.
  std::string trace;
  for (int tenth = 0; tenth < 200; ++tenth) {
    SetB(tempo, 5, tenth == 0 || tenth == 60);
    Cycle();
    if (tenth % 10 == 9) trace += B(tempo, TNodFnctTemporisateur::kPropOut) ? '1' : '0';
  }
  // Sampled at t = 1, 2, ... 20: true up to t = 16, false from then on.
  EXPECT_EQ(trace, "11111111111111100000");
}

TEST_F(BlocksScenario, QuarterHourGeneratorFollowsTheLocalClockAcrossSummerTime) {
  KernelClock().SetZoneHours(1);
  KernelClock().SetSummerTime(true);
  // 26 March 2023: local time jumps from 02:00 to 03:00 (01:00 UTC).
  clock.SetUTC(EncodeSecs(2023, 3, 26, 0, 20, 0));
  Cycle();
  auto* sync = Add<TNodFnctGPulseSync>();
  Set(sync, TNodFnctGPulseSync::kPropTopUnit, 2);
  Set(sync, TNodFnctGPulseSync::kPropTopValue, 9);  // every 15 minutes
  Set(sync, TNodFnctGPulseSync::kPropPeriod, 60);
  EXPECT_EQ(Tops(sync, 60),
            (std::vector<std::string>{"01:30", "01:45", "03:00", "03:15"}));
  // 29 October 2023: local time goes back from 03:00 to 02:00 (01:00 UTC).
  clock.SetUTC(EncodeSecs(2023, 10, 29, 0, 20, 0));
  Cycle();
  EXPECT_EQ(Tops(sync, 60),
            (std::vector<std::string>{"02:30", "02:45", "02:00", "02:15"}));
  // An offset of 60 s moves the tops by a minute.
  SetD(sync, TNodFnctGPulseSync::kPropOffset, 60);
  EXPECT_EQ(Tops(sync, 30), (std::vector<std::string>{"02:31", "02:46"}));
}

TEST_F(BlocksScenario, PidFollowsAStepOncePerLoopTime) {
  auto* pid = Add<TNodFnctPID>();
  // Defaults: PI with a proportional band of 20 %, integral 120 s, loop 10 s.
  EXPECT_EQ(pid->Pid().Kind, 4);
  SetD(pid, TNodFnctPID::kPropSetPoint, 50);
  SetD(pid, TNodFnctPID::kPropMeasure, 40);
  // The start made a step with no error; the next one comes 10 s later.
  Run(9000);
  EXPECT_EQ(D(pid, TNodFnctPID::kPropCommand), 0);
  Run(1000);
  // e = 10: P = 10 x 100 / 20 = 50, I = 50 / (120 / 10) = 4.1667.
  EXPECT_NEAR(D(pid, TNodFnctPID::kPropCommand), 54.1667, 1e-3);
  EXPECT_NEAR(D(pid, TNodFnctPID::kPropTendency), 54.1667, 1e-3);
  EXPECT_TRUE(B(pid, TNodFnctPID::kPropMore));
  EXPECT_FALSE(B(pid, TNodFnctPID::kPropLess));
  Run(9000);
  EXPECT_NEAR(D(pid, TNodFnctPID::kPropCommand), 54.1667, 1e-3);
  Run(1000);
  // The integral grows by 4.1667 a step: the command by as much.
  EXPECT_NEAR(D(pid, TNodFnctPID::kPropCommand), 58.3333, 1e-3);
  EXPECT_NEAR(D(pid, TNodFnctPID::kPropTendency), 4.1667, 1e-3);
  // The measure passing the setpoint turns the tendency down.
  SetD(pid, TNodFnctPID::kPropMeasure, 70);
  Run(10000);
  EXPECT_TRUE(B(pid, TNodFnctPID::kPropLess));
  EXPECT_LT(D(pid, TNodFnctPID::kPropCommand), 58.3333);
  // Maximum cannot go below Minimum.
  Set(pid, TNodFnctPID::kPropMinimum, 30);
  Set(pid, TNodFnctPID::kPropMaximum, 10);
  EXPECT_EQ(pid->Pid().Maximum, 30);
}

}  // namespace
