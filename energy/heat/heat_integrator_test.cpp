// The thermal energy integrator: its coefficient table, its steps on the
// local clock (the energy of a step, an idle step, a negative difference,
// the volume taken afresh at start), the totaliser set by a user with its
// journal event, the counter cleared by its input, and the totals back
// whole from the structure file.
#include "energy/heat/heat_integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "energy/heat/energy_heat_subsystem.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_test_fixture.h"
#include "tree/values/pins.h"

namespace {

TEST(IETCoefficient, SegmentsOfTheTable) {
  const struct {
    double dt, k;
  } cases[] = {
      {0, 1007.512},
      {10.5, -0.364356 * 10.5 + 1005.05493},
      {-5, -0.567494 * -5 + 1006.6474},  // the segment of |dT|, the signed dT
      {49.9, 0.06773329 * 49.9 + 983.4391},
      {50, 19.736515 * 50},
      {80, 19.736515 * 80},
  };
  for (const auto& c : cases) EXPECT_NEAR(IETCoefficient(c.dt), c.k, 1e-3) << c.dt;
}

class HeatIntegrator : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyHeatClasses();
    Make();
  }
  void Make() {
    iet = NodCast<TNodRessHVAC_IET>(folder->CreateRessource(TNodRessHVAC_IET::StaticClass(), nullptr));
    ASSERT_NE(iet, nullptr);
  }
  void Input(int32_t index, double v) {
    TVODRecord rec;
    MakeValueDouble(rec, v);
    iet->PropertyNode(index)->SetValue(rec);
  }
  void Volume(int32_t litres) {
    TVODRecord rec;
    MakeValueLong(rec, litres);
    iet->PropertyNode(kIETVolume)->SetValue(rec);
  }
  // The clock to that second of 1 March 2024, then one pass.
  void At(int minute, int second) {
    TDateRec d;
    d.year = 24;
    d.month = 3;
    d.day = 1;
    d.hour = 12;
    d.minute = uint8_t(minute);
    d.second = uint8_t(second);
    clock.SetUTC(DateRecToSecs(d));
    Pass(100);
  }
  static double Energy(double dt, double litres) {
    return dt * litres * IETCoefficient(dt) * 0.001163;
  }

  TNodRessHVAC_IET* iet = nullptr;
};

TEST_F(HeatIntegrator, EachTenSecondStepIntegratesTheVolumeThatFlowed) {
  Volume(1000);
  At(0, 5);  // the start takes 1000 litres as its base
  Input(kIETTempOut, 60);
  Input(kIETTempIn, 40);
  Volume(1100);
  At(0, 8);
  EXPECT_EQ(iet->TotalVolume(), 0) << "same ten-second bucket: no step";
  At(0, 12);
  const double e = Energy(20, 100);
  EXPECT_EQ(iet->TotalVolume(), 100);
  EXPECT_EQ(iet->CountVolume(), 100);
  EXPECT_EQ(iet->Delta(), 20);
  EXPECT_EQ(iet->Flow(), 36000) << "360 steps an hour";
  EXPECT_NEAR(iet->TotalEnergyRaw(), e, 1e-6);
  EXPECT_NEAR(iet->EnergyRaw(), 360 * e, 1e-6);
  EXPECT_EQ(iet->ChildLong(kIETTotalEnergy), int32_t(e));
  // A step without volume: no flow, no power, totals kept.
  At(0, 21);
  EXPECT_EQ(iet->Flow(), 0);
  EXPECT_EQ(iet->EnergyRaw(), 0);
  EXPECT_NEAR(iet->TotalEnergyRaw(), e, 1e-6);
  // A return above the supply lowers the totaliser and the counter.
  Input(kIETTempOut, 40);
  Input(kIETTempIn, 45);
  Volume(1150);
  At(0, 31);
  EXPECT_NEAR(iet->TotalEnergyRaw(), e + Energy(-5, 50), 1e-6);
  EXPECT_LT(iet->Delta(), 0);
  EXPECT_EQ(iet->ValueText16().substr(0, 6), "Wh  E:");
}

TEST_F(HeatIntegrator, MinuteStepsTheTotaliserSetByAUserAndTheCounterCleared) {
  iet->SetChildLong(kIETPeriod, 1);
  iet->SetChildLong(kIETUnit, 1);
  iet->SetChildLong(kIETEventInitTEnergy, 1);
  Volume(0);
  At(0, 5);
  Input(kIETTempOut, 70);
  Input(kIETTempIn, 50);
  Volume(600);
  At(0, 50);
  EXPECT_EQ(iet->TotalVolume(), 0) << "same minute";
  At(1, 0);
  EXPECT_EQ(iet->TotalVolume(), 600);
  EXPECT_EQ(iet->Flow(), 36000) << "60 steps an hour";
  // 12 kWh typed as the totaliser: 12000 Wh, with its event.
  const int32_t before = jrnl->LastId();
  iet->SetChildLong(kIETTotalEnergy, 12);
  EXPECT_EQ(iet->TotalEnergyRaw(), 12000);
  ASSERT_EQ(jrnl->LastId(), before + 1);
  // The counter's input clears the counters, never the totalisers.
  TVODRecord on;
  MakeValueBoolean(on, true);
  iet->PropertyNode(kIETClearCount)->SetValue(on);
  EXPECT_EQ(iet->CountVolume(), 0);
  EXPECT_EQ(iet->CountEnergyRaw(), 0);
  EXPECT_EQ(iet->TotalVolume(), 600);
  EXPECT_EQ(iet->TotalEnergyRaw(), 12000);
}

TEST_F(HeatIntegrator, TotalsComeBackWholeFromTheStructureFileWithoutEvents) {
  iet->SetChildLong(kIETUnit, 1);
  iet->SetChildLong(kIETEventInitTEnergy, 1);
  iet->SetChildLong(kIETEventInitTVolume, 1);
  iet->SetChildDouble(kIETTotalEnergyRaw, 123456.789);
  iet->SetChildLong(kIETTotalVolume, 4321);
  system_test::TMemoryStructureStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  root.reset();
  iet = nullptr;
  Build();
  root->SetStructureStore(&store);
  const int32_t before = jrnl->LastId();
  ASSERT_TRUE(root->LoadStructure());
  Pass(100);
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* i = NodCast<TNodRessHVAC_IET>(c)) iet = i;
  ASSERT_NE(iet, nullptr);
  EXPECT_DOUBLE_EQ(iet->TotalEnergyRaw(), 123456.789);
  EXPECT_EQ(iet->TotalVolume(), 4321);
  EXPECT_EQ(iet->ChildLong(kIETTotalEnergy), 123);
  EXPECT_EQ(jrnl->LastId(), before) << "a load sets no totaliser";
}

}  // namespace
