// The web menu of the station's own tree: every entry its nodes register,
// in the menu, group and order the bar shows them, with the target, the
// page argument, the level and the expert flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/station_test_fixture.h"
#include "station/station_tree.h"
#include "synoptics/actors/actor_ids.h"
#include "web/gui/gui_menu.h"

namespace {

using station_test::StationFixture;

struct TEntry {
  int Menu;
  int32_t Caption;
  std::string Target;  // full path
  int32_t Key;
  int Level;
  bool Expert;
  bool operator==(const TEntry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TEntry& e) {
  return os << "{menu " << e.Menu << ", text " << e.Caption << ", " << e.Target << ", key "
            << e.Key << ", level " << e.Level << (e.Expert ? ", expert}" : "}");
}

// The entries as the bar lists them: menu by menu, group by group, slot by
// slot.
std::vector<TEntry> BarEntries() {
  std::vector<TEntry> out;
  for (int m = 1; m <= kGUIMenuCount; ++m) {
    for (int group = 0; group <= 2; ++group) {
      for (int i = 1; i <= kGUISubMenuCount; ++i) {
        const auto* e = NodCast<TNodGUISubMenu>(GUIMenuItemById(uint16_t(m << 8 | i)));
        if (e == nullptr || e->MenuGroup != group) continue;
        out.push_back({m, e->CaptionId, e->MenuTarget ? e->MenuTarget->FullPath() : "",
                       e->MenuKey, e->MenuLevel, e->ExpertOnly});
      }
    }
  }
  return out;
}

TEST_F(StationFixture, TheMenuHoldsEveryEntryOfTheStationsNodes) {
  root = BuildStationTree();
  ASSERT_TRUE(root);
  ASSERT_NE(GUIMenuFolder(), nullptr);
  ASSERT_NE(root->FindByPath(":Net.FlashDisk"), nullptr) << "the station has a flash store";
  const std::vector<TEntry> want = {
      {1, 258001, ":brix.RIA.Agenda", 0, 1, false},     // "Agenda"
      {1, 15850, ":brix.JRNL", 0, 1, false},            // "Log"
      {1, 15892, ":brix.JRNL", 1, 1, false},            // "Ongoing Events"
      {1, 9286, ":brix.GRAPH", 0, 1, false},            // "Histories": the traces
      {1, 9185, ":brix.GRAPH", 2, 1, false},            // "Graphic": the preparations
      {1, 9129, ":brix.GRAPH", 1, 1, false},            // "Graph generator"
      {1, 43707, ":brix.RESS", 65, 1, false},           // "Status"
      {1, kTextSynoptic, ":brix.SYN", 4, 1, false},     // "Synoptic": the first page
      {1, 214590, ":brix.Dashboard", 0, 1, false},      // "Dashboards"
      {1, 14980, ":System.Attribute.Zone", 4, 1, false},  // "Zones"
      {2, 242553, ":brix.VOPImport", 0, 3, false},      // "Subscription"
      {2, 9185, ":brix.GRAPH", 3, 3, false},            // "Graphic": preparations to edit
      {2, 8689, ":brix.RESS", 0, 3, false},             // "Resources"
      {2, 22310, ":brix.Set", 0, 3, false},             // "Sets"
      {2, kTextSynoptic, ":brix.SYN", 0, 3, false},     // "Synoptic": the list
      {2, 14903, ":System.Attribute", 0, 3, false},     // "Attributes"
      {3, 3054, ":System", 0, 3, false},                // "System"
      {3, 10549, ":System.Pref", 0, 4, false},          // "Preferences"
      {3, 7974, ":System.User", 0, 4, false},           // "User"
      {3, 9338, ":Net", 0, 3, false},                   // "Network"
      {3, 109552, ":System", 4, 3, false},              // "Maintenance"
      {3, 21942, ":System", 5, 3, true},                // "Options": the process options
      {3, 3685, ":", -1, 4, true},                      // "Explorer"
      {3, 24556, ":System.Config", 2, 4, true},         // "FlashDisk": the store's files
  };
  EXPECT_EQ(BarEntries(), want);
  // The System node's entry keeps the first slot of its menu.
  ASSERT_NE(GUIMenuItemById(0x0301), nullptr);
  EXPECT_EQ(GUIMenuItemById(0x0301)->CaptionId, 3054);
}

}  // namespace
