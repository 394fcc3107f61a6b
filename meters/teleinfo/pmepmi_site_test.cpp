// The PME-PMI meter and its tariff periods in a resource tree: the contracts
// of the help pop-up, the direction pins by tariff option, and frames whose
// period goes from HPH to HCH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "meters/teleinfo/teleinfo_test_support.h"
#include "meters/teleinfo/tic_test_support.h"
#include "resources/ress_ids.h"
#include "resources/ress_test_fixture.h"

namespace {

// Puts one PME-PMI meter in the fixture's resource tree. Frames are decoded straight into it,
// without a link, and Pass then lets the period resources run their Cycle.
class PmePmiSiteTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // The classes are registered before the base set-up, and the meter is created after it because
    // it goes into the fixture's folder.
    teleinfo_test::RegisterTeleinfoClasses();
    RessFixture::SetUp();
    meter = NodCast<TNodRessIECptPmePmi>(folder->CreateRessource(TNodRessIECptPmePmi::StaticClass(), nullptr));
    ASSERT_NE(meter, nullptr);
    Pass(100);
  }
  // Lists the names in sibling order, so the comparisons check order as well as content. A missing
  // folder gives an empty list.
  std::vector<std::string> Periods() {
    std::vector<std::string> names;
    if (meter->PeriodFolder() == nullptr) return names;
    for (TNod* n = meter->PeriodFolder()->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (NodCast<TNodRessPTarifaire>(n) != nullptr) names.push_back(n->GetName().Str());
    }
    return names;
  }
  void SetOption(int option) {
    TVODRecord rec;
    MakeValueLong(rec, option);
    meter->SetProperty(kEuridisPropOptTarif, rec);
  }
  // Returns -1 when the property isn't served, a value none of the test frames carries.
  double Pin(TNod* period, int32_t index) {
    TVODRecord rec;
    return period->GetProperty(index, rec) ? ValueAsDouble(rec) : -1;
  }
  // A null eap leaves the EAP_s group out, to imitate a frame that lacks this energy; PS is there
  // in each frame.
  std::string PeriodFrame(const char* period, const char* eap) {
    std::vector<std::string> groups = {TicHistoricGroup("PTCOUR1", period)};
    if (eap != nullptr) groups.push_back(TicHistoricGroup("EAP_s", eap));
    groups.push_back(TicHistoricGroup("PS", "250"));
    return TicFrame(groups);
  }

  TNodRessIECptPmePmi* meter = nullptr;
};

TEST_F(PmePmiSiteTest, CreatedAsAType12MeterOfOption10) {
  EXPECT_EQ(meter->MeterTypeIndex(), kMeterTypePmePmi);
  EXPECT_EQ(meter->TariffOption(), 10);
  EXPECT_EQ(meter->Group(), kMeterGroupPmePmi);
  // Option 0 is not taken over: the meter stays at 10.
  SetOption(0);
  EXPECT_EQ(meter->TariffOption(), 10);
}

TEST_F(PmePmiSiteTest, ContractsMakeAndDeleteTheirPeriods) {
  meter->ChooseContract(3);
  // ChooseContract goes through the periods in ascending number, which gives this order.
  EXPECT_EQ(Periods(), (std::vector<std::string>{"TariffP", "TariffHPH", "TariffHCH", "TariffHPE", "TariffHCE"}));
  ASSERT_NE(meter->PeriodFolder(), nullptr);
  EXPECT_EQ(meter->PeriodFolder()->GetName().Str(), "PTariff");
  EXPECT_EQ(meter->PeriodFolder()->GetCaption(), "P\xE9riodes tarifaires");
  TNodRessPTarifaire* hph = meter->PeriodResource(2);
  ASSERT_NE(hph, nullptr);
  EXPECT_EQ(hph->Period(), 2);
  EXPECT_EQ(hph->GetCaption(), "Heures Pleines Hiver");
  // Contract 4 on periods 1, 2, 3, 6, 7: 1, 2 and 3 go, M and HH come.
  meter->ChooseContract(4);
  // The two kept periods stay in place and the new ones are added behind them.
  EXPECT_EQ(Periods(), (std::vector<std::string>{"TariffHPE", "TariffHCE", "TariffM", "TariffHH"}));
  // Contract 0 deletes every period and the folder.
  meter->ChooseContract(0);
  Pass(100);
  EXPECT_EQ(meter->PeriodFolder(), nullptr);
  EXPECT_EQ(meter->ChildByName("PTariff"), nullptr);
  // Unticking the last period deletes the folder too.
  meter->SetTariffPeriod(5, false);
  EXPECT_NE(meter->PeriodFolder(), nullptr);
  meter->SetTariffPeriod(5, true);
  EXPECT_EQ(meter->PeriodFolder(), nullptr);
}

TEST_F(PmePmiSiteTest, ProducedEnergyPinsFollowTheOption) {
  meter->ChooseContract(1);
  Pass(100);
  TNodRessPTarifaire* hph = meter->PeriodResource(2);
  ASSERT_NE(hph, nullptr);
  // Pins 40 to 42 are 37 + 3 to 37 + 5, the produced energies. They were declared at creation, so
  // their absence shows that ApplyDirectionPins has run.
  for (int32_t pin : {40, 41, 42}) EXPECT_EQ(hph->PropertyNode(pin), nullptr) << pin;
  EXPECT_NE(hph->PropertyNode(37), nullptr);
  SetOption(11);
  // Two periods are checked, to show that the option change reaches more than the first resource
  // of the folder.
  for (TNodRessPTarifaire* p : {meter->PeriodResource(2), meter->PeriodResource(7)}) {
    for (int32_t pin : {40, 41, 42}) EXPECT_NE(p->PropertyNode(pin), nullptr) << pin;
  }
  SetOption(10);
  for (int32_t pin : {40, 41, 42}) EXPECT_EQ(hph->PropertyNode(pin), nullptr) << pin;
}

TEST_F(PmePmiSiteTest, EachPeriodKeepsTheEnergiesOfItsOwnFrames) {
  meter->ChooseContract(1);
  Pass(100);
  TNodRessPTarifaire* hph = meter->PeriodResource(2);
  TNodRessPTarifaire* hch = meter->PeriodResource(3);
  // Before any values the date shows the first second of 2000.
  TVODRecord rec;
  ASSERT_TRUE(hph->GetProperty(kPeriodPropDateExchange, rec));
  EXPECT_EQ(ValueAsText(rec), "20000101000001");

  ASSERT_TRUE(TicDecodeIntoSite(*meter, PeriodFrame("HPH", "1000")));
  Pass(100);
  EXPECT_EQ(Pin(hph, 37), 1000.0);
  // PS arrives as the seventh energy, index 6, hence pin 37 + 6 = 43.
  EXPECT_EQ(Pin(hph, 43), 250.0);
  EXPECT_TRUE(hph->RawWitness());
  // The HPH resource lowered the flag when it took the frame.
  EXPECT_FALSE(meter->NewValues());

  ASSERT_TRUE(TicDecodeIntoSite(*meter, PeriodFrame("HCH", "40")));
  Pass(100);
  EXPECT_EQ(Pin(hch, 37), 40.0);
  // The second frame went to HCH alone; HPH keeps its 1000 and loses only its witness.
  EXPECT_EQ(Pin(hph, 37), 1000.0);
  EXPECT_FALSE(hph->RawWitness());
  EXPECT_TRUE(hch->RawWitness());

  // A frame without EAP_s leaves the pin as it was.
  ASSERT_TRUE(TicDecodeIntoSite(*meter, PeriodFrame("HCH", nullptr)));
  Pass(100);
  // The meter's own copy of this energy is now 0, but it is marked absent, so the 40 remains.
  EXPECT_EQ(Pin(hch, 37), 40.0);

  // The status template shows the energy and the activity.
  TVODRecord tmpl;
  MakeValueString(tmpl, "^1 kWh (^8)");
  hch->SetProperty(kPeriodPropKeyStrEtat, tmpl);
  // ^1 takes the first energy, 40 without decimals, and ^8 the active text, because HCH is still
  // the meter's current period.
  EXPECT_EQ(hch->ValueText(), "40 kWh (P\xE9riode tarifaire active)");
}

}  // namespace
