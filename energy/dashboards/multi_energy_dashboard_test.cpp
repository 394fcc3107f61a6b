// The multi-energy dashboard on a real record table: the energies found
// among its fields with their settings, the key figure of the zoom period
// per square metre, and the charts, key figures and statistics rows of the
// energies it holds (peak and off-peak hours on one chart).
#include "energy/dashboards/multi_energy_dashboard.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/dashboards/energy_dashboards_subsystem.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "services/records/records_test_fixture.h"
#include "services/records/vca_dashboard.h"
#include "web/toolkit/html_buffer.h"

namespace {

class MultiEnergyDashboard : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    RegisterEnergyDashboardsClasses();
    SetLanguage(kLangEnglish);
    board = NodCast<TNodRessTDB_ME>(folder->CreateRessource(TNodRessTDB_ME::StaticClass(), nullptr));
    ASSERT_NE(board, nullptr);
    Seconds(1);
    table = NodCast<TNodVCADashboard_>(board->Table());
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RecordsFixture::TearDown();
  }
  // The table's fields after the fixed three, by name.
  void SetFields(std::initializer_list<const char*> names) {
    TVCAFieldTable t = table->FieldTable();
    const TVCAField model = t.Field(4);
    t.Count = 3;
    for (const char* name : names) {
      ++t.Count;
      t.Field(t.Count) = model;
      t.Field(t.Count).Name = name;
      t.Field(t.Count).Caption = name;
    }
    table->ApplyEditedTable(t);
    board->UpdateVCAInputs();
  }
  std::string Render() {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.UserLevel = 3;
    board->RenderDashboard(page);
    return std::string(page.View());
  }
  static size_t Count(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  TNodRessTDB_ME* board = nullptr;
  TNodVCADashboard_* table = nullptr;
};

TEST_F(MultiEnergyDashboard, TheEnergiesFoundAmongTheFieldsBringTheirSettings) {
  // The catalogue: water, gas and electricity.
  EXPECT_EQ(board->Field(kTDBWater), 4);
  EXPECT_EQ(board->Field(kTDBGas), 5);
  EXPECT_EQ(board->Field(kTDBElec), 6);
  EXPECT_EQ(board->Field(kTDBElecOnPeak), 0);
  EXPECT_EQ(board->ChildText(kTDBMEPropFirstColour + kTDBWater), "#33A4FF");
  EXPECT_NE(board->PropertyNode(kTDBMEPropFirstMNV + kTDBGas), nullptr);
  EXPECT_EQ(board->PropertyNode(kTDBMEPropFirstColour + kTDBElecOnPeak), nullptr);
  EXPECT_EQ(board->PropertyName(kTDBMEPropFirstMNV + kTDBElecOffPeak).Str(), "MNVEOffPeak");
  // Water off: its two settings go.
  SetFields({"Gas", "ElecOnPeak", "ElecOffPeak"});
  EXPECT_EQ(board->Field(kTDBWater), 0);
  EXPECT_EQ(board->PropertyNode(kTDBMEPropFirstColour + kTDBWater), nullptr);
  EXPECT_EQ(board->PropertyNode(kTDBMEPropFirstMNV + kTDBWater), nullptr);
  EXPECT_EQ(board->ChildText(kTDBMEPropFirstColour + kTDBElecOffPeak), "#FFE533");
  // The area is clamped.
  board->SetChildDouble(kTDBMEPropArea, -5);
  EXPECT_EQ(board->Area(), 0);
}

TEST_F(MultiEnergyDashboard, TheKeyFigureOfTheZoomPeriodAlsoPerSquareMetre) {
  board->SetChildDouble(kTDBMEPropArea, 150);
  const int32_t now = UTCNow();
  for (double v : {1000.0, 1301.5}) {
    TNod* pin = board->ChildByName("_Water");
    ASSERT_NE(pin, nullptr);
    TVODRecord rec;
    MakeValueDouble(rec, v);
    pin->SetValue(rec);
    ASSERT_TRUE(table->StoreRecord(kVCARecPeriodic, now + (v > 1000 ? 7200 : 3600)));
  }
  Render();  // the zoom period is the request's
  std::string value, per_m2;
  board->KeyFigure(kTDBWater, value, per_m2);
  EXPECT_EQ(value, "301,5");
  EXPECT_EQ(per_m2, "2,01");
  // Without an area, no figure per square metre.
  board->SetChildDouble(kTDBMEPropArea, 0);
  board->KeyFigure(kTDBWater, value, per_m2);
  EXPECT_EQ(value, "301,5");
  EXPECT_EQ(per_m2, "");
}

TEST_F(MultiEnergyDashboard, PeakAndOffPeakHoursShareOneChart) {
  SetFields({"Water", "Gas", "ElecOnPeak", "ElecOffPeak"});
  const std::string out = Render();
  EXPECT_NE(out.find("id=\"Graph3\""), std::string::npos);
  EXPECT_EQ(out.find("id=\"Graph4\""), std::string::npos) << "three charts";
  EXPECT_EQ(Count(out, "key-feature"), 4u);
  EXPECT_NE(out.find("ColorElecOff"), std::string::npos);
  EXPECT_NE(out.find("MyChartHeight/3"), std::string::npos);
  // A table without an energy field says so.
  SetFields({});
  EXPECT_NE(Render().find("No serie has been created"), std::string::npos);
}

}  // namespace
