// The heating points on a module's channels: valve regulations, two-output
// points, analog values and pilot wires, their bytes in the site's frames
// and the Option bits that turn one kind into the other.
#include "fieldbus/kelbus/kelbus_output_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_points_fixture.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "links/core/links_registry.h"
#include "resources/outputs/analog_output.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"

namespace {

using kelbus_test::Bytes;
using kelbus_test::kStructureCheckBytes;
using kelbus_test::kStructureHeaderBytes;

class KelBusOutputPointsTest : public kelbus_test::KelBusPointsFixture {
 protected:
  void RegisterMore() override { RegisterResourcesOutputsClasses(); }
  // Modules of version 1.0 unless told (the valves' bytes need 2.0).
  TNodRessKelBusSite* Site(size_t index, uint32_t vid, uint8_t version = 0x10) {
    return KelBusPointsFixture::Site(index, vid, version);
  }
  static std::string ClassesOf(TNodRessKelBusSite* site) {
    std::string out;
    for (size_t n = 1; n <= site->ChannelCount(); ++n) {
      TNodRess* p = site->Channel(n);
      if (n > 1) out += " ";
      out += p == nullptr ? std::string("-")
                          : std::string(p->GetName().View()) + ":" + std::to_string(p->ClassID());
    }
    return out;
  }
  // The site's read request data.
  static std::string ReadRequest(TNodRessKelBusSite* site) {
    std::string request;
    site->FrameHeader(request, kKelBusRead);
    site->AppendReadRequest(request);
    return request.substr(kKelBusDataStart);
  }
  static void Answer(TNodRessKelBusSite* site, const std::string& data) {
    std::string frame;
    KelBusFrame(kKelBusAnswerBit | kKelBusRead, site->VID(), data, frame);
    size_t position = kKelBusDataStart;
    site->DecodeAnswer(frame, frame.size(), position);
  }
  // The next request of that command the site prepares; the module
  // accepts each request taken.
  static std::string NextOf(TNodRessKelBusSite* site, uint8_t command) {
    std::string request;
    for (int i = 0; i < 20; ++i) {
      site->SiteRun();
      site->TakeRequest(request);
      if (request.empty()) continue;
      site->MarkExchange(kKelBusStatusAccepted);
      if (static_cast<uint8_t>(request[0]) == command) return request;
    }
    return {};
  }

  // Every node below the node, with its class id and value, a line each.
  static void Dump(TNod* node, std::vector<std::string>& out) {
    for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
      out.push_back(c->FullPath() + " " + std::to_string(c->ClassID()) + " " + c->AsText());
      Dump(c, out);
    }
  }
};

// Valve modules get regulation channels in place of digital outputs,
// pilot-wire modules pilot wires in place of analog outputs; the Option
// bit of a configurable channel turns a regulation into a two-output point
// and an analog output into an analog value, at the next cycle.
TEST_F(KelBusOutputPointsTest, EachModuleGetsItsChannelsAndOptionTurnsTheConfigurableOnes) {
  struct Case {
    size_t index;
    const char* layout;
    uint32_t configurable;
  };
  const Case cases[] = {
      {14, "DI1:565 DI2:565 SV1:570 AI1:567 AI2:567 AI3:567 AO1:568", 0x44},
      {15, "SV1:570 SV2:570 SV3:570 SV4:570", 0x0F},
      {18, "DI1:565 DI2:565 DI3:565 DI4:565 SV1:570 SV2:570", 0x30},
      {38, "FP1:575 FP2:575 FP3:575 FP4:575", 0},
      {39, "DI1:565 DI2:565 DI3:565 DI4:565 DI5:565 DI6:565 DI7:565 AI1:567 FP1:575", 0},
      {16, "DI1:565 DI2:565 DI3:565 DO1:566 DO2:566 DO3:566 DO4:566 AI1:567 AO1:568", 0x100},
  };
  uint32_t vid = 100;
  for (const Case& c : cases) {
    TNodRessKelBusSite* site = Site(c.index, ++vid);
    ASSERT_NE(site, nullptr) << c.index;
    EXPECT_EQ(ClassesOf(site), c.layout) << c.index;
    EXPECT_EQ(site->ConfigurableChannels(), c.configurable) << c.index;
    if (c.index == 38 || c.index == 39) {
      EXPECT_EQ(site->Identity().Bytes[TKelBusIdentity::kAO], 0) << c.index;
    }
  }
  TNodRessKelBusSite* acr = bus->SiteOfVID(101);
  TNod* di1 = acr->Channel(1);
  acr->SetChannelOption(3, true);
  acr->SetChannelOption(7, true);
  EXPECT_EQ(acr->Option(), 0x44u);
  Seconds(1);
  EXPECT_EQ(ClassesOf(acr), "DI1:565 DI2:565 SV1:561 AI1:567 AI2:567 AI3:567 AO1:574");
  EXPECT_EQ(acr->Channel(1), di1) << "the other channels keep their points";
  EXPECT_FALSE(acr->Channel(3)->AsBoolean()) << "a new point is made disabled";
  acr->SetChannelOption(3, false);
  Seconds(1);
  EXPECT_EQ(ClassesOf(acr), "DI1:565 DI2:565 SV1:570 AI1:567 AI2:567 AI3:567 AO1:574");
  // The display module's output too becomes an analog value.
  TNodRessKelBusSite* display = bus->SiteOfVID(106);
  display->SetChannelOption(9, true);
  Seconds(1);
  EXPECT_NE(NodCast<TNodRessKelBus_AV>(display->Channel(9)), nullptr);
}

// A pilot wire asks with its safety order and writes its order (command 8)
// until the module echoes it; an analog value the same with its byte.
TEST_F(KelBusOutputPointsTest, PilotWiresAndAnalogValuesWriteUntilTheModuleEchoes) {
  TNodRessKelBusSite* site = Site(39, 7);
  auto* fp = NodCast<TNodRessKelBus_FP>(site->Channel(9));
  ASSERT_NE(fp, nullptr);
  Set(fp, kFpPropDefValue, 4);
  EXPECT_EQ(ReadRequest(site), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 4}));
  Seconds(1);  // connected
  std::string answer(7 * 2 + 2, '\0');
  answer += Bytes({0, fp->Mode()});
  Answer(site, answer);
  EXPECT_EQ(NextOf(site, kKelBusWriteAO), "") << "echo matches: nothing to write";
  Answer(site, answer.substr(0, answer.size() - 1) + Bytes({fp->Mode() == 1 ? 2 : 1}));
  const std::string write = NextOf(site, kKelBusWriteAO);
  ASSERT_FALSE(write.empty());
  EXPECT_EQ(write.substr(kKelBusDataStart), Bytes({0, fp->Mode()}));

  TNodRessKelBusSite* acr = Site(14, 8);
  acr->SetChannelOption(7, true);
  Seconds(1);
  auto* av = NodCast<TNodRessKelBus_AV>(acr->Channel(7));
  ASSERT_NE(av, nullptr);
  Set(av, kAvPropDefAO, 50);
  // DI, DI, AI x3 and the analog value's safety byte; the valve is asked
  // only from version 2.1 on.
  EXPECT_EQ(ReadRequest(acr), Bytes({0, 0, 0, 0, 0, 127}));
  // Its answer: DI 2 x 2, AI 3 x 2, the value 2 and the valve's movement.
  Answer(acr, std::string(10, '\0') + Bytes({0, 9, 0, 0}));
  const std::string av_write = NextOf(acr, kKelBusWriteAO);
  ASSERT_FALSE(av_write.empty());
  EXPECT_EQ(av_write.substr(kKelBusDataStart), Bytes({0, av->OutputByte()}));
}

// A valve regulation: asked with two zero bytes (from the module version
// that takes them), four answer bytes in its place and its movement after
// the last channel; a command goes out in the regulation write with the
// mask of the valves that have one.
TEST_F(KelBusOutputPointsTest, ValveCommandsGoInTheRegulationWriteAndTheirMovementsComeBack) {
  TNodRessKelBusSite* site = Site(15, 9, 0x20);
  EXPECT_EQ(ReadRequest(site), std::string(8, '\0'));
  auto* sv2 = NodCast<TNodRessKelBus_PID_SVA>(site->Channel(2));
  auto* sv4 = NodCast<TNodRessKelBus_PID_SVA>(site->Channel(4));
  ASSERT_NE(sv2, nullptr);
  ASSERT_NE(sv4, nullptr);
  std::string answer(16, '\0');
  answer += Bytes({0, 0, 0xFF, 0xD0, 0, 0, 0x01, 0x2C});
  Answer(site, answer);
  EXPECT_EQ(sv2->Movement(), -48);
  EXPECT_TRUE(sv2->CloseOut());
  EXPECT_FALSE(sv2->OpenOut());
  EXPECT_EQ(sv4->Movement(), 300);
  EXPECT_TRUE(sv4->OpenOut());
  // A short answer leaves the movements it lacks.
  Answer(site, std::string(16, '\0') + Bytes({0, 0, 0, 0}));
  EXPECT_EQ(sv4->Movement(), 300);

  Seconds(1);
  // A new valve closes fully first: the first write carries every stroke.
  const int closing = -10 * sv2->RangeDelay();
  std::string first = NextOf(site, kKelBusRegulation);
  ASSERT_FALSE(first.empty());
  std::string strokes = Bytes({3, 0x0F});
  for (int i = 0; i < 4; ++i) strokes += Bytes({(closing >> 8) & 0xFF, closing & 0xFF});
  EXPECT_EQ(first.substr(kKelBusDataStart), strokes);
  sv2->SetCommand(-35);
  const std::string write = NextOf(site, kKelBusRegulation);
  ASSERT_FALSE(write.empty());
  EXPECT_EQ(write.substr(kKelBusDataStart), Bytes({3, 0x02, 0, 0, 0xFF, 0xDD, 0, 0, 0, 0}));
  EXPECT_EQ(sv2->Movement(), -35) << "the command sent is applied as the movement";
  EXPECT_FALSE(sv2->CommandPending());

  // Before version 2.0 the read request and answer carry no valve bytes;
  // the movements still follow the channels.
  TNodRessKelBusSite* old = Site(18, 10, 0x13);
  EXPECT_EQ(ReadRequest(old), std::string(4, '\0'));
  Answer(old, std::string(8, '\0') + Bytes({0, 5, 0xFF, 0xFB}));
  EXPECT_EQ(NodCast<TNodRessKelBus_PID_SVA>(old->Channel(5))->Movement(), 5);
  EXPECT_EQ(NodCast<TNodRessKelBus_PID_SVA>(old->Channel(6))->Movement(), -5);
}

// A two-output point in place of a valve: its outputs and safety flags in
// the read request; an answer that differs makes the site write them in
// the digital form (command 6: two bytes for each valve channel, a
// regulation's zero), since the module has no digital output.
TEST_F(KelBusOutputPointsTest, TwoOutputPointsWriteTheirOutputsInTheDigitalWrite) {
  TNodRessKelBusSite* site = Site(18, 11, 0x20);
  site->SetChannelOption(6, true);
  Seconds(1);
  auto* two = NodCast<TNodRessKelBus_SV2DO>(site->Channel(6));
  ASSERT_NE(two, nullptr);
  two->SetBoolean(true);
  Set(two, kDoPropDO1Manual, 1);
  Set(two, kDoPropDO2Def, 1);
  Seconds(1);
  EXPECT_TRUE(two->Output(0));
  EXPECT_FALSE(two->Output(1));
  EXPECT_EQ(ReadRequest(site), Bytes({0, 0, 0, 0, 0, 0, 0x01, 0x80}));
  // DI x4, the valve's four bytes, the outputs both off, the movement.
  Answer(site, std::string(12, '\0') + Bytes({0, 0, 0, 0}) + Bytes({0, 0}));
  const std::string write = NextOf(site, kKelBusWriteDO);
  ASSERT_FALSE(write.empty());
  EXPECT_EQ(write.substr(kKelBusDataStart), Bytes({0, 0, 1, 0}));
  // Echoed: nothing more to write.
  Answer(site, std::string(12, '\0') + Bytes({1, 0, 0, 0}) + Bytes({0, 0}));
  EXPECT_EQ(NextOf(site, kKelBusWriteDO), "");
  // In the regulation write the two-output point holds its place with
  // zeros and is never marked.
  NodCast<TNodRessKelBus_PID_SVA>(site->Channel(5))->SetCommand(12);
  const std::string reg = NextOf(site, kKelBusRegulation);
  EXPECT_EQ(reg.substr(kKelBusDataStart), Bytes({6, 0x01, 0, 12, 0, 0}));
}

TEST_F(KelBusOutputPointsTest, TheNewPointsSaveAndLoadAsThemselves) {
  TNodRessKelBusSite* acr = Site(14, 21, 0x21);
  acr->SetChannelOption(7, true);
  Site(38, 22);
  TNodRessKelBusSite* display = Site(kKelBusDisplayModuleIndex, 23);
  display->SetChannelOption(9, true);
  Seconds(1);
  Set(acr->Channel(7), kAvPropDefAO, 30);
  Set(bus->SiteOfVID(22)->Channel(2), kFpPropDefValue, 1);
  Set(acr->Channel(3), kPidPropRangeDelay, 240);
  // The valve at rest, as the module reports it (its pins are stored).
  Answer(acr, std::string(18, '\0'));
  TMemoryStore store;
  std::vector<std::string> before;
  Dump(bus, before);
  ASSERT_NO_FATAL_FAILURE(SaveAndReload(store));
  const std::string first = store.file;
  auto* loaded = NodCast<TNodRessKelBusFolder>(folder->ChildByName("KelBUS"));
  ASSERT_NE(loaded, nullptr);
  TNodRessKelBusSite* la = loaded->SiteOfVID(21);
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(ClassesOf(la), "DI1:565 DI2:565 SV1:570 AI1:567 AI2:567 AI3:567 AO1:574");
  EXPECT_EQ(Text(la->Channel(7), kAvPropDefAO), "30");
  EXPECT_EQ(Text(la->Channel(3), kPidPropRangeDelay), "240");
  EXPECT_EQ(Text(loaded->SiteOfVID(22)->Channel(2), kFpPropDefValue), "1");
  EXPECT_NE(NodCast<TNodRessKelBus_AV>(loaded->SiteOfVID(23)->Channel(9)), nullptr);
  std::vector<std::string> after;
  Dump(loaded, after);
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    EXPECT_EQ(before[i], after[i]);
  }
  EXPECT_EQ(before.size(), after.size());
  ASSERT_TRUE(root->SaveStructure());
  EXPECT_EQ(store.file.size(), first.size());
  const size_t end = first.size() - kStructureCheckBytes;
  size_t at = kStructureHeaderBytes;
  while (at < end && first[at] == store.file[at]) ++at;
  EXPECT_EQ(at, end) << "the second save differs from the first at byte " << at;
}

// Every point keeps its module's variant: a plain module's points, the
// heating points among them, 5; a point turned into another kind by its
// Option bit too.
TEST_F(KelBusOutputPointsTest, EveryPointKeepsItsModulesVariant) {
  const size_t indexes[] = {14, 15, 38, 39, 16, 1};
  uint32_t vid = 300;
  for (size_t index : indexes) {
    TNodRessKelBusSite* site = Site(index, ++vid);
    ASSERT_NE(site, nullptr) << index;
    ASSERT_GT(site->ChannelCount(), 0u) << index;
    for (size_t n = 1; n <= site->ChannelCount(); ++n) {
      EXPECT_EQ(site->ChannelVariant(n), kKelBusPlainVariant) << index << " channel " << n;
      if (auto* c = dynamic_cast<TKelBusChannel*>(site->Channel(n))) {
        EXPECT_EQ(c->ModuleVariant(), kKelBusPlainVariant) << index << " channel " << n;
      }
    }
    EXPECT_EQ(site->ChannelVariant(site->ChannelCount() + 1), 0) << "no point, no variant";
  }
  TNodRessKelBusSite* acr = bus->SiteOfVID(301);
  acr->SetChannelOption(3, true);
  Seconds(1);
  ASSERT_NE(NodCast<TNodRessKelBus_SV2DO>(acr->Channel(3)), nullptr);
  EXPECT_EQ(acr->ChannelVariant(3), kKelBusPlainVariant);
}

// A brixBox carrier's points come from the modules in its slots, each
// named by its slot and carrying the slot's module code; a slot with a
// DORLE, nothing or an unknown code makes none. The layout follows a new
// slot list, and comes back from the structure file.
TEST_F(KelBusOutputPointsTest, ACarriersSlotsMakeTheirModulesPoints) {
  TKelBusIdentity id = KelBusIdentityOf(kKelBusCarrierIndex, 400);
  const uint8_t slots[] = {1, 0, 2, 3, 4, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  for (size_t i = 0; i < TKelBusIdentity::kSlotCount; ++i) {
    id.Bytes[TKelBusIdentity::kSlots + i] = slots[i];
  }
  TNodRessKelBusSite* site = KelBusSiteFactory(*bus, id);
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->TypeIndex(), kKelBusCarrierIndex);
  struct Row {
    size_t channel;
    const char* name;
    uint32_t class_id;
    uint8_t variant;
  };
  const Row rows[] = {
      {1, "TAVEL01_DI1", 565, 1},  {4, "TAVEL01_DI4", 565, 1},  {5, "TAVEL03_DO1", 566, 2},
      {8, "TAVEL03_DO4", 566, 2},  {9, "TAVEL04_AI1", 567, 3},  {12, "TAVEL04_AI4", 567, 3},
      {13, "TAVEL05_AO1", 568, 4}, {16, "TAVEL05_AO4", 568, 4}, {17, "TAVEL16_DO1", 566, 2},
      {20, "TAVEL16_DO4", 566, 2},
  };
  ASSERT_EQ(site->ChannelCount(), 20u);
  for (const Row& r : rows) {
    TNodRess* p = site->Channel(r.channel);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->GetName().View(), r.name);
    EXPECT_EQ(p->ClassID(), r.class_id) << r.name;
    EXPECT_EQ(site->ChannelVariant(r.channel), r.variant) << r.name;
    EXPECT_EQ(dynamic_cast<TKelBusChannel*>(p)->ModuleVariant(), r.variant) << r.name;
  }
  EXPECT_EQ(site->ConfigurableChannels(), 0xF000u) << "the carrier's outputs are configurable";
  // One request byte a channel: 4 DI, 4 DO, 4 AI (voltage), 4 AO (safety 0).
  EXPECT_EQ(ReadRequest(site).size(), 20u);
  // Slot 16 emptied, slot 2 given inputs: the points follow.
  id.Bytes[TKelBusIdentity::kSlots + 15] = 0;
  id.Bytes[TKelBusIdentity::kSlots + 1] = 1;
  site->ApplyIdentity(id);
  ASSERT_EQ(site->ChannelCount(), 20u);
  EXPECT_EQ(site->Channel(5)->GetName().View(), "TAVEL02_DI1");
  EXPECT_EQ(site->ChannelVariant(5), 1);
  EXPECT_EQ(site->Channel(9)->GetName().View(), "TAVEL03_DO1");
  EXPECT_EQ(site->ChannelVariant(9), 2);
  EXPECT_EQ(site->ChildByName("TAVEL16_DO1"), nullptr);

  TMemoryStore store;
  ASSERT_NO_FATAL_FAILURE(SaveAndReload(store));
  auto* loaded = NodCast<TNodRessKelBusFolder>(folder->ChildByName("KelBUS"));
  ASSERT_NE(loaded, nullptr);
  TNodRessKelBusSite* back = loaded->SiteOfVID(400);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Identity(), id);
  ASSERT_EQ(back->ChannelCount(), 20u);
  EXPECT_EQ(ClassesOf(back),
            "TAVEL01_DI1:565 TAVEL01_DI2:565 TAVEL01_DI3:565 TAVEL01_DI4:565 "
            "TAVEL02_DI1:565 TAVEL02_DI2:565 TAVEL02_DI3:565 TAVEL02_DI4:565 "
            "TAVEL03_DO1:566 TAVEL03_DO2:566 TAVEL03_DO3:566 TAVEL03_DO4:566 "
            "TAVEL04_AI1:567 TAVEL04_AI2:567 TAVEL04_AI3:567 TAVEL04_AI4:567 "
            "TAVEL05_AO1:568 TAVEL05_AO2:568 TAVEL05_AO3:568 TAVEL05_AO4:568");
  EXPECT_EQ(back->ChannelVariant(13), 3);
  EXPECT_EQ(back->ChannelVariant(17), 4);
}

}  // namespace
