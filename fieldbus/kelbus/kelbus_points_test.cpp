#include "fieldbus/kelbus/kelbus_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_net_pages.h"
#include "fieldbus/kelbus/kelbus_pages_fixture.h"
#include "fieldbus/kelbus/kelbus_points_fixture.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/pages/ress_pages.h"
#include "resources/points/point_ids.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"
#include "tree/values/conversions.h"
#include "tree/values/pins.h"
#include "web/pages/net_pages.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"

namespace {

using kelbus_test::Bytes;
using kelbus_test::kStructureCheckBytes;
using kelbus_test::kStructureHeaderBytes;

class KelBusPointsTest : public kelbus_test::KelBusPointsFixture {
 protected:
  // A read answer of the module carrying data, decoded by the site.
  static void Answer(TNodRessKelBusSite* site, const std::string& data) {
    std::string frame;
    KelBusFrame(kKelBusAnswerBit | kKelBusRead, site->VID(), data, frame);
    size_t position = kKelBusDataStart;
    site->DecodeAnswer(frame, frame.size(), position);
    EXPECT_EQ(position, frame.size());
  }
  static void SetBoolPin(TNod* owner, int32_t index, bool on) {
    TVODRecord rec;
    MakeValueBoolean(rec, on);
    owner->PropertyNode(index)->SetValue(rec);
  }
  static void SetDouble(TNod* owner, int32_t index, double v) {
    TVODRecord rec;
    MakeValueDouble(rec, v);
    Put(owner, index, rec);
  }
};

// The layout follows the identity; a point keeps its channel's class, and
// a smaller identity frees the channels past it.
TEST_F(KelBusPointsTest, TheChannelsFollowTheIdentity) {
  TKelBusIdentity id = KelBusMakeIdentity(7, 0x10, 8, 2, 0, 0, 0, 0);
  TNodRessKelBusSite* site = KelBusSiteFactory(*bus, id);
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ChannelCount(), 10u);
  for (size_t n = 1; n <= 8; ++n) {
    ASSERT_NE(Point<TNodRessKelBus_DI>(site, n), nullptr) << n;
    EXPECT_EQ(site->Channel(n)->GetName().View(), "DI" + std::to_string(n));
    EXPECT_FALSE(site->Channel(n)->AsBoolean()) << "a point is made disabled";
  }
  EXPECT_EQ(site->Channel(9)->GetName().View(), "DO1");
  EXPECT_EQ(site->Channel(10)->GetName().View(), "DO2");
  TNod* do1 = site->Channel(9);
  id.Bytes[TKelBusIdentity::kDI] = 4;
  site->ApplyIdentity(id);
  ASSERT_EQ(site->ChannelCount(), 6u);
  EXPECT_EQ(site->ChildByName("DI5"), nullptr);
  EXPECT_EQ(site->Channel(5), do1);
  EXPECT_EQ(site->Channel(6)->GetName().View(), "DO2");
}

TEST_F(KelBusPointsTest, ADigitalInputTakesItsStateOncePerMinPulseAndCountsTheModulesPulses) {
  TNodRessKelBusSite* site = Site(1, 11);  // 8.0.0.0
  auto* di = Point<TNodRessKelBus_DI>(site, 1);
  ASSERT_NE(di, nullptr);
  Set(di, kKelBusDIPropMinPulse, 5);
  const std::string rest(14, '\0');  // the seven other inputs
  Answer(site, Bytes({0x01, 250}) + rest);
  EXPECT_TRUE(di->AcceptedState());
  EXPECT_EQ(di->CountIndex(), 250);
  Answer(site, Bytes({0x00, 4}) + rest);  // within 5 s: not taken yet
  EXPECT_TRUE(di->AcceptedState());
  EXPECT_EQ(di->CountIndex(), 260) << "250 to 4 adds 10";
  Seconds(5);
  Answer(site, Bytes({0x00, 250}) + rest);
  EXPECT_FALSE(di->AcceptedState());
  EXPECT_EQ(di->CountIndex(), 506) << "4 to 250 adds 246";
  // The fault bit, and the byte the read request carries.
  Set(di, kKelBusDIPropIntegration, 3);
  Answer(site, Bytes({0x11, 250}) + rest);
  std::string request;
  di->EncodeChannel(request);
  EXPECT_EQ(request, Bytes({0x06 | 0x10}));  // accepted state taken only after 5 s
  // While Clear is on nothing counts and the count is held at 0.
  di->SetBoolean(true);
  SetBoolPin(di, kKelBusDIPropClear, true);
  Seconds(1);
  EXPECT_EQ(di->CountIndex(), 0);
  Answer(site, Bytes({0x00, 3}) + rest);
  Seconds(1);
  EXPECT_EQ(di->CountIndex(), 0);
  SetBoolPin(di, kKelBusDIPropClear, false);
  Answer(site, Bytes({0x00, 5}) + rest);
  EXPECT_EQ(di->CountIndex(), 2) << "counting resumes from the module's counter";
}

TEST_F(KelBusPointsTest, AnInputWithNotReadsTheModulesOneAsFalseAndItsZeroAsTrue) {
  TNodRessKelBusSite* site = Site(1, 12);
  auto* di = Point<TNodRessKelBus_DI>(site, 1);
  Set(di, kKelBusDIPropNot, 1);
  di->SetBoolean(true);
  Answer(site, Bytes({0x01, 0}) + std::string(14, '\0'));
  Seconds(1);
  EXPECT_FALSE(di->Input());
  Answer(site, Bytes({0x00, 0}) + std::string(14, '\0'));
  Seconds(1);
  EXPECT_TRUE(di->Input());
}

TEST_F(KelBusPointsTest, AnalogInputsDecodeTheRawCountWithOffsetAndConversion) {
  struct TCase {
    size_t index;  // 5: 0.0.4.0; 10: IAV (AI after its 3 DO)
    size_t channel;
    int high, low;
    int32_t offset;
    int32_t raw;
    double input;
  } cases[] = {
      {5, 1, 0xC0, 0x00, 0, -16383, -16383},
      {5, 1, 0x40, 0x12, 0, 16383, 16383},
      {5, 1, 0x01, 0x2C, 0, 300, 300},
      {10, 4, 0x01, 0x2C, -20, 300, 17.5},
  };
  uint32_t vid = 100;
  for (const TCase& c : cases) {
    TNodRessKelBusSite* site = Site(c.index, ++vid);
    auto* ai = Point<TNodRessKelBus_AI>(site, c.channel);
    ASSERT_NE(ai, nullptr) << c.index;
    Set(ai, kKelBusAIPropOffset, c.offset);
    std::string data(2 * site->ChannelCount(), '\0');
    data[2 * (c.channel - 1)] = static_cast<char>(c.high);
    data[2 * (c.channel - 1) + 1] = static_cast<char>(c.low);
    Answer(site, data);
    EXPECT_EQ(ai->Raw(), c.raw);
    ai->SetBoolean(true);
    Seconds(1);
    EXPECT_DOUBLE_EQ(ai->Input(), c.input) << c.index << " " << c.high;
  }
}

TEST_F(KelBusPointsTest, OutputsScaleTheirCommandAndAskForAWriteUntilTheModuleEchoesIt) {
  TNodRessKelBusSite* site = Site(6, 21);  // 2.2.3.1: DI1-2, DO1-2, AI1-3, AO1
  auto* ao = Point<TNodRessKelBus_AO>(site, 8);
  auto* dout = Point<TNodRessKelBus_DO>(site, 3);
  ASSERT_NE(ao, nullptr);
  ASSERT_NE(dout, nullptr);
  ao->SetBoolean(true);
  dout->SetBoolean(true);
  for (const auto& [percent, byte] : {std::pair{100.0, 255}, {50.0, 127}, {0.3, 0}}) {
    SetDouble(ao, kAnaPropInLink, percent);
    Seconds(1);
    EXPECT_EQ(ao->Command(), byte) << percent;
  }
  SetDouble(ao, kAnaPropInLink, 50);
  SetBoolPin(dout, kDigPropInLink, true);
  Set(dout, kKelBusDOPropDefDO, 1);
  Seconds(1);
  std::string request;
  dout->EncodeChannel(request);
  EXPECT_EQ(request, Bytes({0x81}));
  // The module reports both outputs off: the next requests write them.
  Answer(site, std::string(16, '\0'));
  std::string write;
  for (int i = 0; i < 10 && write.empty(); ++i) {
    site->SiteRun();
    site->TakeRequest(write);
    if (!write.empty() && static_cast<uint8_t>(write[0]) != kKelBusWriteDO) {
      // Anything else is answered "accepted", which lets the next request go.
      write.clear();
      site->MarkExchange(kKelBusStatusAccepted);
    }
  }
  ASSERT_FALSE(write.empty());
  EXPECT_EQ(write.substr(kKelBusDataStart), Bytes({0x01, 0x00})) << "DO1 on, DO2 off";
}

// The "Zorizu Elec" module's one output is a display-mode AO after its
// DI, DO and AI, whatever AO count its identity gives.
TEST_F(KelBusPointsTest, TheDisplayModuleShowsItsOutputInFourModes) {
  TNodRessKelBusSite* site = Site(kKelBusDisplayModuleIndex, 61);  // 3 DI, 4 DO, 1 AI
  ASSERT_EQ(site->ChannelCount(), 9u);
  auto* af = Point<TNodRessKelBus_AOAF>(site, 9);
  ASSERT_NE(af, nullptr);
  EXPECT_EQ(af->ClassID(), kClassIdKelBusAO);
  EXPECT_EQ(af->GetName().View(), "AO1");
  EXPECT_FALSE(af->AsBoolean()) << "made disabled";
  af->SetBoolean(true);
  struct Case {
    int mode;
    double in_link;
    double input;
    int command;
  };
  // A value that is not a number takes the mode's lower bound.
  for (const Case& c : {Case{2, -99, -99, 29}, Case{1, 30, 25.5, 255}, Case{2, 150, 99, 227},
                        Case{3, -5, 0, 0}, Case{0, 300, 300, 255}, Case{0, -7, -7, 0},
                        Case{3, 42, 42, 42}, Case{2, std::nan(""), -99, 29}}) {
    Set(af, kKelBusAOAFPropScreenMode, c.mode);
    SetDouble(af, kAnaPropInLink, c.in_link);
    Seconds(1);
    EXPECT_DOUBLE_EQ(af->Input(), c.input) << c.mode << " " << c.in_link;
    EXPECT_EQ(af->Command(), c.command) << c.mode << " " << c.in_link;
  }
  // Modes 4 to 9 go to the module as they are; 10 is refused.
  Set(af, kKelBusAOAFPropScreenMode, 9);
  EXPECT_EQ(af->ScreenMode(), 9);
  Set(af, kKelBusAOAFPropScreenMode, 10);
  EXPECT_EQ(af->ScreenMode(), 9);

  // Two request bytes (command, mode), three answer bytes; an echo that
  // differs asks for the analog-output write, which carries 0 and the command.
  Set(af, kKelBusAOAFPropScreenMode, 2);
  SetDouble(af, kAnaPropInLink, -99);
  Seconds(1);
  std::string request;
  af->EncodeChannel(request);
  EXPECT_EQ(request, Bytes({29, 2}));
  std::string write;
  af->EncodeOutputWrite(write);
  EXPECT_EQ(write, Bytes({0, 29}));
  std::string frame;
  KelBusFrame(kKelBusAnswerBit | kKelBusRead, site->VID(), Bytes({0, 29, 2}), frame);
  size_t position = kKelBusDataStart;
  af->DecodeChannel(frame, frame.size(), position);
  EXPECT_EQ(position, kKelBusDataStart + 3);
  // The module answers its three DI, four DO and AI, and a display that
  // still shows 0: the site's next write is the analog-output write.
  Answer(site, std::string(6 + 8 + 2, '\0') + Bytes({0, 0, 2}));
  std::string sent;
  for (int i = 0; i < 10 && sent.empty(); ++i) {
    site->SiteRun();
    site->TakeRequest(sent);
    if (!sent.empty() && static_cast<uint8_t>(sent[0]) != kKelBusWriteAO) {
      sent.clear();
      site->MarkExchange(kKelBusStatusAccepted);
    }
  }
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.substr(kKelBusDataStart), Bytes({0, 29}));

  // Its safety value follows the display's range, -99..255.
  Set(af, kKelBusAOPropDefAO, 300);
  EXPECT_EQ(Text(af, kKelBusAOPropDefAO), "255");
  Set(af, kKelBusAOPropDefAO, -150);
  EXPECT_EQ(Text(af, kKelBusAOPropDefAO), "-99");
}

// Stored with the AO's class id, the display-mode output comes back as
// itself with its mode; a plain module's AO stays a plain AO.
TEST_F(KelBusPointsTest, TheDisplayModeOutputSavesAndLoadsAsItself) {
  TNodRessKelBusSite* zorizu = Site(kKelBusDisplayModuleIndex, 71);
  Site(6, 72);
  auto* af = Point<TNodRessKelBus_AOAF>(zorizu, 9);
  ASSERT_NE(af, nullptr);
  Set(af, kKelBusAOAFPropScreenMode, 2);
  Set(af, kKelBusAOPropDefAO, -50);
  af->SetBoolean(true);
  Seconds(1);
  TMemoryStore store;
  ASSERT_NO_FATAL_FAILURE(SaveAndReload(store));
  const std::string first = store.file;
  auto* loaded = NodCast<TNodRessKelBusFolder>(folder->ChildByName("KelBUS"));
  ASSERT_NE(loaded, nullptr);
  TNodRessKelBusSite* lz = loaded->SiteOfVID(71);
  TNodRessKelBusSite* lp = loaded->SiteOfVID(72);
  ASSERT_NE(lz, nullptr);
  ASSERT_NE(lp, nullptr);
  auto* laf = Point<TNodRessKelBus_AOAF>(lz, 9);
  ASSERT_NE(laf, nullptr) << "a plain AO in its place";
  EXPECT_EQ(laf->ScreenMode(), 2);
  EXPECT_EQ(Text(laf, kKelBusAOPropDefAO), "-50");
  EXPECT_TRUE(laf->AsBoolean());
  EXPECT_EQ(lz->CountChildrenOfClass(TNodRessKelBus_AO::StaticClass()), 1);
  EXPECT_EQ(Point<TNodRessKelBus_AOAF>(lp, 8), nullptr);
  EXPECT_NE(Point<TNodRessKelBus_AO>(lp, 8), nullptr);
  ASSERT_TRUE(root->SaveStructure());
  ASSERT_EQ(store.file.size(), first.size());
  EXPECT_EQ(store.file.substr(kStructureHeaderBytes,
                              first.size() - kStructureHeaderBytes - kStructureCheckBytes),
            first.substr(kStructureHeaderBytes,
                         first.size() - kStructureHeaderBytes - kStructureCheckBytes));
}

// Two masters each poll the folder named as themselves; a network deleted
// leaves its folder, sites and points with the tree, and the other master
// keeps its own.
TEST_F(KelBusPointsTest, EachMasterKeepsItsOwnFolderAndADeletedOneFreesNothing) {
  auto* first =
      NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "Bus1", false));
  auto* second =
      NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "Bus2", false));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  TNodRessKelBusFolder* one = first->EnsureFolder();
  TNodRessKelBusFolder* two = second->EnsureFolder();
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_EQ(one->GetName().View(), "Bus1");
  EXPECT_EQ(two->GetName().View(), "Bus2");
  ASSERT_NE(KelBusSiteFactory(*one, KelBusIdentityOf(1, 101)), nullptr);
  ASSERT_NE(KelBusSiteFactory(*two, KelBusIdentityOf(6, 102)), nullptr);
  Seconds(1);
  root->DeleteChild(second);
  Seconds(1);
  ASSERT_EQ(folder->ChildByName("Bus2"), two) << "the deleted network's folder stays";
  ASSERT_NE(two->SiteOfVID(102), nullptr);
  EXPECT_EQ(two->SiteOfVID(102)->ChannelCount(), 8u);
  EXPECT_EQ(first->Folder(), one);
  ASSERT_NE(one->SiteOfVID(101), nullptr);
  // And the other way round: the folder deleted, its master lets go of it.
  folder->DeleteChild(one);
  Seconds(1);
  EXPECT_EQ(first->Folder(), nullptr);
}

// The folder counts its points by kind and switches all inputs or all
// outputs at once.
TEST_F(KelBusPointsTest, TheFolderCountsItsPointsAndEnablesThemByKind) {
  Site(6, 41);  // 2 DI, 2 DO, 3 AI, 1 AO
  Site(1, 42);  // 8 DI
  auto counts = bus->CountPoints();
  EXPECT_EQ(counts.Total[0], 10);
  EXPECT_EQ(counts.Total[1], 2);
  EXPECT_EQ(counts.Total[2], 3);
  EXPECT_EQ(counts.Total[3], 1);
  EXPECT_EQ(counts.Enabled[0] + counts.Enabled[1] + counts.Enabled[2] + counts.Enabled[3], 0);
  bus->EnableInputs(true);
  counts = bus->CountPoints();
  EXPECT_EQ(counts.Enabled[0], 10);
  EXPECT_EQ(counts.Enabled[2], 3);
  EXPECT_EQ(counts.Enabled[1] + counts.Enabled[3], 0);
  bus->EnableOutputs(true);
  bus->EnableInputs(false);
  counts = bus->CountPoints();
  EXPECT_EQ(counts.Enabled[0] + counts.Enabled[2], 0);
  EXPECT_EQ(counts.Enabled[1], 2);
  EXPECT_EQ(counts.Enabled[3], 1);
  EXPECT_TRUE(bus->SiteOfVID(41)->AsBoolean()) << "the sites themselves stay on";
}

// The turn: Count and CountOk after a whole turn, LoopAverage 100 on the
// first turn after a restart, then the turns of a 10 s window.
TEST_F(KelBusPointsTest, TheFolderCountsTurnsAndTheirTime) {
  TNodRessKelBusSite* a = Site(1, 51);
  Site(1, 52);
  TNodRessKelBusSite* c = Site(1, 53);
  Seconds(25);  // all three lost: nothing answers here
  a->MarkExchange(0);
  Pass(30);
  TKelBusStats bus_stats;
  for (int i = 0; i < 4; ++i) bus->NextSite(bus_stats);
  EXPECT_EQ(bus->Count(), 3);
  EXPECT_EQ(bus->CountOk(), 1);
  EXPECT_EQ(bus->LoopAverage(), 100);
  EXPECT_EQ(bus->CurrentSite(), a);
  // 50 turns of 200 ms.
  for (int turn = 0; turn < 50; ++turn) {
    clock.Advance(200);
    ClockTick();
    for (int i = 0; i < 3; ++i) bus->NextSite(bus_stats);
  }
  EXPECT_EQ(bus->LoopAverage(), 200);
  EXPECT_EQ(bus->LoopMin(), 200);
  EXPECT_EQ(bus->LoopMax(), 200);
  (void)c;
}

// A folder with sites and their points saves and loads unchanged: the
// loaded points take their channels again, none is made twice.
TEST_F(KelBusPointsTest, AFolderWithSitesAndPointsSavesAndLoadsUnchanged) {
  TNodRessKelBusSite* a = Site(6, 31);
  TNodRessKelBusSite* b = Site(1, 32);
  Set(Point<TNodRessKelBus_DI>(b, 2), kKelBusDIPropMinPulse, 7);
  Set(Point<TNodRessKelBus_AO>(a, 8), kKelBusAOPropDefAO, 40);
  Set(a, kKelBusSitePropOption, 1);
  Seconds(1);
  TMemoryStore store;
  ASSERT_NO_FATAL_FAILURE(SaveAndReload(store));
  const std::string first = store.file;
  auto* loaded = NodCast<TNodRessKelBusFolder>(folder->ChildByName("KelBUS"));
  ASSERT_NE(loaded, nullptr);
  TNodRessKelBusSite* la = loaded->SiteOfVID(31);
  TNodRessKelBusSite* lb = loaded->SiteOfVID(32);
  ASSERT_NE(la, nullptr);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(la->TypeIndex(), 6u);
  EXPECT_EQ(la->ChannelCount(), 8u);
  EXPECT_EQ(lb->ChannelCount(), 8u);
  EXPECT_EQ(la->CountChildrenOfClass(TNodRessKelBus_DI::StaticClass()), 2);
  EXPECT_EQ(Text(lb->Channel(2), kKelBusDIPropMinPulse), "7");
  EXPECT_EQ(Text(la->Channel(8), kKelBusAOPropDefAO), "40");
  ASSERT_TRUE(root->SaveStructure());
  EXPECT_EQ(store.file.size(), first.size());
  const size_t end = first.size() - kStructureCheckBytes;
  size_t at = kStructureHeaderBytes;
  while (at < end && first[at] == store.file[at]) ++at;
  EXPECT_EQ(at, end) << "the second save differs from the first at byte " << at;
}

class KelBusPointPagesTest : public kelbus_test::KelBusPagesFixture {
 protected:
  static constexpr int32_t kInputSection = 38;
};

// The display-mode output's input section, in both languages, for an
// installer; its mode changes only on a tokened post at the installer's level.
TEST_F(KelBusPointPagesTest, TheDisplayModeIsChosenFromTheInputSection) {
  TNodRessKelBusSite* site =
      KelBusSiteFactory(*bus, KelBusIdentityOf(kKelBusDisplayModuleIndex, 91));
  auto* af = NodCast<TNodRessKelBus_AOAF>(site->Channel(9));
  ASSERT_NE(af, nullptr);
  root->AssignMissingIDs();
  const std::string path = af->WebPath() + "-" + std::to_string(kInputSection);
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Dispatch(admin, kHttpGet, path, {}, {}), 200);
    for (uint32_t id :
         {kTextKelBusInputParameters, kTextKelBusScreenMode, kTextKelBusScreenModes[0],
          kTextKelBusScreenModes[1], kTextKelBusScreenModes[2], kTextKelBusScreenModes[3]}) {
      EXPECT_TRUE(HasText(id)) << int(lang) << " " << id;
    }
  }
  SetLanguage(kLangFrench);
  TNod* mode = af->PropertyNode(kKelBusAOAFPropScreenMode);
  ASSERT_NE(mode, nullptr);
  const std::string field = mode->FullPath() + "=3";
  Dispatch(admin, kHttpPost, path, {}, field);
  EXPECT_EQ(af->ScreenMode(), 0) << "no token";
  Dispatch(viewer, kHttpPost, path, {}, WithToken(viewer, field));
  EXPECT_EQ(af->ScreenMode(), 0) << "level 2";
  Dispatch(admin, kHttpPost, path, {}, WithToken(admin, field));
  EXPECT_EQ(af->ScreenMode(), 3);
}

// Each point's input and output sections, in both languages, for an
// installer; a setting changes only on a tokened post at that level.
TEST_F(KelBusPointPagesTest, EachPointShowsItsParametersInBothLanguages) {
  TNodRessKelBusSite* site = KelBusSiteFactory(*bus, KelBusIdentityOf(6, 92));  // 2.2.3.1
  root->AssignMissingIDs();
  struct Section {
    size_t channel;
    int32_t section;
    std::vector<uint32_t> texts;
  };
  const Section sections[] = {
      {1,
       38,
       {kTextKelBusInputParameters, kTextKelBusIntegration, kTextKelBusMinPulse, kTextKelBusFall,
        kTextKelBusRestState, kTextKelBusClose, kTextKelBusOpen}},
      {3, 38, {kTextKelBusCommandLink}},
      {3, 39, {kTextKelBusOutputParameters, kTextKelBusRestState, kTextKelBusSafetyValue}},
      {5,
       38,
       {kTextKelBusInputParameters, kTextKelBusNoiseFilter, kTextKelBusOffset,
        kTextKelBusConversionType}},
      {8, 38, {kTextKelBusCommandLink}},
      {8, 39, {kTextKelBusOutputLimited, kTextKelBusOutputParameters, kTextKelBusSafetyPercent}},
  };
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    for (const Section& s : sections) {
      const std::string path =
          site->Channel(s.channel)->WebPath() + "-" + std::to_string(s.section);
      ASSERT_EQ(Dispatch(admin, kHttpGet, path, {}, {}), 200) << path;
      for (uint32_t id : s.texts) EXPECT_TRUE(HasText(id)) << int(lang) << " " << path << " " << id;
    }
  }
  SetLanguage(kLangFrench);
  // The module's version chooses the integration times offered.
  ASSERT_EQ(Dispatch(admin, kHttpGet, site->Channel(1)->WebPath() + "-38", {}, {}), 200);
  EXPECT_TRUE(Has("250&nbsp;ms") || Has("250 ms"));
  EXPECT_FALSE(Has("5000"));
  // The AI of an "IAV" module gives its measure itself: no conversion.
  TNodRessKelBusSite* iav = KelBusSiteFactory(*bus, KelBusIdentityOf(10, 93));
  root->AssignMissingIDs();
  ASSERT_EQ(Dispatch(admin, kHttpGet, iav->Channel(4)->WebPath() + "-38", {}, {}), 200);
  EXPECT_TRUE(HasText(kTextKelBusOffset));
  EXPECT_FALSE(HasText(kTextKelBusConversionType));

  auto* di = NodCast<TNodRessKelBus_DI>(site->Channel(1));
  const std::string path = di->WebPath() + "-38";
  const std::string field = di->PropertyNode(kKelBusDIPropNot)->FullPath() + "=1";
  Dispatch(admin, kHttpPost, path, {}, field);
  EXPECT_FALSE(di->PropertyNode(kKelBusDIPropNot)->AsBoolean()) << "no token";
  Dispatch(viewer, kHttpPost, path, {}, WithToken(viewer, field));
  EXPECT_FALSE(di->PropertyNode(kKelBusDIPropNot)->AsBoolean()) << "level 2";
  Dispatch(admin, kHttpPost, path, {}, WithToken(admin, field));
  EXPECT_TRUE(di->PropertyNode(kKelBusDIPropNot)->AsBoolean());
}

// The site's "Configuration" tab: a check box per configurable channel;
// a tokened installer's post turns the channel, any other post nothing.
TEST_F(KelBusPointPagesTest, TheConfigurationTabTurnsAChannelOnAnInstallersPost) {
  RegisterResourcesOutputsClasses();
  TNodRessKelBusSite* site = KelBusSiteFactory(*bus, KelBusIdentityOf(14, 94));  // ACR
  TNodRessKelBusSite* plain = KelBusSiteFactory(*bus, KelBusIdentityOf(1, 95));
  root->AssignMissingIDs();
  ASSERT_EQ(Dispatch(admin, kHttpGet, plain->WebPath() + "-10", {}, {}), 200);
  EXPECT_FALSE(HasText(kTextKelBusConfigurePID)) << "no configurable channel";
  const std::string path = site->WebPath() + "-38";
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Dispatch(admin, kHttpGet, path, {}, {}), 200);
    EXPECT_TRUE(HasText(kTextKelBusConfigurePID)) << int(lang);
    EXPECT_TRUE(HasText(kTextKelBusConfigureTwoDO)) << int(lang);
    EXPECT_TRUE(Has(FieldKey(2, 3)));
    EXPECT_TRUE(Has(FieldKey(2, 7)));
  }
  SetLanguage(kLangFrench);
  const std::string field = FieldKey(2, 7) + "=1";
  Dispatch(admin, kHttpPost, path, {}, field);
  Dispatch(viewer, kHttpPost, path, {}, WithToken(viewer, field));
  EXPECT_EQ(site->Option(), 0u) << "untokened or below the level";
  Dispatch(admin, kHttpPost, path, {}, WithToken(admin, field));
  EXPECT_EQ(site->Option(), 0x40u);
  Seconds(1);
  EXPECT_EQ(site->Channel(7)->ClassID(), kClassIdRessKelBusAV);
  // Posted clear, the channel is an analog output again.
  Dispatch(admin, kHttpPost, path, {},
           WithToken(admin, FieldKey(2, 3) + "=1&" + FieldKey(2, 7) + "=0"));
  EXPECT_EQ(site->Option(), 0x04u);
  Seconds(1);
  EXPECT_EQ(site->Channel(7)->ClassID(), kClassIdKelBusAO);
  EXPECT_EQ(site->Channel(3)->ClassID(), kClassIdRessKelBusSV2DO);
}

// The statistics pop-up: the exchanges and the errors counted on them,
// "---" for a counter at 0, in both languages.
TEST_F(KelBusPointPagesTest, TheStatisticsPopUpShowsTheCountersOfTheModule) {
  TNodRessKelBusSite* site = KelBusSiteFactory(*bus, KelBusIdentityOf(1, 96));
  root->AssignMissingIDs();
  site->ClearStatistics();
  for (int i = 0; i < 12; ++i) KelBusCount(site->Stats().RX);
  site->MarkExchange(6);  // busy
  site->Stats().DelayMax = 37;
  EXPECT_EQ(KelBusCounterText(0), "---");
  EXPECT_EQ(KelBusCounterText(4000000000u), "4000000000");
  EXPECT_EQ(KelBusDelayText(37), "  37");
  const std::string path = site->WebPath() + "-1041";
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Dispatch(admin, kHttpGet, path, {}, {}), 200);
    for (uint32_t id :
         {kTextKelBusStatistics, kTextKelBusLastExchange, kTextKelBusReceived,
          kTextKelBusTransmitted, kTextKelBusCPUErrors, kTextKelBusWeave, kTextKelBusParity,
          kTextKelBusOverflow, kTextKelBusCRC, kTextKelBusLength, kTextKelBusDelayMax,
          kTextKelBusModuleErrors, kTextKelBusEeprom, kTextKelBusFrameLength,
          kTextKelBusControlCode, kTextKelBusBusy, kTextKelBusUnknownVID, kTextKelBusOthers}) {
      EXPECT_TRUE(HasText(id)) << int(lang) << " " << id;
    }
    EXPECT_TRUE(Has("12")) << "received frames";
    EXPECT_TRUE(Has("37"));
    EXPECT_TRUE(Has("---"));
  }
  SetLanguage(kLangFrench);
}

// The network's modules grid opens each module's statistics in a window of
// its own.
TEST_F(KelBusPointPagesTest, TheModulesGridOpensEachModulesStatistics) {
  RegisterNetPages();
  RegisterKelBusNetPages();
  auto* net =
      NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", false));
  ASSERT_NE(net, nullptr);
  TNodRessKelBusFolder* modules = net->EnsureFolder();
  ASSERT_NE(modules, nullptr);
  TNodRessKelBusSite* site = KelBusSiteFactory(*modules, KelBusIdentityOf(1, 97));
  ASSERT_NE(site, nullptr);
  root->AssignMissingIDs();
  ASSERT_EQ(
      Dispatch(admin, kHttpGet, net->WebPath() + "-" + std::to_string(kKelBusTabModules), {}, {}),
      200);
  EXPECT_TRUE(Has("Info_" + std::string(site->GetName().View()))) << answer;
  EXPECT_TRUE(Has(site->WebPath() + "-1041"));
}

}  // namespace
