// Meter sites in a resource tree: the type and option rules, the points the
// ticked variables make, frames decoded into them and the count of errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "meters/teleinfo/teleinfo_test_support.h"
#include "meters/teleinfo/tic_test_support.h"
#include "resources/ress_ids.h"
#include "resources/ress_test_fixture.h"

namespace {

// Each test gets a site of its own, created in the folder and given one Pass(100) before the body
// runs. The helpers reach it through integer and text property records, so the tests exercise the
// same property path as other callers.
class EuridisSiteTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    teleinfo_test::RegisterTeleinfoClasses();
    RessFixture::SetUp();
    site = NodCast<TNodRessIECptEuridisTIC>(folder->CreateRessource(TNodRessIECptEuridisTIC::StaticClass(), nullptr));
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use site
    // without a null check.
    ASSERT_NE(site, nullptr);
    Pass(100);
  }

  // The result of SetProperty is dropped: a write that was refused or corrected shows only in a
  // later Get.
  void Set(TNod* node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node->SetProperty(index, rec);
  }
  // Gives -1 when the property is not served; the values expected in these tests are all 0 or
  // more, so the two cannot be confused.
  int32_t Get(TNod* node, int32_t index) {
    TVODRecord rec;
    return node->GetProperty(index, rec) ? ValueAsLong(rec) : -1;
  }
  // Walks the children in sibling order and keeps only import/export points, so comparing the
  // result with a list checks the order as well as the names.
  std::vector<std::string> Points() {
    std::vector<std::string> names;
    for (TNod* n = site->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (NodCast<TNodRessImportExport_>(n) != nullptr) names.push_back(n->GetName().Str());
    }
    return names;
  }
  std::string Text(TNod* point, int32_t index) {
    TVODRecord rec;
    return point != nullptr && point->GetProperty(index, rec) ? ValueAsText(rec) : "?";
  }

  TNodRessIECptEuridisTIC* site = nullptr;
};

TEST_F(EuridisSiteTest, TheOptionAlwaysBelongsToTheType) {
  struct Case {
    // The cases run on one site, each starting from what the last one left. Type 1 offers 0, 3, 8
    // and 9, so asking for 10 gives its default 0; type 3 has no options and keeps the 5 it is
    // given.
    int type, option, kept;
  } cases[] = {{1, 8, 8}, {1, 10, 0}, {12, 0, 10}, {15, 3, 12}, {3, 5, 5}};
  for (const Case& c : cases) {
    Set(site, kEuridisPropEKind, c.type);
    Set(site, kEuridisPropOptTarif, c.option);
    EXPECT_EQ(Get(site, kEuridisPropOptTarif), c.kept) << c.type << "/" << c.option;
  }
  // A change of type keeps a valid option: 3 is not one of type 4's.
  Set(site, kEuridisPropEKind, 1);
  Set(site, kEuridisPropOptTarif, 3);
  // Type 4 offers 1, 2, 4, 5 and 6, so the 3 held from type 1 gives way to the default, 1.
  Set(site, kEuridisPropEKind, 4);
  EXPECT_EQ(Get(site, kEuridisPropOptTarif), 1);
  Set(site, kEuridisPropEKind, 99);
  EXPECT_EQ(Get(site, kEuridisPropEKind), 17);
}

TEST_F(EuridisSiteTest, SelectAllMakesExactlyTheVariablesOfTypeAndOption) {
  struct Case {
    int type, option;
    std::vector<std::string> names;
  } cases[] = {
      {1, 8, {"VAR000", "VAR001", "VAR002", "VAR004", "VAR005", "VAR015", "VAR017", "VAR018", "VAR019", "VAR020",
              "VAR021", "VAR022"}},
      {1, 0, {"VAR000", "VAR001", "VAR002", "VAR003", "VAR015", "VAR017", "VAR018", "VAR019", "VAR020", "VAR022"}},
      {3, 0, {"VAR000", "VAR001", "VAR002", "VAR003", "VAR004", "VAR005", "VAR006", "VAR007", "VAR008", "VAR009",
              "VAR010"}},
  };
  for (const Case& c : cases) {
    // The type goes first because an option is judged against the type in force: 8 written under a
    // type that lacks it would be replaced by that type's default.
    Set(site, kEuridisPropEKind, c.type);
    Set(site, kEuridisPropOptTarif, c.option);
    site->SelectAll();
    EXPECT_EQ(Points(), c.names) << c.type << "/" << c.option;
    site->UnselectAll();
    EXPECT_TRUE(Points().empty());
  }
  // Type 16 offers no three-phase variable, type 17 does.
  for (int type : {16, 17}) {
    Set(site, kEuridisPropEKind, type);
    Set(site, kEuridisPropOptTarif, 11);
    site->SelectAll();
    // Both types read the same 71 rows, and option 11 offers all of them to type 17; type 16 loses
    // the 15 three-phase rows, which leaves 56.
    EXPECT_EQ(Points().size(), type == 16 ? 56u : 71u);
    site->UnselectAll();
  }
}

TEST_F(EuridisSiteTest, PointsTakeTheirVariablesKindUnitAndTitle) {
  Set(site, kEuridisPropEKind, 1);
  // The second argument asks for removal: false makes the variable's point, true deletes it.
  site->SetVariableSelected(1, false);   // OPTARIF, text
  site->SetVariableSelected(17, false);  // IINST, real in A
  // Points made under type 1 outlive the change of type, as the checks below show; type 0's table
  // has 32 rows, so index 40 is outside it.
  Set(site, kEuridisPropEKind, 0);
  site->SetVariableSelected(40, false);  // past type 0's table: nothing
  EXPECT_EQ(site->VariablePoint(40), nullptr);
  EXPECT_NE(NodCast<TNodRessIEString>(site->VariablePoint(1)), nullptr);
  auto* iinst = NodCast<TNodRessIEReal>(site->VariablePoint(17));
  ASSERT_NE(iinst, nullptr);
  EXPECT_EQ(iinst->Unit(), "A");
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // the final "e" is one.
  EXPECT_EQ(Text(iinst, kRessPropTitle), "Intensit\xE9 instantan\xE9" "e");
  EXPECT_TRUE(iinst->Imports());
  EXPECT_FALSE(iinst->Exports());
  // Removing a variable without a point changes nothing; with one deletes it.
  site->SetVariableSelected(9, true);
  site->SetVariableSelected(1, true);
  EXPECT_EQ(site->VariablePoint(1), nullptr);
}

TEST_F(EuridisSiteTest, FramesFillThePointsAndOnlyTheThirdFailureCounts) {
  Set(site, kEuridisPropEKind, 1);
  site->SetVariableSelected(17, false);
  site->SetVariableSelected(15, false);
  Pass(100);
  // The groups come in the opposite order to the points' creation, so values must find their
  // points by label and not by position.
  const std::string good = TicFrame({TicHistoricGroup("PTEC", "HP.."), TicHistoricGroup("IINST", "007")});
  EXPECT_TRUE(TicDecodeIntoSite(*site, good));
  Pass(100);
  EXPECT_EQ(NodCast<TNodRessIEReal>(site->VariablePoint(17))->ImportValue(), 7.0);
  EXPECT_EQ(site->VariablePoint(15)->ImportValueText(), "HP..");
  EXPECT_TRUE(site->Connected());
  // A frame with nothing between its start and end bytes fails to decode. The first two failures
  // leave the count at 0 and the third makes it 1.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(TicDecodeIntoSite(*site, "\x02\x03"));
  EXPECT_EQ(Get(site, kEuridisPropError), 0);
  EXPECT_FALSE(TicDecodeIntoSite(*site, "\x02\x03"));
  EXPECT_EQ(Get(site, kEuridisPropError), 1);
  // ClearError puts it back to 0.
  auto* clear = site->PropertyNode(kEuridisPropClearError);
  ASSERT_NE(clear, nullptr);
  clear->SetBoolean(true);
  Pass(100);
  EXPECT_EQ(Get(site, kEuridisPropError), 0);
}

TEST_F(EuridisSiteTest, AnEuridisBusMeterAsksItsPointsEveryPeriod) {
  auto* bus = NodCast<TNodRessIECptEuridisBUS>(folder->CreateRessource(TNodRessIECptEuridisBUS::StaticClass(), nullptr));
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->MeterTypeIndex(), 6);
  EXPECT_EQ(bus->Group(), kMeterGroupEuridis);
  EXPECT_EQ(Get(bus, kEuridisPropFrequence), 60);
  TVODRecord rec;
  MakeValueString(rec, "0123456789ABCDEF");
  bus->SetProperty(kEuridisPropAddress, rec);
  // The 16 characters written are cut to the first 12.
  EXPECT_EQ(bus->Address(), "0123456789AB");
  bus->SetVariableSelected(12, false);  // Index 1, 3 bytes from byte 14
  auto* index1 = NodCast<TNodRessIEInteger>(bus->VariablePoint(12));
  ASSERT_NE(index1, nullptr);
  EXPECT_EQ(index1->Unit(), "kWh");
  Set(bus, kEuridisPropFrequence, 5);
  Pass(100);
  // Only a difference from this number is tested, not a rise, because a 16-bit number can wrap.
  // The wait of 6 outlasts the period of 5, whereas the default of 60 would not have run out.
  const uint16_t before = index1->ImportRequestNo();
  Seconds(6);
  EXPECT_NE(index1->ImportRequestNo(), before);
}

}  // namespace
