// The DALI module with its sectors and ballasts, the line answered by
// hand: search and re-addressing, groups, levels, settings, the queue's
// hold-back and a ballast that falls silent.
#include <gtest/gtest.h>

#include <algorithm>

#include "meters/dali/dali_test_support.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_ids.h"
#include "tree/values/pins.h"

namespace {

using dali_test::DaliFixture;
using dali_test::Pairs;
using dali_test::TFrame;
using Frames = std::vector<std::pair<int, int>>;

// Place and repeats do not count: a frame found anywhere in the list is enough.
bool Has(const Frames& frames, std::pair<int, int> frame) {
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

class DaliModuleTest : public DaliFixture {
 protected:
  void SetPoint(TNodRessSecteurDali* s, int32_t percent) {
    TVODRecord rec;
    MakeValueLong(rec, percent);
    s->PropertyNode(kDaliSectorPropSetPoint)->SetValue(rec);
  }
  // Frames of the requests until the queue is empty (all answered).
  Frames Drain() {
    Frames all;
    // The bound is a fixed 20 exchanges and the queue itself is not looked at, so a test that
    // queues much more has to drain again.
    for (int i = 0; i < 20; ++i) {
      const auto frames = Exchange(AllGood);
      for (const TFrame& f : frames) all.emplace_back(f.Address, f.Data);
    }
    return all;
  }
};

// Follows a search through its states: pending until the module reports it taken, in progress
// until a result arrives, with the mode read from the third byte of each request.
TEST_F(DaliModuleTest, ASearchFindsBallastsAndARebuildGivesThemTheAddressesFound) {
  module->StartSearch(false);
  std::string r = Request();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(uint8_t(r[2]), kDaliModeSearch);
  // The taken bit only clears the pending request. The search stays in progress, and the next
  // request is back in command mode instead of starting the search a second time.
  Reply(kDaliStatusBusReady | kDaliStatusSearchTaken);
  EXPECT_FALSE(module->SearchRequestPending());
  EXPECT_TRUE(module->SearchInProgress());
  EXPECT_EQ(uint8_t(Request()[2]), kDaliModeCommands);
  // Addresses 0 and 9.
  Reply(kDaliStatusBusReady | kDaliStatusSearchResult, std::string("\x01\x02\0\0\0\0\0\0", 8));
  // The map has one bit per address, lowest bit first: 0x01 in byte 0 is address 0, 0x02 in byte 1
  // is 8 + 1 = 9. The string is built with its length, 8, because it would otherwise end at the
  // first zero byte.
  EXPECT_FALSE(module->SearchInProgress());
  ASSERT_EQ(module->BallastCount(), 2);
  EXPECT_EQ(BallastAt(1)->GetName().View(), "B01");
  EXPECT_EQ(BallastAt(1)->Address(), 0);
  EXPECT_EQ(BallastAt(2)->GetName().View(), "B02");
  EXPECT_EQ(BallastAt(2)->Address(), 9);
  EXPECT_EQ(BallastAt(1)->Sector(), module->FirstSector());
  Pass(100);
  EXPECT_EQ(module->Count(), 2);
  EXPECT_EQ(SectorAt(1)->Count(), 2);

  // A plain search keeps what it knows and adds address 12.
  module->StartSearch(false);
  // 0x12 in byte 1 sets bits 1 and 4, addresses 9 and 12. Since 0 and 9 already have their
  // ballasts, the count rises by one only. The result is accepted here without a taken reply
  // before it.
  Reply(kDaliStatusBusReady | kDaliStatusSearchResult, std::string("\x01\x12\0\0\0\0\0\0", 8));
  ASSERT_EQ(module->BallastCount(), 3);
  EXPECT_EQ(BallastAt(3)->Address(), 12);

  // A map that is not 8 bytes ends the search and changes nothing.
  module->StartSearch(false);
  Reply(kDaliStatusBusReady | kDaliStatusSearchResult, std::string("\xFF\xFF", 2));
  EXPECT_FALSE(module->SearchInProgress());
  EXPECT_EQ(module->BallastCount(), 3);

  // Rebuild: every address goes, the ones found are handed out in folder
  // order, and a fourth address makes a fourth ballast.
  module->Rebuild();
  EXPECT_EQ(uint8_t(Request()[2]), kDaliModeReaddress);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(BallastAt(n)->Address(), kDaliNoAddress);
  // 0x0F is addresses 0 to 3. The three ballasts take 0, 1 and 2 in folder order and address 3 is
  // left for the new one, hence n - 1 below.
  Reply(kDaliStatusBusReady | kDaliStatusSearchResult, std::string("\x0F\0\0\0\0\0\0\0", 8));
  ASSERT_EQ(module->BallastCount(), 4);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(BallastAt(n)->Address(), n - 1) << n;
}

// Groups are handed out smallest first and come back when a sector is deleted or stops being
// synchronous.
TEST_F(DaliModuleTest, SectorsTakeFreeGroupsAndACopyTakesTheGroupADeletedSectorFreed) {
  ASSERT_NE(module->AddSector(), nullptr);
  ASSERT_NE(module->AddSector(), nullptr);
  // The module already had one sector, so two more give three, with groups 0, 1 and 2.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(SectorAt(n)->Group(), n - 1) << n;
  module->DeleteChild(SectorAt(2));
  // The source holds group 0 and keeps it. The copy must not share it, or a group frame for one
  // sector would also move the other's ballasts; it gets 1, which the deleted sector held.
  auto* copy = NodCast<TNodRessSecteurDali>(SectorAt(1)->Duplicate("COPY"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Group(), 1);
  // SyncSector off gives the group back; on again takes the smallest free.
  Set(copy, kDaliSectorPropSyncSector, 0);
  EXPECT_FALSE(copy->HasGroup());
  Set(copy, kDaliSectorPropSyncSector, 1);
  EXPECT_EQ(copy->Group(), 1);
  // With all sixteen taken, the next sector has none and is not synchronous.
  for (int i = 0; i < 13; ++i) ASSERT_NE(module->AddSector(), nullptr);
  // Three sectors were left (the first, the former third and the copy), so the 13 added make
  // sixteen and use up groups 0 to 15. This one is the seventeenth.
  TNodDaliSectorBase* last = module->AddSector();
  auto* seventeenth = NodCast<TNodRessSecteurDali>(last);
  ASSERT_NE(seventeenth, nullptr);
  EXPECT_FALSE(seventeenth->HasGroup());
  EXPECT_FALSE(seventeenth->SyncSector());
}

// The minimum lifts a low set point but not zero: with a minimum of 20, set point 5 goes out as 20
// % while 0 goes out as arc 0, which is off.
TEST_F(DaliModuleTest, ALevelGoesToTheGroupAsDirectArcPowerOnTheCurve) {
  Search({4, 5});
  // Level frames go only to synchronised ballasts, so the groups must be asked and answered before
  // a level is checked.
  BringUp();
  TNodRessSecteurDali* s = SectorAt(1);
  ASSERT_TRUE(BallastAt(1)->IsConnected());
  ASSERT_TRUE(BallastAt(1)->Synchronised());
  EXPECT_EQ(s->StatusValueText(), Lang(kTextDaliNormal)) << "no fault once its ballasts answer";
  const uint8_t group = DaliGroupAddressByte(s->Group());
  struct Case {
    int min_level;
    int set_point;
    int arc;
  } cases[] = {{0, 50, 229}, {20, 0, 0}, {20, 5, DaliPercentToArc(20)}, {0, 100, 254}};
  for (const Case& c : cases) {
    Set(s, kDaliSectorPropMinLevel, c.min_level);
    // Drained apart, so that frames caused by the new minimum are not mistaken for those of the
    // set point.
    Drain();
    SetPoint(s, c.set_point);
    const Frames frames = Drain();
    EXPECT_TRUE(Has(frames, {group, c.arc})) << "SetPoint " << c.set_point;
    // 0x08 is the direct arc power byte of short address 4 (4 x 2).
    EXPECT_FALSE(Has(frames, {0x08, c.arc})) << "not to each ballast when the sector has a group";
  }
  // Forced: ManualVal, whatever the set point.
  Set(s, kDaliSectorPropManual, 1);
  Set(s, kDaliSectorPropManualVal, 10);
  // 10 % gives 1.5 + 84.33 x 2 = 170.2, so 170. The set point still stands at 100 from the last
  // case, which would have given 254.
  EXPECT_TRUE(Has(Drain(), {group, 170}));
  EXPECT_EQ(s->ValueText(), Lang(kTextDaliNormal) + " (" + Lang(kTextDaliManual) + ")");
}

TEST_F(DaliModuleTest, SettingsLeaveWithTheirDtrAndASectorWithoutGroupCommandsEachBallast) {
  Search({4});
  BringUp();
  TNodRessSecteurDali* s = SectorAt(1);
  Set(s, kDaliSectorPropMaxLevel, 80);
  Set(s, kDaliSectorPropFadeTime, 2);
  // Both settings leave in one exchange, in the order of their request bits: maximum (1) before
  // fade (3). Fade choice 2 goes out as code 6.
  std::vector<TFrame> frames = Exchange(AllGood);
  const uint8_t g = DaliGroupAddressByte(s->Group());
  ASSERT_EQ(Pairs(frames), (Frames{{0xA3, DaliPercentToArc(80)}, {g + 1, 42}, {0xA3, 6}, {g + 1, 46}}));
  // The command carries the tag that follows its DTR frame's tag, which shows the two were queued
  // as a pair.
  EXPECT_EQ(frames[1].Tag, DaliNextTag(frames[0].Tag));
  // Without a group: the ballast's own address.
  Set(s, kDaliSectorPropSyncSector, 0);
  // Empties what leaving the group caused before the next setting is changed.
  Drain();
  Set(s, kDaliSectorPropPwOnLevel, 10);
  // 0x09 is the command byte of short address 4 (4 x 2 + 1); 45 stores the power-on level.
  EXPECT_TRUE(Has(Drain(), {0x09, 45}));
}

// Feeds the group answers to the ballast by hand and reads the frames it builds, without the line.
// Address 6 gives the command byte 0x0D (6 x 2 + 1).
TEST_F(DaliModuleTest, GroupAnswersQueueTheRemovesAndAddsTheSectorsGroupNeeds) {
  Search({6});
  ASSERT_NE(module->AddSector(), nullptr);
  ASSERT_NE(module->AddSector(), nullptr);
  ASSERT_NE(module->AddSector(), nullptr);
  TNodRessSecteurDali* s = SectorAt(4);
  // The fourth sector has group 3, so the ballast has to be in group 3 and in no other.
  ASSERT_EQ(s->Group(), 3);
  TNodBallastDali* b = BallastAt(1);
  b->SetSectorPath(s->FullPath());
  struct Case {
    uint8_t low_groups;
    Frames expect;
  } cases[] = {
      {0x09, {{0x0D, 112}}},              // groups 0 and 3: remove 0 only
      {0x01, {{0x0D, 112}, {0x0D, 99}}},  // group 0 alone: remove 0, add 3
      {0x08, {}},                         // already right
  };
  for (const Case& c : cases) {
    TDaliQueue q;
    // The low query covers groups 0 to 7, one bit each: 0x09 is groups 0 and 3. The high query
    // covers 8 to 15, and its zero means none of them has to be removed.
    b->ApplyAnswer(0x0D, kDaliCmdQueryGroupsLow, 255, c.low_groups);
    b->ApplyAnswer(0x0D, kDaliCmdQueryGroupsHigh, 255, 0);
    b->SetConnected(true);
    b->BuildCommands(q);
    Frames got;
    for (size_t i = 0; i < q.Count(); ++i) {
      // Keeps the add (96 to 111) and remove (112 to 127) commands. Queries and store commands lie
      // outside this range and may be queued beside them.
      if (q.At(i).Data >= 96 && q.At(i).Data < 128) got.emplace_back(q.At(i).Address, q.At(i).Data);
    }
    EXPECT_EQ(got, c.expect) << int(c.low_groups);
    EXPECT_TRUE(b->Synchronised());
    b->RemoveGroups(0);
    // What is appended here is not compared: got is already filled and the next case starts with a
    // queue of its own.
    b->BuildCommands(q);
  }
}

TEST_F(DaliModuleTest, AnUnaddressedBallastCountsButIsNeverCommanded) {
  Search({2});
  BringUp();
  TNodDaliBallastBase* extra = module->AddBallast(kDaliNoAddress);
  ASSERT_NE(extra, nullptr);
  Pass(100);
  EXPECT_EQ(SectorAt(1)->Count(), 2);
  EXPECT_EQ(SectorAt(1)->CountOk(), 1);
  // With the group given up, the sector has to command each ballast by its own address. That is
  // where a frame for the unaddressed one would show.
  Set(SectorAt(1), kDaliSectorPropSyncSector, 0);
  SetPoint(SectorAt(1), 70);
  for (const auto& [address, data] : Drain()) {
    // 255 x 2 cut to a byte is 0xFE, and 0xFF for commands; the mask catches both. In DALI these
    // are the broadcast bytes, so such a frame would reach all the gear on the bus.
    EXPECT_NE(address & 0xFE, 0xFE) << "no frame to address 255";
    (void)data;
  }
}

TEST_F(DaliModuleTest, ASilentBallastDropsAfter120sAndIsAskedItsStatusEvery5s) {
  Search({3});
  BringUp();
  TNodBallastDali* b = BallastAt(1);
  ASSERT_TRUE(b->IsConnected());
  // The module answers for a ballast that does not: result bit 3.
  auto silent = [](const TFrame&) -> std::optional<std::pair<uint8_t, uint8_t>> {
    return std::make_pair(uint8_t(0x08), uint8_t(0));
  };
  int statuses = 0;
  // 140 s leaves some room over the 120 s alive timer, and the loop stops as soon as the ballast
  // drops.
  for (int s = 0; s < 140 && b->IsConnected(); ++s) {
    Exchange(silent);
    Seconds(1);
  }
  EXPECT_FALSE(b->IsConnected());
  EXPECT_EQ(b->StatusText(), Lang(kTextDaliUnconnected) + " (" + Lang(kTextDaliErrNoAnswer) + ")");
  // (0/1) is the number of ballasts in order over the number in the sector.
  EXPECT_EQ(SectorAt(1)->ValueText(),
            Lang(kTextDaliFault) + " (0/1) (" + Lang(kTextDaliNoAnswer) + ")");
  for (int s = 0; s < 60; ++s) {
    // 0x07 is the command byte of address 3, and 144 is QUERY STATUS.
    for (const TFrame& f : Exchange(silent)) statuses += f.Address == 0x07 && f.Data == 144;
    Seconds(1);
  }
  // 60 s at one question each 5 s makes 12; the limits allow for where the timer stood when
  // counting began.
  EXPECT_GE(statuses, 10);
  EXPECT_LE(statuses, 13);
  // The status answer with a lamp failure, once it speaks again.
  auto lamp = [](const TFrame& f) -> std::optional<std::pair<uint8_t, uint8_t>> {
    // Only the status query is answered with 0x02, the lamp failure bit; other frames get 0.
    return std::make_pair(uint8_t(255), uint8_t(f.Data == 144 ? 0x02 : 0));
  };
  // 40 s covers the 5 s status period of an unconnected ballast and the 18 s period once it is
  // connected.
  for (int s = 0; s < 40; ++s) {
    Exchange(lamp);
    Seconds(1);
  }
  EXPECT_TRUE(b->IsConnected());
  EXPECT_EQ(b->FaultId(), 2);
  EXPECT_EQ(b->StatusText(), Lang(kTextDaliConnected) + " (" + Lang(kTextDaliLampFault) + ")");
  Set(SectorAt(1), kRessPropWMode, 1);
  Seconds(1);
  EXPECT_EQ(SectorAt(1)->ValueText(),
            Lang(kTextDaliFault) + " (" + Lang(kTextDaliLampFault) + ")");
}

TEST_F(DaliModuleTest, SectorsAndBallastsComeBackFromTheStructureFile) {
  Search({4, 7});
  TNodDaliSectorBase* second = module->AddSector();
  ASSERT_NE(second, nullptr);
  BallastAt(2)->SetSectorPath(second->FullPath());
  BallastAt(1)->SetLegend("Hall");
  Set(SectorAt(2), kDaliSectorPropMaxLevel, 80);
  Set(SectorAt(2), kDaliSectorPropFadeTime, 3);
  Set(SectorAt(2), kDaliSectorPropManual, 1);
  Set(SectorAt(2), kDaliSectorPropManualVal, 30);
  TVOD stream(16384, 16384);
  ASSERT_TRUE(site->WriteRecords(stream, true));
  // Deleting the site takes its module, sectors and ballasts with it. The pointers taken before,
  // second among them, must not be used again; site and module are fetched anew below.
  ASSERT_TRUE(bus->DeleteChild(site));
  site = NodCast<TNodRessTAVEL507>(bus->InsertFromStream(stream, "", 0, false));
  ASSERT_NE(site, nullptr);
  Seconds(1);
  module = NodCast<TNodRessTAVELDali>(site->Place(1));
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->SectorCount(), 2);
  ASSERT_EQ(module->BallastCount(), 2);
  EXPECT_EQ(BallastAt(1)->Address(), 4);
  EXPECT_EQ(BallastAt(2)->Address(), 7);
  EXPECT_EQ(BallastAt(1)->GetCaption(), "Hall");
  // The sector is held as a path in an alias, so this shows that the path resolves to the new
  // sector node.
  EXPECT_EQ(BallastAt(1)->Sector(), module->Sector(1));
  EXPECT_EQ(BallastAt(2)->Sector(), module->Sector(2));
  TNodRessSecteurDali* s = SectorAt(2);
  EXPECT_EQ(s->Group(), 1);
  EXPECT_EQ(s->MaxLevel(), 80);
  EXPECT_EQ(Text(s, kDaliSectorPropFadeTime), "3");
  EXPECT_EQ(s->SectorLevel(), 30) << "forced to 30 %";
  EXPECT_EQ(s->Count(), 1);
  // An unaddressed ballast keeps 255.
  module->AddBallast(kDaliNoAddress);
  TVOD again(16384, 16384);
  ASSERT_TRUE(site->WriteRecords(again, true));
  ASSERT_TRUE(bus->DeleteChild(site));
  site = NodCast<TNodRessTAVEL507>(bus->InsertFromStream(again, "", 0, false));
  ASSERT_NE(site, nullptr);
  module = NodCast<TNodRessTAVELDali>(site->Place(1));
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->BallastCount(), 3);
  EXPECT_EQ(BallastAt(3)->Address(), kDaliNoAddress);
}

// A short holds frames back without losing them: the set point is changed during the short and the
// queue is drained after it.
TEST_F(DaliModuleTest, CommandsWaitWhileTheBusIsShortedAndStatusIsAskedAtOnce) {
  Search({1});
  BringUp();
  Reply(kDaliStatusBusReady | kDaliStatusShortCircuit);
  EXPECT_TRUE(module->DetectedCC());
  EXPECT_NE(module->ValueText().find(Lang(kTextDaliShortCircuit)), std::string::npos);
  SetPoint(SectorAt(1), 40);
  // The set point's frames are held back, so the request stays at 4 bytes, the size it has in the
  // search test.
  EXPECT_EQ(Request().size(), 4u);
  Reply(kDaliStatusBusReady);
  const Frames frames = Drain();
  // 0x03 is the command byte of address 1. A connected ballast would otherwise be asked only when
  // its 18 s status timer ends.
  EXPECT_TRUE(Has(frames, {0x03, 144})) << "status asked at once after the short";
}

}  // namespace
