// A station holding balance archives saved over several passes: the file is
// the tree as it was when the save began, whatever changes during it, and a
// stop before the save ends leaves the previous file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "energy/balances/balance_folder.h"
#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_table_node.h"
#include "energy/balances/energy_balances_subsystem.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vz4.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/structure_save.h"
#include "tree/system/system_test_fixture.h"

namespace {

constexpr int kTables = 40;

class BilanStructureSave : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyBalancesClasses();
    // 40 day tables of 3,840 bytes: some twenty slices.
    SetStructureSaveSliceBytes(8192);
    Make();
  }
  void TearDown() override {
    SetStructureSaveSliceBytes(0);
    RessFixture::TearDown();
  }
  void Make() {
    bilan = NodCast<TNodRessBilan>(folder->CreateRessource(TNodRessBilan::StaticClass(), nullptr));
    ASSERT_NE(bilan, nullptr);
    SetText(bilan, kRessPropTitle, "Boiler");
    for (int d = 0; d < kTables; ++d) AddTable(d, 1.0);
  }
  TNodBilan* AddTable(int day, double scale) {
    TNod* days = bilan->ArchiveFolder(kBilanDay);
    auto* table = NodCast<TNodBilan>(
        days->AddChild(BilanTableClass(kBilanDay), "D2025" + std::to_string(10000 + day).substr(1), true));
    if (table == nullptr) return nullptr;
    table->Table().SetStart(EncodeSecs(2025, 1, 1, 0, 0, 0) + day * 86400);
    std::vector<double> row(kBilanColumns);
    for (int r = 0; r < 24; ++r) {
      for (int c = 0; c < kBilanColumns; ++c) row[size_t(c)] = scale * (day * 1000.0 + r * 20 + c);
      table->Table().WriteRow(r, row);
    }
    table->Table().SetLastRow(23);
    return table;
  }
  TNodBilan* Table(const std::string& name) {
    return NodCast<TNodBilan>(bilan->ArchiveFolder(kBilanDay)->ChildByName(name));
  }
  // Runs passes until the sliced save ends; how many it took.
  int PassesToTheEnd() {
    int passes = 0;
    while (StructureSaveRunning(*root) && passes < 10000) {
      Pass();
      ++passes;
    }
    return passes;
  }
  // The record stream of a stored file.
  static std::string Body(const std::string& file) {
    TBuffer bytes;
    bytes.AppendStr(file);
    std::unique_ptr<TVZ4> container = CreateVZ4From(&bytes);
    if (container == nullptr || !container->Unpack()) return "(unreadable)";
    return std::string(container->View());
  }
  void Reload(system_test::TMemoryStructureStore& store) {
    root.reset();
    bilan = nullptr;
    Build();
    root->SetStructureStore(&store);
    ASSERT_TRUE(root->LoadStructure());
    Pass(100);
    for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling())
      if (auto* b = NodCast<TNodRessBilan>(c)) bilan = b;
    ASSERT_NE(bilan, nullptr);
  }

  TNodRessBilan* bilan = nullptr;
};

TEST_F(BilanStructureSave, SlicedSaveWritesWhatTheWholeSaveWrites) {
  system_test::TMemoryStructureStore whole;
  root->SetStructureStore(&whole);
  ASSERT_TRUE(root->SaveStructure());
  system_test::TMemoryStructureStore sliced;
  root->SetStructureStore(&sliced);
  ASSERT_TRUE(StartStructureSave(*root));
  EXPECT_EQ(sliced.saves, 0) << "nothing stored in the pass that starts it";
  EXPECT_EQ(sliced.state, kComErrorUnknown) << "told as under way";
  EXPECT_GT(PassesToTheEnd(), 15);
  EXPECT_EQ(sliced.saves, 1);
  EXPECT_EQ(LastStructureSaveResult(*root), 1);
  ASSERT_GT(whole.file.size(), size_t(kTables) * 3840);
  EXPECT_EQ(Body(sliced.file), Body(whole.file));
  // The same container around it: size, header up to the packing time,
  // side fields and encrypted body (the CRC follows the packing time).
  ASSERT_EQ(sliced.file.size(), whole.file.size());
  EXPECT_EQ(sliced.file.substr(0, 30), whole.file.substr(0, 30));
  EXPECT_EQ(sliced.file.substr(36, sliced.file.size() - 40), whole.file.substr(36, whole.file.size() - 40));
}

TEST_F(BilanStructureSave, ChangesDuringTheSaveReachOnlyTheNextSave) {
  system_test::TMemoryStructureStore before;
  root->SetStructureStore(&before);
  ASSERT_TRUE(root->SaveStructure());
  const double first_value = Table("D20250001")->Table().At(0, 1);

  system_test::TMemoryStructureStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(StartStructureSave(*root));
  Pass();
  Pass();
  ASSERT_TRUE(StructureSaveRunning(*root));
  // Rows written again in an early and a late table, a table removed, one
  // added, a setting and a node name changed.
  std::vector<double> row(kBilanColumns, 999.0);
  Table("D20250001")->Table().WriteRow(0, row);
  Table("D20250039")->Table().WriteRow(5, row);
  bilan->ArchiveFolder(kBilanDay)->DeleteChild(Table("D20250038"));
  ASSERT_NE(AddTable(900, 2.0), nullptr);
  SetText(bilan, kRessPropTitle, "Changed");
  Set(bilan, kBilanPropHour, 7);
  PassesToTheEnd();
  ASSERT_EQ(store.saves, 1);
  EXPECT_EQ(Body(store.file), Body(before.file)) << "the tree as the save began";
  EXPECT_EQ(Table("D20250001")->Table().At(0, 1), 999.0) << "the tree keeps its change";

  // The next save takes the changes.
  ASSERT_TRUE(StartStructureSave(*root));
  PassesToTheEnd();
  ASSERT_EQ(store.saves, 2);
  EXPECT_NE(Body(store.file), Body(before.file));

  // And each file reloads as it was taken.
  system_test::TMemoryStructureStore first;
  first.file = before.file;
  Reload(first);
  EXPECT_EQ(Table("D20250001")->Table().At(0, 1), first_value);
  EXPECT_NE(Table("D20250038"), nullptr);
  EXPECT_EQ(Table("D20250900"), nullptr);
  EXPECT_EQ(bilan->ChildText(kRessPropTitle), "Boiler");
  Reload(store);
  EXPECT_EQ(Table("D20250001")->Table().At(0, 1), 999.0);
  EXPECT_EQ(Table("D20250039")->Table().At(5, 20), 999.0);
  EXPECT_EQ(Table("D20250038"), nullptr);
  ASSERT_NE(Table("D20250900"), nullptr);
  EXPECT_EQ(Table("D20250900")->Table().At(1, 1), 2.0 * (900 * 1000.0 + 20));
  EXPECT_EQ(bilan->ChildText(kRessPropTitle), "Changed");
  EXPECT_EQ(bilan->ChildLong(kBilanPropHour), 7);
}

TEST_F(BilanStructureSave, ABalanceRemovedDuringTheSaveIsStillInItsFile) {
  system_test::TMemoryStructureStore before;
  root->SetStructureStore(&before);
  ASSERT_TRUE(root->SaveStructure());
  system_test::TMemoryStructureStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(StartStructureSave(*root));
  Pass();
  ASSERT_TRUE(StructureSaveRunning(*root));
  // The balance and its tables go; the rows the save holds stay readable.
  ASSERT_TRUE(folder->DeleteChild(bilan));
  bilan = nullptr;
  PassesToTheEnd();
  ASSERT_EQ(store.saves, 1);
  EXPECT_EQ(Body(store.file), Body(before.file));
  Reload(store);
  ASSERT_NE(Table("D20250039"), nullptr);
  EXPECT_EQ(Table("D20250039")->Table().At(23, 20), 39 * 1000.0 + 23 * 20 + 19);
}

TEST_F(BilanStructureSave, AStopOrAWholeSaveDuringItLeavesNoHalfFile) {
  system_test::TMemoryStructureStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  const std::string previous = store.file;
  std::vector<double> row(kBilanColumns, 555.0);
  Table("D20250002")->Table().WriteRow(3, row);

  // The station stops half way: the previous file is all there is.
  ASSERT_TRUE(StartStructureSave(*root));
  Pass();
  ASSERT_TRUE(StructureSaveRunning(*root));
  Reload(store);
  EXPECT_FALSE(StructureSaveRunning(*root)) << "dropped with the tree it was saving";
  Pass();
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.file, previous);
  EXPECT_EQ(Table("D20250002")->Table().At(3, 1), 2.0 * 1000 + 3 * 20);

  // A whole save asked for while a sliced one runs replaces it: one file,
  // the tree as the whole save found it; the container is free again.
  Table("D20250002")->Table().WriteRow(3, row);
  ASSERT_TRUE(StartStructureSave(*root));
  Pass();
  ASSERT_TRUE(root->SaveStructure());
  EXPECT_FALSE(StructureSaveRunning(*root));
  EXPECT_EQ(store.saves, 2);
  Pass();
  EXPECT_EQ(store.saves, 2);
  ASSERT_TRUE(StartStructureSave(*root));
  PassesToTheEnd();
  EXPECT_EQ(store.saves, 3);
  Reload(store);
  EXPECT_EQ(Table("D20250002")->Table().At(3, 1), 555.0);
}

}  // namespace
