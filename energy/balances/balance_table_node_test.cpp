/*
 * Checks that balance archive tables and input pins survive a round trip through the structure
 * store. The save and load tests fill nodes, call SaveStructure, destroy the root, build a new one
 * on the same store and compare what LoadStructure brings back. The other tests stay in one tree
 * and cover the property interface and the folder captions.
 */
#include "energy/balances/balance_table_node.h"

#include <gtest/gtest.h>

#include <cstring>

#include "energy/balances/balance_folder.h"
#include "energy/balances/balance_pin.h"
#include "energy/balances/energy_balances_subsystem.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"

namespace {

// The store belongs to the fixture, not to the root, so what was saved outlives root.reset().
class BilanTableNode : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // The classes are registered before the base fixture sets up the tree; the store is attached
    // last because it needs a root.
    RegisterEnergyBalancesClasses();
    RessFixture::SetUp();
    root->SetStructureStore(&store);
  }
  TNodBilan* NewTable(int kind, std::string_view name) {
    // The node belongs to the folder, so the returned pointer is dead once a test resets the root.
    return NodCast<TNodBilan>(folder->AddChild(BilanTableClass(kind), name, true));
  }
  TMemoryStore store;
};

// Covers the smallest and largest row numbers used here: a day table counts from row 0, a year
// table reaches row 366.
TEST_F(BilanTableNode, TablesKeepTheirRowsByteForByteThroughSaveAndLoad) {
  TNodBilan* day = NewTable(kBilanDay, "D20230914~txt");
  TNodBilan* year = NewTable(kBilanYearDay, "YD2023~txt");
  ASSERT_NE(day, nullptr);
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(day->ClassID(), 73);
  EXPECT_EQ(year->ClassID(), 77);
  day->Table().SetStart(EncodeSecs(2023, 9, 14, 8, 0, 0));
  for (int r = 0; r < 24; ++r) {
    std::array<double, 20> v{};
    // Gives every cell its own value, so a swapped row or column shows up: row 23, last column
    // holds 2300 + 19 + 0.25 = 2319.25, which a double stores exactly.
    for (int c = 0; c < 20; ++c) v[c] = r * 100 + c + 0.25;
    day->Table().WriteRow(r, v);
  }
  day->Table().SetLastRow(23);
  year->Table().WriteRow(366, std::array<double, 20>{-1.5});
  year->Table().SetLastRow(366);
  // The expected bytes are copied out now because both tables go away with the root.
  const std::vector<uint8_t> dayData = day->Table().SaveData();
  const std::vector<uint8_t> yearData = year->Table().SaveData();
  ASSERT_TRUE(root->SaveStructure());

  root.reset();
  Build();
  // The store was attached to the old root, so the new one needs it again before loading.
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  // The old pointers dangle after the reset; the nodes are found again by name.
  auto* day2 = NodCast<TNodBilan>(folder->ChildByName("D20230914~txt"));
  auto* year2 = NodCast<TNodBilan>(folder->ChildByName("YD2023~txt"));
  ASSERT_NE(day2, nullptr);
  ASSERT_NE(year2, nullptr);
  EXPECT_EQ(day2->Kind(), kBilanDay);
  EXPECT_EQ(day2->Table().Start(), EncodeSecs(2023, 9, 14, 8, 0, 0));
  EXPECT_EQ(day2->Table().LastRow(), 23);
  EXPECT_EQ(day2->Table().SaveData(), dayData);
  EXPECT_EQ(year2->Table().LastRow(), 366);
  EXPECT_EQ(year2->Table().SaveData(), yearData);
  // The table's own value is not settable: only "Data" carries the rows.
  EXPECT_EQ(day2->RawFlags() & kNodSettable, 0);
}

TEST_F(BilanTableNode, DataOfAnotherLengthLeavesTheRowsAndCountsAsHandled) {
  TNodBilan* week = NewTable(kBilanWeek, "W202501~txt");
  week->Table().WriteRow(1, std::array<double, 20>{4});
  TBuffer wrong;
  // One byte short of a week's 7 rows x 20 columns x 8 bytes = 1120.
  wrong.AppendStr(std::string(1119, '\x01'));
  TVODRecord rec;
  MakeValueBLOB(rec, &wrong);
  // True means that the property was recognised, not that rows were loaded; the cell checked next
  // still holds 4.
  EXPECT_TRUE(week->SetProperty(kBilanPropData, rec));
  EXPECT_EQ(week->Table().At(1, 1), 4);
  TVODRecord rows;
  MakeValueShort(rows, 999);
  week->SetProperty(kBilanPropRows, rows);
  // 999 is cut to 366, the longest period's row count, even though a week has 7 rows.
  EXPECT_EQ(week->Table().LastRow(), 366);
  // Reading "Data" gives the rows' stored form.
  TVODRecord out;
  ASSERT_TRUE(week->GetProperty(kBilanPropData, out));
  ASSERT_NE(out.Blob, nullptr);
  EXPECT_EQ(out.Blob->Count(), 1120u);
}

}  // namespace

namespace {

TEST_F(BilanTableNode, ArchiveFoldersAreCaptionedFromTheDictionary) {
  auto* f = NodCast<TNodFolderWithLibelle>(
      folder->AddChild(TNodFolderWithLibelle::StaticClass(), "BilanDay", true));
  // A failed assertion leaves the test here, before the language is changed for the tests that
  // follow.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetCaption(), "BilanDay");
  // Until a text id is set the caption is the node's name; afterwards it follows the current
  // language at the time of the call.
  f->SetCaptionTextId(BilanFolderTextId(kBilanDay));
  SetLanguage(1);
  EXPECT_EQ(f->GetCaption(), "Daily summaries");
  SetLanguage(0);
  EXPECT_EQ(f->GetCaption(), "Bilans journaliers");
}

}  // namespace

namespace {

// Compares a relative pin, which measures change, with an absolute pin, which holds a limited
// value, before and after a reload.
TEST_F(BilanTableNode, InputPinsKeepTheirSettingsAndPeriodValuesThroughSaveAndLoad) {
  auto* rel = NodCast<TNodPropIOInBilanTrack>(
      folder->AddChild(*BilanPinClass(kBilanInputRelative), "TR01", true));
  auto* abs = NodCast<TNodPropIOInBilanTrack>(
      folder->AddChild(*BilanPinClass(kBilanInputAbsolute), "TR02", true));
  ASSERT_NE(rel, nullptr);
  ASSERT_NE(abs, nullptr);
  EXPECT_EQ(rel->ClassID(), 87);
  // Only the change kinds carry their per-period values.
  EXPECT_NE(rel->PropertyNode(kBilanPinFirstPeriodValue), nullptr);
  EXPECT_EQ(abs->PropertyNode(kBilanPinFirstPeriodValue), nullptr);
  // The period values have consecutive property indices, the month's being two after the first.
  EXPECT_EQ(rel->PropertyName(kBilanPinFirstPeriodValue + 2).View(), "LastValueBMonth");
  TVODRecord rec;
  MakeValueDouble(rec, 10);
  // The minimum goes first: the maximum 0 set next lies below it and is raised to 10 + 1.
  ASSERT_TRUE(abs->SetProperty(kBilanPinMinLimit, rec));
  MakeValueDouble(rec, 0);
  ASSERT_TRUE(abs->SetProperty(kBilanPinMaxLimit, rec));
  EXPECT_EQ(abs->Settings().MaxLimit(), 11);  // MinLimit 10 then MaxLimit 0: 10..11
  MakeValueString(rec, "Gas");
  abs->SetProperty(kBilanPinLibelle, rec);
  MakeValueString(rec, "m3");
  abs->SetProperty(kBilanPinUnit, rec);
  MakeValueDouble(rec, 50);
  abs->SetValue(rec);
  // The 50 written above exceeds the maximum, so the period value stops at 11.
  EXPECT_EQ(abs->Input().PeriodValue(kBilanDay), 11);
  MakeValueDouble(rec, 42.5);
  rel->SetValue(rec);
  // A new pin counts from zero, so its first value is the whole change.
  EXPECT_EQ(rel->Input().PeriodValue(kBilanWeek), 42.5);
  ASSERT_TRUE(root->SaveStructure());

  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  auto* rel2 = NodCast<TNodPropIOInBilanTrack>(folder->ChildByName("TR01"));
  auto* abs2 = NodCast<TNodPropIOInBilanTrack>(folder->ChildByName("TR02"));
  ASSERT_NE(rel2, nullptr);
  ASSERT_NE(abs2, nullptr);
  EXPECT_EQ(abs2->Settings().MinLimit(), 10);
  EXPECT_EQ(abs2->Settings().MaxLimit(), 11);
  EXPECT_EQ(abs2->Settings().Libelle(), "Gas");
  EXPECT_EQ(abs2->Settings().Unit(), "m3");
  // The last value of the week survives: the next change counts from it.
  EXPECT_EQ(rel2->Input().Last()[kBilanWeek], 42.5);
  MakeValueDouble(rec, 50);
  rel2->SetValue(rec);
  // 50 - 42.5 = 7.5; had the stored last value been lost, the week would show 50.
  EXPECT_EQ(rel2->Input().PeriodValue(kBilanWeek), 7.5);
}

}  // namespace
