// An energy node's record table: the real table of the records service
// takes the flow class of the node's wiring, its fields named after the
// channels read the node's values, and its export holds them.
#include <gtest/gtest.h>

#include <string>

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "kernel/lib/buffer.h"
#include "services/records/record_table.h"
#include "services/records/records_test_fixture.h"

namespace {

class EnergyRecordTableTest : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    RegisterFieldbusEnergyClasses();
  }
};

TEST_F(EnergyRecordTableTest, ThreePhaseFlowRecordsThePublishedChannels) {
  auto* node = NodCast<TNodRessNEM>(folder->CreateRessource(TNodRessNEMTri::StaticClass(), nullptr));
  ASSERT_NE(node, nullptr);
  node->SetBoolean(true);
  Set(node, kRessPropVCAEnabled, 1);
  auto* table = NodCast<TNodVCA>(node->VCAChild());
  ASSERT_NE(table, nullptr);
  TEnergyRecord r;
  r.Frequency = 50.004;
  r.TotalEnergy = {30000123, 456, 31000000};
  r.TotalPower = {6900.126, 300, 7000};
  for (size_t p = 0; p < 3; ++p) {
    r.Phases[p].ActiveEnergy = 10000041 + double(p);
    r.Phases[p].ApparentEnergy = 11000000 + double(p);
    r.Phases[p].ActivePower = 2300.456 + double(p);
  }
  node->TakeRecord(r, 1);
  Seconds(2);
  EXPECT_EQ(table->PTClass(), kFlowClassStar);
  ASSERT_GT(table->FieldIndex("Active_Energy_2"), 0);
  ASSERT_TRUE(table->StoreRecord(kVCARecPeriodic, 0));
  TBuffer csv;
  table->ExportCsv(csv);
  const std::string text(csv.View());
  EXPECT_NE(text.find("10000042"), std::string::npos) << text;  // L2 active energy
  EXPECT_NE(text.find("30000123"), std::string::npos) << text;  // the total
  EXPECT_NE(text.find("2301"), std::string::npos) << text;      // L2 power, 2 decimals

  auto* single = NodCast<TNodRessNEM>(folder->CreateRessource(TNodRessNEM::StaticClass(), nullptr));
  single->SetBoolean(true);
  Set(single, kRessPropVCAEnabled, 1);
  Seconds(2);
  auto* single_table = NodCast<TNodVCA>(single->VCAChild());
  ASSERT_NE(single_table, nullptr);
  EXPECT_EQ(single_table->PTClass(), kFlowClassSingle);
}

}  // namespace
