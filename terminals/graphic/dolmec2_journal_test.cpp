// The terminal's journal page: the day's events with the zones to the
// previous and next days only where events are, a second list page, the
// state text in the kind's colour, an event's detail and its resource's
// page, and the way back to the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "resources/points/digital_point.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/terminals_graphic_subsystem.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/users/user_terminals.h"

void RegisterResourcesPointsClasses();

namespace {

using Bytes = std::vector<uint8_t>;

bool Contains(const std::vector<Bytes>& frames, const Bytes& part) {
  return std::any_of(frames.begin(), frames.end(), [&](const Bytes& f) {
    return std::search(f.begin(), f.end(), part.begin(), part.end()) != f.end();
  });
}
Bytes Zone(uint8_t id) { return {kVUIAddZone, id}; }
Bytes Counted(const std::string& text) {
  Bytes b = {uint8_t(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

class D2JournalTest : public scripted_test::ScriptedLanFixture {
 protected:
  void SetUp() override {
    RegisterTerminalsGraphicClasses();
    RegisterResourcesPointsClasses();
    ScriptedLanFixture::SetUp();
    term = tree.New<TNodRessDolmec2>();
    boiler = tree.New<TNodRessDigital>();
    ASSERT_TRUE(term && boiler);
    if (auto* set = NodCast<TNodPropAttribSet>(boiler->PropertyNode(kRessPropGroupSet))) set->SelectAll();
    root->AssignMissingIDs();
    term->LogInScreenViewHome();  // every group, no user
    today = DayStart(LocalNow());
  }
  void TearDown() override {
    ScriptedLanFixture::TearDown();
    SetUserTerminals(nullptr);
  }
  void Event(int32_t when, const std::string& status, uint8_t kind, std::string zone = {}) {
    JrnlEvent ev;
    ev.ZonePath = zone;
    ev.StatusText = status;
    ev.EventType = kind;
    ev.Equipment = -1;
    ev.OriginDate = uint32_t(when);
    ev.Groups = JrnlSetFull();
    ASSERT_NE(tree.jrnl->AddEvent(boiler, ev), 0);
  }
  void Run(TD2Input in = {}) {
    frames.clear();
    term->Page(term->Instruction().Page)->Handle(display, *term, in);
  }
  void Key(uint8_t key) {
    TD2Input in;
    in.HasKey = true;
    in.Key = key;
    Run(in);
  }
  const TD2Instruction& I() { return term->Instruction(); }

  TNodRessDolmec2* term = nullptr;
  TNodRessDigital* boiler = nullptr;
  int32_t today = 0;
  std::vector<Bytes> frames;
  TVUIDisplaySender display{kVUIWidth, kVUIHeight, [this](std::span<const uint8_t> f) {
                              frames.emplace_back(f.begin(), f.end());
                              return true;
                            }};
};

TEST_F(D2JournalTest, DayZonesOnlyWhereEventsAreAndPagesOfEight) {
  for (int n = 0; n < 9; ++n) Event(today + 60 * n + 10, "Marche " + std::to_string(n), 3);
  term->MutableInstruction() = {55, 0, 53, 0};
  Run();
  EXPECT_EQ(I().Operation, 4);
  // No older event: no previous-day zone; nothing after today either.
  EXPECT_FALSE(Contains(frames, Zone(8)));
  EXPECT_FALSE(Contains(frames, Zone(19)));
  EXPECT_TRUE(Contains(frames, Counted("Aujourd'hui")));
  // Newest first; nine events make a second page.
  EXPECT_TRUE(Contains(frames, Counted("Marche 8")));
  EXPECT_FALSE(Contains(frames, Counted("Marche 0")));
  EXPECT_TRUE(Contains(frames, Zone(4)));
  Key(4);
  Run();
  EXPECT_TRUE(Contains(frames, Counted("Marche 0")));
  EXPECT_FALSE(Contains(frames, Zone(4)));
  EXPECT_TRUE(Contains(frames, Zone(3)));

  // An event of yesterday: the previous-day zone, then yesterday's list
  // with the next-day zone.
  Event(today - 3600, "Hier soir", 1);
  term->MutableInstruction() = {55, 0, 53, 0};
  Run();
  EXPECT_TRUE(Contains(frames, Zone(8)));
  Key(8);
  Run();
  EXPECT_TRUE(Contains(frames, Counted("Hier")));
  EXPECT_TRUE(Contains(frames, Counted("Hier soir")));
  EXPECT_TRUE(Contains(frames, Zone(19)));
  EXPECT_FALSE(Contains(frames, Zone(8)));
}

TEST_F(D2JournalTest, TheStateTextTakesTheColourOfItsKind) {
  Event(today + 10, "Alarme", 2);
  term->MutableInstruction() = {55, 0, 53, 0};
  Run();
  // Red, then the row's texts up to the state text.
  const Bytes red = {kVUISetColour, 252, 19, 21};
  ASSERT_TRUE(Contains(frames, red));
  const Bytes& rows = frames.back();
  const auto at_red = std::search(rows.begin(), rows.end(), red.begin(), red.end());
  const Bytes state = Counted("Alarme");
  const auto at_state = std::search(rows.begin(), rows.end(), state.begin(), state.end());
  ASSERT_NE(at_state, rows.end());
  EXPECT_LT(at_red, at_state);
  const Bytes grey = {kVUISetColour, 176, 176, 176};
  EXPECT_EQ(std::search(at_red, at_state, grey.begin(), grey.end()), at_state)
      << "no grey between the kind's colour and the state text";
}

TEST_F(D2JournalTest, AnEventsDetailLeadsToItsResourceAndBackToTheList) {
  Event(today + 10, "D\xe9" "faut", 2);
  term->MutableInstruction() = {55, 19, 53, 0};  // ongoing events
  Run();
  Key(10);
  EXPECT_EQ(I().Operation, 18);
  Run();
  EXPECT_TRUE(Contains(frames, Counted("Ev\xe8nement")));
  EXPECT_TRUE(Contains(frames, Zone(9)));  // " Voir Ressource"
  // Back from the detail: the list again, still the ongoing events.
  Key(2);
  EXPECT_EQ(I().Page, 55);
  EXPECT_EQ(I().Operation, 1);
  Run();
  EXPECT_TRUE(Contains(frames, Counted("En cours")));
  Key(10);
  Run();
  Key(9);
  EXPECT_EQ(I().Page, 58);
  EXPECT_EQ(I().BackPage, 55);
  EXPECT_EQ(term->PanelPath(), boiler->FullPath());
}

// The selection page: the kinds that have members, a zone chosen from its
// list filters the journal, whose back button leads to that list; "All"
// clears the filter.
TEST_F(D2JournalTest, AZoneChosenOnTheSelectionPageFiltersTheJournal) {
  TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance();
  ASSERT_NE(zones, nullptr);
  auto* zone = NodCast<TNodAttribZone>(
      zones->AddChild(TNodAttribZone::StaticClass(), "Chaufferie", true));
  ASSERT_NE(zone, nullptr);
  root->AssignMissingIDs();
  Event(today + 10, "Dans la zone", 1, zone->FullPath());
  Event(today + 20, "Ailleurs", 1);
  term->MutableInstruction() = {54, 0, 55, 0};
  Run();
  EXPECT_TRUE(Contains(frames, Zone(8)));   // all
  EXPECT_TRUE(Contains(frames, Zone(11)));  // zones
  EXPECT_FALSE(Contains(frames, Zone(9)));  // no set
  Key(11);
  EXPECT_EQ(I().Operation, 15);
  Run();
  EXPECT_TRUE(Contains(frames, Zone(13)));
  Key(13);
  EXPECT_EQ(I().Page, 55);
  EXPECT_EQ(I().BackPage, 54);
  EXPECT_EQ(I().BackOperation, 15);
  Run();
  EXPECT_TRUE(Contains(frames, Counted("Dans la zone")));
  EXPECT_FALSE(Contains(frames, Counted("Ailleurs")));
  EXPECT_TRUE(Contains(frames, Counted(zone->GetCaption().substr(0, 20))));
  // Back to the zones' list, then the kinds, then all.
  Key(2);
  EXPECT_EQ(I().Page, 54);
  Run();
  EXPECT_TRUE(Contains(frames, Zone(13)));
  Key(2);
  Run();
  Key(8);
  EXPECT_EQ(I().Page, 55);
  Run();
  EXPECT_TRUE(Contains(frames, Counted("Dans la zone")));
  EXPECT_TRUE(Contains(frames, Counted("Ailleurs")));
}

}  // namespace
