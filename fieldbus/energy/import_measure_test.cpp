// Imported measurements on the manual clock: scaling and display rounding,
// the counter's Top and partial-energy witness, the instant value's band,
// forcing, units and the clamps.
#include "fieldbus/energy/import_measure.h"

#include <gtest/gtest.h>

#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

class ImportMeasureTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    // Make() looks up leaf classes by kind, so they are registered before a test body runs.
    RegisterFieldbusEnergyClasses();
  }

  template <class T>
  T* Make(int kind) {
    // The node is created as the leaf class of the kind, while T may be a family base such as
    // TNodRessImportMC, enough to reach the shared methods.
    auto* node = NodCast<T>(folder->CreateRessource(ImportClassOfKind(kind), nullptr));
    EXPECT_NE(node, nullptr);
    node->SetBoolean(true);
    return node;
  }

  static void SetDouble(TNod* node, int32_t index, double value) {
    TVODRecord rec;
    MakeValueDouble(rec, value);
    Put(node, index, rec);
  }
  static double Get(TNod* node, int32_t index) {
    TVODRecord rec;
    EXPECT_TRUE(node->GetProperty(index, rec)) << index;
    return ValueAsDouble(rec);
  }
  // Writes Top through its property child node. The tests read Delta right after this call,
  // without advancing the clock.
  static void SetTop(TNod* node, bool on) {
    TVODRecord rec;
    MakeValueBoolean(rec, on);
    node->PropertyNode(kImportPropTop)->SetValue(rec);
  }
};

TEST_F(ImportMeasureTest, CounterScalesRoundsAndShowsItsUnit) {
  auto* counter = Make<TNodRessImportMC>(kImportActiveEnergy);
  EXPECT_EQ(counter->ClassID(), 384);
  Set(counter, kImportPropWeight, 1);
  Set(counter, kImportPropDecimal, 2);
  // 1234567 Wh at weight 1 is 1234.567 kWh, which two decimals round to 1234.57.
  counter->FeedValue(1234567);
  EXPECT_DOUBLE_EQ(Get(counter, kImportPropIndex), 1234567);
  EXPECT_DOUBLE_EQ(counter->Value(), 0) << "the value follows at the next cycle";
  Seconds(1);
  EXPECT_DOUBLE_EQ(counter->Value(), 1234.57);
  EXPECT_DOUBLE_EQ(Get(counter, kImportPropValue), 1234.57);
  const std::string text = counter->ValueText();
  EXPECT_NE(text.find("1234,57 kWh"), std::string::npos) << text;
  // An out-of-range weight is clamped, and mega reads MWh.
  Set(counter, kImportPropWeight, 7);
  EXPECT_EQ(counter->Weight(), 2);
  Seconds(1);
  // No new feed is needed after a weight change, since the raw index is kept: 1234567 / 1000000 =
  // 1.234567, rounded to 1.23.
  EXPECT_DOUBLE_EQ(counter->Value(), 1.23);
  EXPECT_NE(counter->ValueText().find("1,23 MWh"), std::string::npos) << counter->ValueText();
}

TEST_F(ImportMeasureTest, TopStoresThePartialEnergyAndTheWitnessComparesStrictly) {
  auto* counter = Make<TNodRessImportMC>(kImportActiveEnergy);
  SetDouble(counter, kImportPropThreshold, 10);
  // Each delta is the index minus the one at the previous Top: 12 - 0, 22 - 12 = 10, 33 - 22 = 11,
  // 33 - 33 = 0. With the threshold at 10, a delta of exactly 10 leaves the witness off.
  struct Step {
    double index;
    double delta;
    bool witness;
  };
  // The reference is the value at start (0).
  const Step steps[] = {{12, 12, true}, {22, 10, false}, {33, 11, true}, {33, 0, false}};
  for (const Step& s : steps) {
    counter->FeedValue(s.index);
    // The fed index is published by a cycle before Top rises.
    Seconds(1);
    SetTop(counter, true);
    EXPECT_DOUBLE_EQ(counter->Delta(), s.delta) << s.index;
    // The delta is there at once, but the witness is read after one more cycle.
    Seconds(1);
    EXPECT_EQ(counter->RawWitness(), s.witness) << s.index;
    // Top goes back to false so that the next true is a rising edge again.
    SetTop(counter, false);
  }
  // Neither a falling Top nor true written again recomputes the delta.
  counter->FeedValue(100);
  Seconds(1);
  SetTop(counter, false);
  EXPECT_DOUBLE_EQ(counter->Delta(), 0);
  SetTop(counter, true);
  // The reference is still 33 from the last Top, so 100 - 33 = 67.
  EXPECT_DOUBLE_EQ(counter->Delta(), 67);
  counter->FeedValue(200);
  Seconds(1);
  // Top is already true here, so there is no rising edge: the delta stays 67 instead of becoming
  // 200 - 100.
  SetTop(counter, true);
  EXPECT_DOUBLE_EQ(counter->Delta(), 67);
  // 67 is above the threshold of 10, so the status text carries the alarm.
  EXPECT_NE(counter->ValueText().find("Alarme d"), std::string::npos) << counter->ValueText();
}

TEST_F(ImportMeasureTest, CounterOffersNoWitnessDelays) {
  auto* counter = Make<TNodRessImportMC>(kImportReactiveEnergy);
  EXPECT_TRUE(counter->Options() & kRessOptNoWitnessDelays);
  auto* power = Make<TNodRessImportMI>(kImportActivePower);
  EXPECT_FALSE(power->Options() & kRessOptNoWitnessDelays);
}

TEST_F(ImportMeasureTest, InstantValueBandWithHysteresis) {
  auto* current = Make<TNodRessImportMI>(kImportCurrent);
  // The defaults (0, 0) put any positive value above the band.
  current->FeedValue(5);
  Seconds(1);
  EXPECT_EQ(current->Thresholds().State, kThresholdHigh);
  EXPECT_TRUE(current->RawWitness());

  SetDouble(current, kImportPropWMin, 10);
  SetDouble(current, kImportPropWMax, 20);
  SetDouble(current, kImportPropWHysteresis, 2);
  // The band is 10 to 20 with hysteresis 2. High starts above 20 and ends at 20 - 2 = 18, so 19
  // stays high; low starts below 10 and ends at 10 + 2 = 12, so 11 stays low. Each step starts
  // from the state the previous one left, so their order matters.
  struct Step {
    double value;
    uint8_t state;
  };
  const Step steps[] = {
      {15, kThresholdNormal}, {20, kThresholdNormal}, {21, kThresholdHigh},
      {19, kThresholdHigh},   {18, kThresholdNormal}, {9, kThresholdLow},
      {11, kThresholdLow},    {12, kThresholdNormal}, {25, kThresholdHigh},
  };
  for (const Step& s : steps) {
    current->FeedValue(s.value);
    Seconds(1);
    EXPECT_EQ(current->Thresholds().State, s.state) << s.value;
    // The witness is on at either side of the band, not just above it.
    EXPECT_EQ(current->RawWitness(), s.state != kThresholdNormal) << s.value;
  }
  // The last step, 25, leaves the state high, which is why the text names the maximum threshold.
  EXPECT_NE(current->ValueText().find("seuil max."), std::string::npos) << current->ValueText();
}

TEST_F(ImportMeasureTest, HighBelowLowIsRaisedToLow) {
  auto* voltage = Make<TNodRessImportMI>(kImportVoltage);
  SetDouble(voltage, kImportPropWMin, 230);
  // A maximum of 100 under a minimum of 230 is raised to 230. The band shrinks to a single point:
  // 229 is low and 231 is high.
  SetDouble(voltage, kImportPropWMax, 100);
  voltage->FeedValue(229);
  Seconds(1);
  EXPECT_EQ(voltage->Thresholds().State, kThresholdLow);
  voltage->FeedValue(231);
  Seconds(1);
  EXPECT_EQ(voltage->Thresholds().State, kThresholdHigh);
  EXPECT_DOUBLE_EQ(voltage->Thresholds().High, 230);
}

TEST_F(ImportMeasureTest, ForcedModePublishesTheManualValueWhileFedValuesAreStored) {
  auto* power = Make<TNodRessImportMI>(kImportActivePower);
  Set(power, kImportPropWeight, 1);
  Set(power, kImportPropDecimal, 2);
  power->FeedValue(5000);
  Seconds(1);
  EXPECT_DOUBLE_EQ(power->Value(), 5);
  Set(power, kImportPropManual, 1);
  // The manual value is rounded but not divided by 1000: 3.14159 gives 3.14 although the weight is
  // kilo.
  SetDouble(power, kImportPropManualVal, 3.14159);
  power->FeedValue(7000);
  Seconds(1);
  EXPECT_DOUBLE_EQ(power->Value(), 3.14);
  EXPECT_DOUBLE_EQ(power->Measure(), 7000);
  bool forced = false;
  EXPECT_TRUE(power->StateFlag(forced));
  EXPECT_TRUE(forced);
  EXPECT_NE(power->ValueText().find(" (Manuel)"), std::string::npos) << power->ValueText();
  Set(power, kImportPropManual, 0);
  Seconds(1);
  // The 7000 fed during forcing was kept, so releasing it publishes 7000 / 1000 = 7 without
  // another feed.
  EXPECT_DOUBLE_EQ(power->Value(), 7);
}

TEST_F(ImportMeasureTest, UnitsByKindAndWeight) {
  struct Case {
    int kind;
    int weight;
    const char* unit;
  };
  const Case cases[] = {
      {kImportActiveEnergy, 0, "Wh"},    {kImportReactiveEnergy, 1, "kvarh"},
      {kImportApparentEnergy, 2, "MVAh"}, {kImportActivePower, 1, "kW"},
      {kImportReactivePower, 2, "Mvar"},  {kImportApparentPower, 0, "VA"},
      {kImportCurrent, 0, "A"},           {kImportCurrent, 1, ""},
      {kImportVoltage, 0, "V"},           {kImportCosPhi, 0, ""},
      {kImportFrequency, 0, "Hz"},        {kImportFrequency, 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImportUnitText(c.kind, c.weight), c.unit) << c.kind << "/" << c.weight;
  }
  // Cos phi has no unit: its status text ends with the blank.
  auto* cos = Make<TNodRessImportMI>(kImportCosPhi);
  Set(cos, kImportPropDecimal, 2);
  // Raises the top of the default 0 to 0 band, so that 0.876 is within it and the status text is
  // the value alone.
  SetDouble(cos, kImportPropWMax, 1);
  cos->FeedValue(0.876);
  Seconds(1);
  EXPECT_EQ(cos->ValueText(), "0,88 ");
  // Class ids follow the kinds here: 384 for active energy, kind 0, plus 8 for cos phi.
  EXPECT_EQ(cos->ClassID(), 392);
}

TEST_F(ImportMeasureTest, DisplayRoundingMatchesTheShownText) {
  EXPECT_DOUBLE_EQ(ImportDisplayRound(0, 2, 1234.567), 1234.57);
  // A tie goes away from zero: 2.5 gives 3, and -0.125 below gives -0.13.
  EXPECT_DOUBLE_EQ(ImportDisplayRound(0, 0, 2.5), 3);
  EXPECT_DOUBLE_EQ(ImportDisplayRound(3, 1, 12.34), 12.3);
  // Three integer digits pad the text with a zero; reading it back still gives 12.3.
  EXPECT_EQ(ImportDisplayText(3, 1, 12.34), "012,3");
  EXPECT_DOUBLE_EQ(ImportDisplayRound(0, 2, -0.125), -0.13);
}

}  // namespace
