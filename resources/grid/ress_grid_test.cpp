// The resource grid over a real resource folder: which resources each mode
// lists, the group, fault, folder and zone filters, the VumNet order, and
// the TAB-separated export with its line ends and field escaping.
#include "resources/grid/ress_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_test_fixture.h"
#include "tree/groups/zone.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

using ress_test::TTestRess;

// Provides one resource for each state that the filters tell apart: idle, in alarm, acknowledged,
// disabled and faulty. They are created in that order, and the expected lists depend on it.
class RessGrid : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    SetLanguage(kLangEnglish);
    AttribSetFill(all);
    idle = Make("Idle");
    alarm = Make("Alarm");
    acked = Make("Acked");
    off = Make("Off");
    faulty = Make("Faulty");
    alarm->condition = acked->condition = true;
    // The alarms need time to come on, so acknowledging waits until two seconds have run. The
    // later second lets the disabling and the fault take effect before the states are checked.
    Seconds(2);
    acked->Acknowledge();
    off->SetBoolean(false);
    faulty->SetFault(true);
    Seconds(1);
    ASSERT_TRUE(alarm->Witness());
    ASSERT_FALSE(alarm->WAck());
    ASSERT_TRUE(acked->WAck());
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  // Puts the resource into group 1 only, so that a test can separate a single one by moving it to
  // another group.
  TTestRess* Make(std::string_view title, TNod* parent = nullptr) {
    TTestRess* r = NewRess(TTestRess::StaticClass(), parent);
    SetText(r, kRessPropTitle, title);
    Set(r, kRessPropWAlarm, 1);
    r->GroupProperty()->StoreSet(AttribSetOnly(1));
    return r;
  }
  // The command groups are full and acknowledgement is allowed, so a test varies only what it
  // passes in. Without a page the grid has no request and hence no zone.
  std::unique_ptr<THTMLGridRessource> Grid(int32_t mode, bool faults, bool folders,
                                           const TAttribSet* view = nullptr, TNod* node = nullptr,
                                           THTMLBuffer* page = nullptr) {
    return std::make_unique<THTMLGridRessource>(page, node != nullptr ? node : folder, mode,
                                                view != nullptr ? *view : all, all, true, faults,
                                                folders, false, false, 0, nullptr);
  }
  // The titles of the listed rows, joined by ",".
  static std::string Listed(THTMLGridRessource& grid) {
    grid.Fill();
    std::string out;
    for (int32_t i = 1; i <= grid.RowCount(); ++i) {
      TNod* n = static_cast<TNod*>(grid.Rows()->Item(i));
      if (!out.empty()) out += ",";
      out += n->GetCaption();
    }
    return out;
  }

  TAttribSet all;
  TTestRess* idle = nullptr;
  TTestRess* alarm = nullptr;
  TTestRess* acked = nullptr;
  TTestRess* off = nullptr;
  TTestRess* faulty = nullptr;
};

TEST_F(RessGrid, EachModeListsItsResources) {
  struct Case {
    int32_t mode;
    bool faults;
    const char* listed;
  };
  // Faulty is enabled, so it shows in mode 0 when faults are wanted and disappears when they are
  // not. Off is missing from each list but the last.
  const Case cases[] = {
      {kRessGridAll, true, "Idle,Alarm,Acked,Faulty"},
      {kRessGridAll, false, "Idle,Alarm,Acked"},
      {kRessGridWitness, false, "Alarm,Acked"},
      {kRessGridNotAcknowledged, false, "Alarm"},
      // Mode 3 shows exactly the resources that are not enabled.
      {kRessGridDisabled, true, "Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(Listed(*Grid(c.mode, c.faults, false)), c.listed);
  }
}

TEST_F(RessGrid, ViewGroupsMustShareAMember) {
  // Only alarm moves to group 7 while the others stay in group 1, so a view of group 7 leaves one
  // row. The default-constructed set further down is empty and leaves none.
  alarm->GroupProperty()->StoreSet(AttribSetOnly(7));
  const TAttribSet seven = AttribSetOnly(7);
  EXPECT_EQ(Listed(*Grid(kRessGridAll, true, false, &seven)), "Alarm");
  TAttribSet none;
  EXPECT_EQ(Listed(*Grid(kRessGridAll, true, false, &none)), "");
}

// Inner lies one level deeper. With folders shown, its folder appears in its place; without them,
// the walk goes through the folder and lists Inner itself. Starting at the sub-folder lists just
// its contents.
TEST_F(RessGrid, FoldersListDirectChildrenOnly) {
  TNodRessFolder* sub = folder->CreateFolder(nullptr);
  ASSERT_NE(sub, nullptr);
  sub->SetText("Sub");
  Make("Inner", sub);
  Seconds(1);
  EXPECT_EQ(Listed(*Grid(kRessGridAll, false, true)), "Idle,Alarm,Acked,Sub");
  EXPECT_EQ(Listed(*Grid(kRessGridAll, false, false)), "Idle,Alarm,Acked,Inner");
  EXPECT_EQ(Listed(*Grid(kRessGridAll, false, false, nullptr, sub)), "Inner");
}

// Acked and off have no number and count as 10000: against 900 that sorts after, and against each
// other they are equal. Comparing 12 with 900 gives "before".
TEST_F(RessGrid, AResourceWithoutVumNetNumberSortsLast) {
  auto grid = Grid(kRessGridAll, true, false);
  Set(alarm, kRessPropVNVarLabel, 12);
  Set(idle, kRessPropVNVarLabel, 900);
  ASSERT_EQ(alarm->VNNumber(), 12);
  EXPECT_EQ(grid->CompareRows(alarm, idle, kRessFieldVumNet), 2);  // before
  EXPECT_EQ(grid->CompareRows(acked, idle, kRessFieldVumNet), 1);  // none: after
  EXPECT_EQ(grid->CompareRows(acked, off, kRessFieldVumNet), kCompareEqual);
  EXPECT_EQ(grid->GetCellText(alarm, kRessFieldVumNet), "R012");
}

TEST_F(RessGrid, TextColumnsSortInTheLocalesOrderBothWays) {
  // The literal is split because a hex escape takes in as many hex digits as follow, and the "c"
  // of the next part is one. In "Chaudi\xe8re" the "r" ends the escape by itself.
  SetText(idle, kRessPropTitle, "\xe9" "clairage");  // accented: with the e's
  SetText(alarm, kRessPropTitle, "pompe 2");
  SetText(acked, kRessPropTitle, "Chaudi\xe8re");
  SetText(faulty, kRessPropTitle, "Vanne");
  // Makes a new grid for each order. A negative field id sorts the same column downwards, and
  // Prepare leaves the rows filled and sorted, so Fill is not called here.
  const auto sorted = [&](int32_t order) {
    auto grid = Grid(kRessGridAll, true, false);
    EXPECT_NE(grid->SortableColumnOf(kRessFieldCaption), 0);
    grid->SetSortOrder(order);
    grid->Prepare();
    std::string out;
    for (int32_t i = 1; i <= grid->RowCount(); ++i)
      out += std::string(out.empty() ? "" : ",") +
             static_cast<TNod*>(grid->Rows()->Item(i))->GetCaption();
    return out;
  };
  EXPECT_EQ(sorted(kRessFieldCaption), "Chaudi\xe8re,\xe9" "clairage,pompe 2,Vanne");
  EXPECT_EQ(sorted(-kRessFieldCaption), "Vanne,pompe 2,\xe9" "clairage,Chaudi\xe8re");
  auto grid = Grid(kRessGridAll, true, false);
  EXPECT_EQ(grid->CompareRows(acked, faulty, kRessFieldCaption), kCompareSmaller);
  EXPECT_EQ(grid->CompareRows(faulty, acked, kRessFieldCaption), kCompareGreater);
}

TEST_F(RessGrid, ExportIsTabSeparatedWithOneCrLfLinePerRow) {
  // Holds a tab and a CR LF pair. Each character becomes one blank, which explains the two blanks
  // before "and" in the expected line.
  SetText(idle, kRessPropTitle, "Tab\there\r\nand line");
  auto grid = Grid(kRessGridAll, true, false);
  grid->Fill();
  TBuffer out;
  grid->ExportText(out);
  const std::string expected =
      "Legend\tStatus\tInformation\r\n"
      "Tab here  and line\tOFF\t\r\n"  // no condition: empty information field
      "Alarm\tON\tAlarm\r\n"
      "Acked\tON\tAlarm\r\n"
      "Faulty\t##OFF##\tFault\r\n";  // the fault marks of the status text
  EXPECT_EQ(std::string(out.View()), expected);
  // Disabled resources are not listed in mode 0, so "Out of order" needs a second grid.
  auto disabled = Grid(kRessGridDisabled, true, false);
  disabled->Fill();
  TBuffer second;
  disabled->ExportText(second);
  EXPECT_EQ(std::string(second.View()), "Legend\tStatus\tInformation\r\nOff\tOFF\tOut of order\r\n");
}

// Z2 lies inside Z1. Alarm points to Z2 and idle to Z1, so a request for Z1 must list both, while
// the three resources without a zone drop out.
TEST_F(RessGrid, ZoneOfTheRequestFiltersAndAddsItsColumn) {
  auto* z1 = NodCast<TNodAttribZone>(Zones()->AddChild(TNodAttribZone::StaticClass(), "Z1", true));
  auto* z2 = NodCast<TNodAttribZone>(z1->AddChild(TNodAttribZone::StaticClass(), "Z2", true));
  ASSERT_NE(z2, nullptr);
  alarm->ZoneAlias()->SetTargetPath(z2->FullPath());
  idle->ZoneAlias()->SetTargetPath(z1->FullPath());
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.PageNode = folder;
  // The zone reaches the grid through the page's query, which the constructor reads, so it has to
  // be set before the grid is made.
  page.QueryText = NormalizeQueryText(QueryPairNod("ZONE", z1));
  {
    auto grid = Grid(kRessGridAll, true, false, nullptr, nullptr, &page);
    EXPECT_EQ(grid->Zone, z1);
    EXPECT_EQ(Listed(*grid), "Idle,Alarm");  // the zone and the zones below it
    TBuffer out;
    grid->ExportText(out);
    // The header is 33 characters long: 28 for the four names, 3 tabs and the CR LF.
    EXPECT_EQ(std::string(out.View()).substr(0, 33), "Legend\tStatus\tInformation\tZones\r\n");
    EXPECT_NE(std::string(out.View()).find("Alarm\tON\tAlarm\t" + z2->GetCaption() + "\r\n"),
              std::string::npos);
  }
}

}  // namespace
