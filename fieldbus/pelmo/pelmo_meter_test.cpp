// The meter's site on the manual clock, its frames handed in and taken out
// directly: groups and their nodes, polls and replies, date stamps, the
// write frames and their order, the PIN, and the firmware transfer.
#include "fieldbus/pelmo/pelmo_meter.h"

#include <gtest/gtest.h>

#include <map>

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net_pages.h"
#include "fieldbus/pelmo/fieldbus_pelmo_subsystem.h"
#include "fieldbus/pelmo/pelmo_test_bytes.h"
#include "kernel/lib/buffer.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/system/files_hard_for_tests.h"

namespace {

class PelmoMeterTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    hard = THard::Create<TFilesHard>();
    RessFixture::SetUp();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusEnergyClasses();
    RegisterFieldbusPelmoClasses();
    meter = NodCast<TNodRessKelBusPelmo>(
        folder->CreateRessource(TNodRessKelBusPelmo::StaticClass(), nullptr));
    ASSERT_NE(meter, nullptr);
  }
  void TearDown() override {
    RessFixture::TearDown();
    hard.reset();
  }

  // The poll request byte the meter would send now.
  uint8_t Poll() {
    std::string request;
    meter->FrameHeader(request, kPelmoPoll);
    meter->AppendReadRequest(request);
    return request.size() > kKelBusDataStart ? uint8_t(request.back()) : 0xFF;
  }
  void Answer(uint8_t command, const std::string& payload) {
    std::string frame;
    frame.push_back(static_cast<char>(0x40 | command));
    frame.push_back(static_cast<char>(4 + payload.size()));
    frame.append(4, '\0');
    frame += payload;
    size_t position = kKelBusDataStart;
    meter->DecodeAnswer(frame, frame.size(), position);
  }
  // The payload of the special request the meter builds now.
  std::string Special() {
    std::string request;
    meter->BuildSpecialRequest(request);
    return request.size() >= kKelBusDataStart ? request.substr(kKelBusDataStart) : std::string();
  }
  uint8_t SpecialCommand() {
    std::string request;
    meter->BuildSpecialRequest(request);
    return request.empty() ? 0 : uint8_t(request[0]);
  }
  TNodRessNEM* Node(const char* name) { return NodCast<TNodRessNEM>(meter->ChildByName(name)); }
  // A reply of the group with the dates the station has (no date work).
  std::string Head(uint8_t echo) {
    return pelmo_test::PollHead(echo, 0, meter->DateConfig(), meter->DateLabels(), 0);
  }
  std::string ThreePhaseBlock() {
    return pelmo_test::Block(0, {230, 231, 232}, 50,
                             {pelmo_test::Channel(1, 1, 1, 1, 1, 549755813887, 0, 0),
                              pelmo_test::Channel(2, 1, 1, 1, 1, -1, 0, 0),
                              pelmo_test::Channel(3, 1, 1, 1, 1, 42, 0, 0)});
  }

  // Answers the next group poll with the module's dates (and no block).
  void AnswerDates(int32_t config, int32_t labels) {
    for (int i = 0; i < 8; ++i) {
      const uint8_t byte = Poll();
      if (((byte >> 2) & 3) != 3) {
        Answer(kPelmoPoll, pelmo_test::PollHead(byte, 0, config, labels, 0));
        return;
      }
      Seconds(10);
    }
    ADD_FAILURE() << "no group polled";
  }

  THardPtr<TFilesHard> hard;
  TNodRessKelBusPelmo* meter = nullptr;
};

TEST_F(PelmoMeterTest, GroupsMakeTheirNodesTitledAndInPlaceOrder) {
  Set(meter, kPelmoPropSectorType + 1, 2);
  Set(meter, kPelmoPropPhaseCount + 1, 2);
  Set(meter, kPelmoPropSectorType, 1);
  ASSERT_NE(Node("NEMTri1"), nullptr);
  EXPECT_EQ(Node("NEMTri1")->Title(), "TRI1");
  EXPECT_EQ(Node("NEM5")->Title(), "I5");
  EXPECT_EQ(Node("NEM5")->Position(), 2);
  EXPECT_EQ(Node("NEM6"), nullptr);
  EXPECT_EQ(meter->Place(0), Node("NEMTri1"));
  EXPECT_EQ(meter->Place(6), Node("NEM5"));
  // The nodes stand in place order.
  std::vector<TNod*> order;
  for (TNod* c = meter->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (NodCast<TNodRessNEM>(c) != nullptr) order.push_back(c);
  }
  EXPECT_EQ(order, (std::vector<TNod*>{Node("NEMTri1"), Node("NEM4"), Node("NEM5")}));
  EXPECT_EQ(Text(meter, kPelmoPropPhaseCount), "3");
  // Back to "not used": the nodes go, the loops fall back to 90 A.
  Set(meter, kPelmoPropSensorType + 3, 1);
  Set(meter, kPelmoPropSectorType + 1, 0);
  EXPECT_EQ(Node("NEM4"), nullptr);
  EXPECT_EQ(Text(meter, kPelmoPropSensorType + 3), "0");
  EXPECT_EQ(Text(meter, kPelmoPropPhaseCount + 1), "1");
}

TEST_F(PelmoMeterTest, LoopTypeRulesAndSharedReferences) {
  Set(meter, kPelmoPropSectorType, 1);
  Set(meter, kPelmoPropSensorType, 2);
  EXPECT_EQ(Text(meter, kPelmoPropSensorType + 1), "2");
  EXPECT_EQ(Text(meter, kPelmoPropSensorType + 2), "2");
  Set(meter, kPelmoPropSensorType + 1, 0);
  EXPECT_EQ(Text(meter, kPelmoPropSensorType + 1), "2") << "90 A refused behind 2000 A";
  Set(meter, kPelmoPropSensorType + 1, 1);
  EXPECT_EQ(Text(meter, kPelmoPropSensorType + 1), "1");
  // A group not used takes no loop type.
  Set(meter, kPelmoPropSensorType + 6, 2);
  EXPECT_EQ(Text(meter, kPelmoPropSensorType + 6), "0");
  // Two three-phase groups share their reference voltages.
  Set(meter, kPelmoPropSectorType + 1, 1);
  Set(meter, kPelmoPropMapU + 3, 2);
  EXPECT_EQ(Text(meter, kPelmoPropMapU), "2");
  // Ranges and icons of the nodes follow the loop of their input.
  EXPECT_EQ(meter->LoopTypeOf(*Node("NEMTri1")), 2);
  EXPECT_EQ(meter->EnergyRangeColumn(*Node("NEMTri2")), 5);
}

TEST_F(PelmoMeterTest, ARenamedNodeHasNoLoopType) {
  Set(meter, kPelmoPropSectorType, 2);
  Set(meter, kPelmoPropPhaseCount, 3);
  Set(meter, kPelmoPropSensorType, 1);
  TNodRessNEM* node = Node("NEM2");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(meter->LoopTypeOf(*node), 1);
  node->Rename("Kitchen2");
  meter->Action(kActStart);  // the places are bound by name again
  EXPECT_EQ(meter->LoopTypeOf(*node), -1);
  EXPECT_EQ(meter->EnergyRangeColumn(*node), -1);
}

TEST_F(PelmoMeterTest, PollsGroupByGroupAndFeedsTheNodes) {
  Set(meter, kPelmoPropSectorType, 1);
  Set(meter, kPelmoPropSectorType + 1, 2);
  Set(meter, kPelmoPropPhaseCount + 1, 2);
  EXPECT_EQ(Poll(), 0x00);
  Answer(kPelmoPoll, Head(0x40) + ThreePhaseBlock());
  TNodRessNEMTri* tri = NodCast<TNodRessNEMTri>(Node("NEMTri1"));
  TVODRecord rec;
  tri->GetProperty(41, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 549755813887.0);
  tri->GetProperty(50, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), -1);
  tri->GetProperty(69, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 549755813887.0 - 1 + 42);
  EXPECT_EQ(Text(meter, kPelmoProp3U), "True");

  EXPECT_EQ(Poll(), 0x06);
  const std::string block =
      pelmo_test::Block(2, {229, 228}, 50, {pelmo_test::Channel(4, 1, 1, 1, 1, 4000, 0, 0),
                                            pelmo_test::Channel(5, 1, 1, 1, 1, 5000, 0, 0)});
  // An echo that differs in bit 4 is dropped, even for the right group.
  Answer(kPelmoPoll, Head(0x16) + block);
  Node("NEM5")->GetProperty(41, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 0);
  Answer(kPelmoPoll, Head(0x06) + block);
  Node("NEM4")->GetProperty(41, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 4000);
  Node("NEM5")->GetProperty(41, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 5000);

  EXPECT_EQ(Poll(), 0x18) << "group 2 not used: no data";
  EXPECT_EQ(Poll(), 0x0C) << "the round is finished";
  EXPECT_EQ(Poll(), 0x0C);
  Seconds(10);  // cadence 3: a new round every 10 s
  EXPECT_EQ(Poll(), 0x00);
}

TEST_F(PelmoMeterTest, DatesDecideWhichWayConfigurationAndLabelsGo) {
  Set(meter, kPelmoPropSectorType, 1);
  const int32_t stamp = meter->DateConfig();
  EXPECT_GT(stamp, 0);
  Poll();
  // The module is older: the station writes both.
  Answer(kPelmoPoll, pelmo_test::PollHead(0x00, 0, stamp - 5, 0, 0) + ThreePhaseBlock());
  EXPECT_EQ(meter->WritePending() & kPelmoWriteConfig, kPelmoWriteConfig);
  meter->SetChildText(kRessPropTitle, "Meter of the main board");
  EXPECT_EQ(meter->Title(), "Meter of the ma");
  const std::string config = Special();
  ASSERT_GE(config.size(), 20u);
  EXPECT_EQ(uint8_t(config[0]), kPelmoConfigFrame);
  EXPECT_EQ(config.substr(config.size() - 16), std::string("\x0F") + "Meter of the ma");
  EXPECT_EQ(meter->WritePending() & kPelmoWriteConfig, 0);

  // The module is newer: the station reads, then takes the module's copy.
  Poll();
  Poll();
  Poll();
  Seconds(10);
  Poll();
  const int32_t later = meter->DateConfig() + 100;
  Answer(kPelmoPoll, pelmo_test::PollHead(0x00, 0, later, meter->DateLabels(), 0));
  EXPECT_EQ(meter->ReadPending() & kPelmoReadConfig, kPelmoReadConfig);
  EXPECT_EQ(SpecialCommand(), kPelmoRead);
  TPelmoConfig module;
  module.Groups[0].Network = 2;
  module.Groups[0].Phases = 2;
  std::string reply = PelmoConfigPayload(module, later, 0, false, "FROM MODULE");
  reply.erase(5, 2);
  Answer(kPelmoRead, reply);
  EXPECT_EQ(meter->DateConfig(), later);
  EXPECT_EQ(meter->Title(), "FROM MODULE");
  EXPECT_EQ(Node("NEMTri1"), nullptr);
  ASSERT_NE(Node("NEM2"), nullptr);
  EXPECT_EQ(Node("NEM2")->Title(), "") << "rebuilt without renaming";
  EXPECT_EQ(meter->WritePending() & kPelmoWriteConfig, 0) << "no echo of what was read";
  // The same reply again (not later) changes nothing.
  Set(meter, kPelmoPropPhaseCount, 3);
  Answer(kPelmoRead, reply);
  EXPECT_NE(Node("NEM3"), nullptr);
}

TEST_F(PelmoMeterTest, ANewSiteTakesTheConfigurationOfTheModuleItFinds) {
  // The factory titles a new site by its kind: no configuration of ours.
  meter->SetChildText(kRessPropTitle, "Extension PELMO");
  EXPECT_EQ(meter->DateConfig(), 0);
  Poll();
  Answer(kPelmoPoll, pelmo_test::PollHead(0x10, 0, 5000, 0, 0));
  EXPECT_EQ(meter->WritePending(), 0);
  EXPECT_EQ(meter->ReadPending(), kPelmoReadConfig);
}

TEST_F(PelmoMeterTest, AStationChangeAfterTheClockWasSetBackIsStillSent) {
  Set(meter, kPelmoPropSectorType, 1);
  const int32_t synced = meter->DateConfig();
  // Summer time, winter time or a manual set: the clock goes back an hour.
  clock.SetUTC(synced - 3600);
  Pass(10);
  Set(meter, kPelmoPropSectorType, 2);
  EXPECT_GT(meter->DateConfig(), synced);
  Poll();
  Answer(kPelmoPoll, pelmo_test::PollHead(0x10, 0, synced, meter->DateLabels(), 0));
  EXPECT_EQ(meter->WritePending() & kPelmoWriteConfig, kPelmoWriteConfig);
  EXPECT_EQ(meter->ReadPending(), 0);
  // Once the module has it, the dates stay equal: nothing more goes.
  Special();
  Poll();
  Answer(kPelmoPoll, pelmo_test::PollHead(0x04, 0, meter->DateConfig(), meter->DateLabels(), 0));
  EXPECT_EQ(meter->WritePending(), 0);
  EXPECT_EQ(meter->ReadPending(), 0);
}

// The daylight-saving changes and manual sets, either way: equal dates stay
// equal, and a change made after the clock moved goes out once.
TEST_F(PelmoMeterTest, ClockChangesMakeNoPingPong) {
  Set(meter, kPelmoPropSectorType, 1);
  uint8_t network = 1;
  for (const int32_t shift : {-3600, 3600, -86400, 86400}) {
    const int32_t synced = meter->DateConfig();
    clock.SetUTC(UTCNow() + shift);
    Pass(10);
    AnswerDates(synced, meter->DateLabels());
    EXPECT_EQ(meter->WritePending(), 0) << shift;
    EXPECT_EQ(meter->ReadPending(), 0) << shift;
    EXPECT_EQ(meter->DateConfig(), synced) << shift;
    network = network == 1 ? 2 : 1;
    Set(meter, kPelmoPropSectorType, network);
    EXPECT_GT(meter->DateConfig(), synced) << shift;
    AnswerDates(synced, meter->DateLabels());
    EXPECT_EQ(meter->WritePending() & kPelmoWriteConfig, kPelmoWriteConfig) << shift;
    EXPECT_EQ(meter->ReadPending(), 0) << shift;
    EXPECT_EQ(uint8_t(Special()[0]), kPelmoConfigFrame) << shift;
    AnswerDates(meter->DateConfig(), meter->DateLabels());
    EXPECT_EQ(meter->WritePending(), 0) << shift;
    EXPECT_EQ(meter->ReadPending(), 0) << shift;
  }
}

TEST_F(PelmoMeterTest, PresetsAndLabelsFrames) {
  Set(meter, kPelmoPropSectorType + 1, 2);
  Set(meter, kPelmoPropPhaseCount + 1, 3);
  TNodRessNEM* nem5 = Node("NEM5");
  nem5->EnterPreset(1, "1234567");
  nem5->ConfirmPreset(1);
  EXPECT_EQ(meter->WritePending() & kPelmoWritePresets, kPelmoWritePresets);
  std::string presets = Special();
  std::string expected("\x81\x14", 2);
  PelmoAppendEnergy40(expected, 1234567);
  EXPECT_EQ(presets, expected) << "group 1, slot 4";
  EXPECT_EQ(nem5->Preset(4).Pending, 0);
  EXPECT_EQ(Special(), "") << "nothing left";

  // Every label after the module's older date, each cut to 20.
  Node("NEM4")->SetChildText(kRessPropTitle, "A very long label of 25.");
  EXPECT_EQ(Poll(), 0x10);
  Answer(kPelmoPoll, pelmo_test::PollHead(0x10, 0, meter->DateConfig(), 1, 0));
  const std::string labels = Special();
  ASSERT_GE(labels.size(), 5u);
  EXPECT_EQ(uint8_t(labels[0]), kPelmoLabelsFrame);
  EXPECT_NE(labels.find(std::string("\x05\x14", 2) + "A very long label of"), std::string::npos);
  EXPECT_NE(labels.find(std::string("\x07\x02", 2) + "I6"), std::string::npos);
  EXPECT_EQ(meter->WritePending() & (kPelmoWriteLabels | kPelmoWriteAllLabels), 0);
  // A module label renames the node with up to 31 characters and is not
  // sent back.
  std::string reply("\x82", 1);
  pelmo_test::AppendU32(reply, uint32_t(meter->DateLabels() + 50));
  reply += std::string("\x06\x24", 2) + std::string(36, 'L');
  Answer(kPelmoRead, reply);
  EXPECT_EQ(nem5->Title(), std::string(31, 'L'));
  EXPECT_FALSE(nem5->LabelChanged());
  EXPECT_EQ(meter->WritePending(), 0);
}

TEST_F(PelmoMeterTest, BluetoothWaitingBehindPresetsIsNotLost) {
  Set(meter, kPelmoPropSectorType, 1);
  SetText(meter, kPelmoPropCode, "4321");
  EXPECT_EQ(Text(meter, kPelmoPropCode), "") << "the PIN is never read back";
  EXPECT_TRUE(meter->PinWaiting());
  EXPECT_TRUE(meter->RequestPinSend());
  meter->RequestBluetoothToggle();
  TNodRessNEM* tri = Node("NEMTri1");
  tri->EnterPreset(2, "5");
  tri->ConfirmPreset(2);
  // Presets first; the Bluetooth request keeps its turn.
  EXPECT_EQ(uint8_t(Special()[0]), kPelmoPresetsFrame);
  const std::string ble = Special();
  EXPECT_EQ(ble, std::string("\x83\x01", 2) + "004321");
  EXPECT_FALSE(meter->PinWaiting());
  EXPECT_EQ(meter->WritePending(), 0);
  EXPECT_EQ(Special(), "");
  // A toggle without a PIN sends six blanks.
  meter->RequestBluetoothToggle();
  EXPECT_EQ(Special(), std::string("\x83\x01", 2) + "      ");
  EXPECT_FALSE(meter->RequestPinSend()) << "no PIN entered";
}

TEST_F(PelmoMeterTest, TheToggleInputRequestsTheBluetoothFrame) {
  TNod* toggle = meter->PropertyNode(kPelmoPropToggleBLE);
  ASSERT_NE(toggle, nullptr);
  TVODRecord rec;
  MakeValueBoolean(rec, false);
  toggle->SetValue(rec);
  EXPECT_EQ(meter->WritePending(), 0);
  MakeValueBoolean(rec, true);
  toggle->SetValue(rec);
  EXPECT_EQ(meter->WritePending(), kPelmoWriteBluetooth);
  EXPECT_EQ(Special(), std::string("\x83\x01", 2) + "      ");
}

TEST_F(PelmoMeterTest, ThePinIsNeitherSavedNorShown) {
  SetText(meter, kPelmoPropCode, "1234567");
  EXPECT_TRUE(meter->PinWaiting());
  TVODRecord rec;
  ASSERT_TRUE(meter->GetProperty(kPelmoPropCode, rec));
  EXPECT_EQ(ValueAsText(rec), "");
  TNod* code = meter->PropertyNode(kPelmoPropCode);
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->GetValue(rec));
  EXPECT_EQ(ValueAsText(rec), "") << "what the structure file and the pages read";
  meter->Action(kActStart);
  EXPECT_FALSE(meter->PinWaiting());
  // The network's trace sees a Bluetooth frame with the digits blanked,
  // and any other frame as it is.
  std::string frame;
  meter->FrameHeader(frame, kPelmoWrite);
  frame += std::string("\x83\x01", 2) + "004321";
  meter->ConcealForTrace(frame);
  EXPECT_EQ(frame.substr(kKelBusDataStart), std::string("\x83\x01", 2) + "******");
  std::string presets;
  meter->FrameHeader(presets, kPelmoWrite);
  presets += std::string("\x81\x14", 2) + "123456";
  const std::string before = presets;
  meter->ConcealForTrace(presets);
  EXPECT_EQ(presets, before);
}

// What the installer set comes back from the structure file: the settings
// of the property table, the groups' settings and the update file.
TEST_F(PelmoMeterTest, SettingsComeBackFromTheStructureFile) {
  Set(meter, kPelmoPropCycleKind, 2);
  Set(meter, kPelmoPropVirtVolt, 1);
  Set(meter, kPelmoPropSectorType, 1);
  SetText(meter, kPelmoPropFileUpd, "PELMOV2.Z9APP");
  const std::string name(meter->GetName().View());
  TMemoryStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  auto* loaded = NodCast<TNodRessKelBusPelmo>(folder->ChildByName(name));
  ASSERT_NE(loaded, nullptr);
  TVODRecord rec;
  for (const auto& [index, text] : {std::pair{kPelmoPropCycleKind, "2"}, std::pair{kPelmoPropVirtVolt, "True"},
                                    std::pair{kPelmoPropSectorType, "1"},
                                    std::pair{kPelmoPropFileUpd, "PELMOV2.Z9APP"}}) {
    ASSERT_TRUE(loaded->GetProperty(index, rec)) << index;
    EXPECT_EQ(ValueAsText(rec), text) << index;
  }
  ASSERT_NE(loaded->PropertyNode(kPelmoPropFileUpd), nullptr);
  EXPECT_EQ(loaded->PropertyName(kPelmoPropFileUpd).View(), "FileUpd");
}

// ---- Firmware -------------------------------------------------------------------

// Replace from the modules grid: the module that takes over the meter's
// site gets the station's configuration and labels written to it, even
// when the stamps it kept from another site are later than the station's;
// a module's own reply after that changes nothing back.
TEST_F(PelmoMeterTest, AModuleTakingOverTheSiteGetsTheStationsConfiguration) {
  auto* bus = NodCast<TNodRessKelBusFolder>(
      folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
  ASSERT_NE(bus, nullptr);
  bus->SetBoolean(true);
  meter = NodCast<TNodRessKelBusPelmo>(
      folder->GetOrCreateChild(TNodRessKelBusPelmo::StaticClass(), bus, "EXT001"));
  ASSERT_NE(meter, nullptr);
  // Without their serial port, whose settings would take the first polls.
  const auto identity = [](uint32_t vid) {
    TKelBusIdentity id = KelBusIdentityOf(kPelmoCatalogueIndex, vid);
    id.Bytes[TKelBusIdentity::kPorts] = 0;
    return id;
  };
  meter->ApplyIdentity(identity(501));
  ASSERT_NE(KelBusSiteFactory(*bus, identity(502)), nullptr);
  Set(meter, kPelmoPropSectorType, 1);
  Poll();
  Answer(kPelmoPoll, Head(0x00));
  for (int i = 0; i < 10 && SpecialCommand() != 0; ++i) {
  }  // whatever was pending goes out
  const int32_t before = meter->DateConfig();
  Seconds(100);
  // The new module was set up elsewhere 50 s after our last change.
  ASSERT_EQ(KelBusReplaceModule(*bus, meter, KelBusVIDText(502)), 0u);
  EXPECT_EQ(meter->VID(), 502u);
  EXPECT_GE(meter->DateConfig(), before + 100);
  EXPECT_GE(meter->DateLabels(), before + 100);
  AnswerDates(before + 50, before + 50);
  EXPECT_EQ(meter->ReadPending(), 0) << "the module's copy is not read over the station's";
  EXPECT_EQ(meter->WritePending() & kPelmoWriteConfig, kPelmoWriteConfig);
  EXPECT_EQ(meter->WritePending() & kPelmoWriteLabels, kPelmoWriteLabels);
  EXPECT_EQ(uint8_t(Special()[0]), kPelmoConfigFrame);
}

class PelmoFirmwareTest : public PelmoMeterTest {
 protected:
  // Runs the exchanges until the meter sends a firmware frame or the
  // transfer ends; the frame's payload (empty when none).
  std::string NextBlock() {
    for (int i = 0; i < 40; ++i) {
      std::string request;
      meter->FrameHeader(request, kPelmoPoll);
      meter->AppendReadRequest(request);
      if (!request.empty() && uint8_t(request[0]) == kPelmoFirmware) {
        return request.substr(kKelBusDataStart);
      }
      if (meter->FirmwareState() == 0 && !meter->UpdateRequested()) return {};
    }
    return {};
  }
  void Start(const std::string& file) {
    hard->files["PELMOV2.Z9APP"] = file;
    SetText(meter, kPelmoPropFileUpd, "PELMOV2.Z9APP");
    for (int i = 0; i < 3; ++i) Poll();  // the round is finished
    meter->ToggleUpdate();
  }
  static uint32_t Offset(const std::string& block) {
    return uint32_t(uint8_t(block[0])) | uint32_t(uint8_t(block[1])) << 8 |
           uint32_t(uint8_t(block[2])) << 16 | uint32_t(uint8_t(block[3])) << 24;
  }
};

TEST_F(PelmoFirmwareTest, AFileGoesOutInBlocksOf130AndEndsOk) {
  const std::string file = pelmo_test::FirmwareFile(300, 0);
  Start(file);
  struct Expect {
    uint32_t offset;
    size_t size;
  };
  const Expect blocks[] = {{0, 130}, {130, 130}, {260, 40}};
  for (const Expect& e : blocks) {
    const std::string block = NextBlock();
    ASSERT_EQ(block.size(), 4 + e.size) << e.offset;
    EXPECT_EQ(Offset(block), e.offset);
    EXPECT_EQ(block.substr(4), file.substr(e.offset, e.size));
    if (e.offset == 0) {
      EXPECT_EQ(meter->FirmwarePercent(), 43);
      EXPECT_NE(meter->FirmwareText().find("en cours... 43%"), std::string::npos)
          << meter->FirmwareText();
    }
    Answer(kPelmoFirmware, std::string("\x01", 1));
  }
  EXPECT_EQ(meter->FirmwareStatus(), kPelmoFwOk);
  EXPECT_EQ(NextBlock(), "");
  EXPECT_FALSE(meter->UpdateRequested());
  EXPECT_EQ(meter->FirmwareText(), " (T\xE9l\xE9" "chargement Ok)");
  meter->PageShown();
  EXPECT_EQ(meter->FirmwareStatus(), kPelmoFwNone);
}

TEST_F(PelmoFirmwareTest, RepeatsThenGivesUp) {
  Start(pelmo_test::FirmwareFile(300, 0));
  int sent = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Offset(NextBlock()), 0u);
    ++sent;
    Answer(kPelmoFirmware, std::string("\x02", 1));
  }
  ASSERT_EQ(Offset(NextBlock()), 0u);  // left unanswered
  ++sent;
  EXPECT_EQ(NextBlock(), "");
  EXPECT_EQ(sent, 4);
  EXPECT_EQ(meter->FirmwareStatus(), kPelmoFwCommunication);
  EXPECT_EQ(meter->FirmwareText(), " (Erreur: Echec de communication)");
}

TEST_F(PelmoFirmwareTest, CancellingSendsTheAbortOffset) {
  Start(pelmo_test::FirmwareFile(1000, 0));
  ASSERT_EQ(Offset(NextBlock()), 0u);
  Answer(kPelmoFirmware, std::string("\x01", 1));
  meter->ToggleUpdate();  // the operator's second click
  const std::string block = NextBlock();
  EXPECT_EQ(Offset(block), kPelmoFirmwareAbortOffset);
  Answer(kPelmoFirmware, std::string("\x04", 1));
  EXPECT_EQ(NextBlock(), "");
  EXPECT_EQ(meter->FirmwareStatus(), kPelmoFwInterrupted);
}

TEST_F(PelmoFirmwareTest, RefusedFiles) {
  struct Case {
    std::string file;
    bool present;
    uint8_t status;
  };
  std::string bad_header = pelmo_test::FirmwareFile(300, 0);
  bad_header[0] = 'X';
  const Case cases[] = {
      {bad_header, true, kPelmoFwFormat},
      {pelmo_test::FirmwareFile(20, 0), true, kPelmoFwFormat},
      {"", false, kPelmoFwFile},
  };
  for (const Case& c : cases) {
    hard->files.clear();
    if (c.present) hard->files["PELMOV2.Z9APP"] = c.file;
    SetText(meter, kPelmoPropFileUpd, "PELMOV2.Z9APP");
    for (int i = 0; i < 3; ++i) Poll();
    meter->ToggleUpdate();
    EXPECT_EQ(NextBlock(), "") << "nothing sent before the file was checked";
    EXPECT_EQ(meter->FirmwareStatus(), c.status);
    EXPECT_FALSE(meter->UpdateRequested());
  }
  // A path is no flash-store name.
  hard->files["../PELMOV2.Z9APP"] = pelmo_test::FirmwareFile(300, 0);
  SetText(meter, kPelmoPropFileUpd, "../PELMOV2.Z9APP");
  meter->ToggleUpdate();
  EXPECT_EQ(NextBlock(), "");
  EXPECT_EQ(meter->FirmwareStatus(), kPelmoFwFile);
}

}  // namespace
