// The flow meter resource: its rate per minute, the reset input, the
// limits, the thresholds and its value text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/flow_meter.h"
#include "logic/blocks/fnct_ids.h"

namespace {

using blocks_test::BlocksFixture;

class FlowMeter : public BlocksFixture {
 protected:
  void SetUp() override {
    BlocksFixture::SetUp();
    meter = NodCast<TNodRessFlow>(folder->CreateRessource(TNodRessFlow::StaticClass(), nullptr));
    ASSERT_NE(meter, nullptr);
    Run(3000);  // past the meter's first 6 s
  }
  // Runs whole minutes of the local clock, the index growing by per_minute.
  void Minutes(int n, double per_minute) {
    for (int s = 0; s < n * 60; ++s) {
      index += per_minute / 60;
      SetD(meter, TNodRessFlow::kPropIn, index);
      Run(1000);
    }
  }
  void ToMinuteStart() {
    while (root->LocalDate().second != 0) Run(1000);
  }
  TNodRessFlow* meter = nullptr;
  double index = 1000;
};

TEST_F(FlowMeter, HalfAUnitAMinuteIsThirtyAnHour) {
  EXPECT_EQ(meter->ClassID(), kClassIdRessFlow);
  SetD(meter, TNodRessFlow::kPropIn, index);
  meter->Restart();
  ToMinuteStart();
  Minutes(3, 0.5);
  EXPECT_NEAR(meter->Flow(), 30, 1e-9);
  EXPECT_NE(meter->ValueText().find(" m3/h"), std::string::npos) << meter->ValueText();
  // Per minute.
  Set(meter, TNodRessFlow::kPropTimeUnit, 1);
  EXPECT_NEAR(meter->Flow(), 0.5, 1e-9);
  EXPECT_NE(meter->ValueText().find(" m3/min"), std::string::npos);
}

TEST_F(FlowMeter, LimitsClampAndKeepTheirOrder) {
  SetD(meter, TNodRessFlow::kPropIn, index);
  meter->Restart();
  ToMinuteStart();
  Minutes(2, 0.2);  // 12 an hour
  EXPECT_NEAR(meter->Flow(), 12, 1e-9);
  SetD(meter, TNodRessFlow::kPropMaxLimit, 10);
  EXPECT_NEAR(meter->Flow(), 10, 1e-9);
  // MaxLimit below MinLimit becomes MinLimit.
  SetD(meter, TNodRessFlow::kPropMinLimit, 11);
  EXPECT_EQ(D(meter, TNodRessFlow::kPropMaxLimit), 11);
  // A coefficient of 0 is ignored.
  SetD(meter, TNodRessFlow::kPropCoef, 0);
  EXPECT_EQ(D(meter, TNodRessFlow::kPropCoef), 1);
}

TEST_F(FlowMeter, ResetZeroesTheRateAndHoldsTheBoundaries) {
  SetD(meter, TNodRessFlow::kPropIn, index);
  meter->Restart();
  ToMinuteStart();
  Minutes(2, 0.5);
  EXPECT_NEAR(meter->Flow(), 30, 1e-9);
  SetB(meter, TNodRessFlow::kPropReset, true);
  EXPECT_EQ(meter->Flow(), 0);
  Minutes(2, 0.5);
  EXPECT_EQ(meter->Flow(), 0);  // no boundary while Reset is on
  SetB(meter, TNodRessFlow::kPropReset, false);
  ToMinuteStart();
  Minutes(2, 0.5);
  EXPECT_NEAR(meter->Flow(), 30, 1e-9);
}

TEST_F(FlowMeter, AFlowAboveWMaxRaisesTheWitness) {
  SetD(meter, TNodRessFlow::kPropIn, index);
  meter->Restart();
  ToMinuteStart();
  Minutes(2, 1.0);  // 60 an hour, WMax 50
  EXPECT_NE(meter->Thresholds().State, 0);
  Run(2000);
  EXPECT_TRUE(meter->Witness());
  // Raising WMax clears it again.
  SetD(meter, TNodRessFlow::kPropWMax, 100);
  EXPECT_EQ(meter->Thresholds().State, 0);
}

}  // namespace
