// The LAN hub against its simulator (tests/peers/pelmo_hub.py) over a real
// TCP connection of the "Terminal" protocol: the hub identifies itself
// first, the search makes a current sensor and a room sensor from the
// channels that answer, their values reach the energy node and the room
// outputs, a replaced sensor is refused until ReplaceMode presets the new
// one's counters, answers for another channel fail, and the hub's own
// firmware goes out line by line.
#include "fieldbus/energy/energy_node.h"
#include "fieldbus/sensors/ov_sensor.h"
#include "fieldbus/sensors/room_sensor.h"
#include "tests/system/sensors/sensor_hub_fixture.h"

namespace {

class PelmoHubTest : public hub_test::HubFixture {
 protected:
  TNodRessOVBridge* Start() {
    const uint16_t port = StartHub({"1:0x00020001:1", "2:0x00030001:6"});
    EXPECT_NE(port, 0) << "the hub simulator did not start";
    if (port == 0) return nullptr;
    TNodRessOVBridge* hub = MakeHub(port);
    EXPECT_NE(hub, nullptr);
    if (hub == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return hub->Connected(); })) << Log();
    return hub;
  }
  // The search on or off (it also ends by itself after 30 s).
  static void Scan(TNodRessOVBridge* hub, bool on) {
    if (hub->ScanRunning() != on) hub->ToggleScan();
  }
  // Searches until both sensors are made and connected.
  void Search(TNodRessOVBridge* hub) {
    Scan(hub, true);
    ASSERT_TRUE(RunUntil([&] {
      return hub->Slot(1) != nullptr && hub->Slot(2) != nullptr && hub->Slot(1)->Connected() &&
             hub->Slot(2)->Connected();
    })) << Log();
    Scan(hub, false);
  }
};

TEST_F(PelmoHubTest, SearchMakesTheSensorsAndValuesFlow) {
  TNodRessOVBridge* hub = Start();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->HubSerial(), 0x7700u);
  // Nothing was served before the hub answered: its identification came
  // first on the line.
  const std::string log = Log();
  ASSERT_NE(log.find("REQ "), std::string::npos);
  EXPECT_EQ(log.substr(log.find("REQ "), 25), "REQ CPT! 0 65535-65535 0 ");
  Search(hub);
  auto* current = NodCast<TNodRessOVSensor>(hub->Slot(1));
  auto* room = NodCast<TNodRessPelmo106>(hub->Slot(2));
  ASSERT_NE(current, nullptr);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(current->GetName().Str(), "Pelmo1");
  EXPECT_EQ(room->GetName().Str(), "Pelmo2");
  EXPECT_EQ(current->VID(), 0x00020001);
  // A second search finds the same sensors: nothing is duplicated.
  Scan(hub, true);
  RunUntil([&] { return false; }, 3000);
  Scan(hub, false);
  EXPECT_EQ(hub->CountChildrenOfClass(TNodRessPelmoBasic::StaticClass()), 2);
  // Measurements through the hub into the energy node.
  TNodRessNEM* nem = current->Child(1);
  ASSERT_NE(nem, nullptr);
  ASSERT_TRUE(RunUntil([&] { return current->CountExchange() >= 2 && room->CountExchange() >= 2; })) << Log();
  EXPECT_EQ(nem->ChannelValue(0), -1) << "FF FF FF FF FF reads -1";
  EXPECT_DOUBLE_EQ(nem->ChannelValue(35), 230.5);
  EXPECT_DOUBLE_EQ(room->Temp(), 21.5);
  EXPECT_DOUBLE_EQ(room->Shift(), 1) << "wheel position 3";
  EXPECT_GE(LogCount("CONFIG 131073"), 1u);
}

TEST_F(PelmoHubTest, ReplacedSensorIsRefusedUntilReplaceMode) {
  TNodRessOVBridge* hub = Start();
  ASSERT_NE(hub, nullptr);
  Search(hub);
  auto* current = NodCast<TNodRessOVSensor>(hub->Slot(1));
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(RunUntil([&] { return current->CountExchange() >= 1; }));
  // Another sensor on channel 1: the old serial gets no answer, the
  // identification answers with the new one.
  Tell("SWAP 1 0x00050001");
  ASSERT_TRUE(RunUntil([&] { return !current->Connected() && current->SerialState() == 2; }, 60000)) << Log();
  EXPECT_NE(current->ValueText().find("Discordance VID"), std::string::npos) << current->ValueText();
  EXPECT_EQ(current->VID(), 0x00020001);
  current->SetReplaceMode(true);
  ASSERT_TRUE(RunUntil([&] { return current->Connected() && !current->ReplaceMode(); }, 60000)) << Log();
  EXPECT_EQ(current->VID(), 0x00050001);
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG 327681"); })) << Log();
  // The counters of the node were preset into the new sensor before its
  // configuration.
  const std::string log = Log();
  const size_t preset = log.find("PRESET 327681 1 -1");
  ASSERT_NE(preset, std::string::npos) << log;
  EXPECT_NE(log.find("PRESET 327681 2 2000"), std::string::npos);
  const size_t config = log.find("CONFIG 327681");
  ASSERT_NE(config, std::string::npos);
  EXPECT_LT(preset, config);
}

TEST_F(PelmoHubTest, AnAnswerForAnotherChannelFailsTheExchange) {
  TNodRessOVBridge* hub = Start();
  ASSERT_NE(hub, nullptr);
  Search(hub);
  auto* current = NodCast<TNodRessOVSensor>(hub->Slot(1));
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(RunUntil([&] { return current->CountExchange() >= 1; }));
  Tell("OTHERCH 1");
  const int32_t before = current->CountExchange();
  ASSERT_TRUE(RunUntil([&] { return current->ExchangeState() == kPelmoStWait; }, 20000)) << Log();
  EXPECT_LE(current->CountExchange(), before + 1);
  EXPECT_EQ(hub->FailureCount(), 0) << "answered, so no time-out";
}

TEST_F(PelmoHubTest, SearchMovesASensorPluggedIntoAnotherChannel) {
  TNodRessOVBridge* hub = Start();
  ASSERT_NE(hub, nullptr);
  Search(hub);
  TNodRessPelmoBasic* current = hub->Slot(1);
  ASSERT_NE(current, nullptr);
  Tell("MOVE 1 3");
  Scan(hub, true);
  ASSERT_TRUE(RunUntil([&] { return hub->Slot(3) == current; }, 40000))
      << Log();
  Scan(hub, false);
  EXPECT_EQ(current->Channel(), 3);
  EXPECT_EQ(hub->Slot(1), nullptr);
  EXPECT_EQ(hub->CountChildrenOfClass(TNodRessPelmoBasic::StaticClass()), 2) << "moved, not duplicated";
  ASSERT_TRUE(RunUntil([&] { return LogHas("REQ CPT! 3 00001-00002 4"); })) << "served on its new channel";
}

TEST_F(PelmoHubTest, FourTimeOutsInARowIdentifyTheHubAgain) {
  TNodRessOVBridge* hub = Start();
  ASSERT_NE(hub, nullptr);
  Search(hub);
  ASSERT_EQ(LogCount("REQ CPT! 0 65535-65535 0"), 1u);
  Tell("SILENT 1");
  Tell("SILENT 2");
  ASSERT_TRUE(RunUntil([&] { return LogCount("REQ CPT! 0 65535-65535 0") == 2; }, 60000)) << Log();
  EXPECT_TRUE(hub->Connected()) << "the hub itself still answers";
}

TEST_F(PelmoHubTest, SensorsFirmwareThroughTheHub) {
  TNodRessOVBridge* hub = Start();
  ASSERT_NE(hub, nullptr);
  Search(hub);
  TNodRessPelmoBasic* current = hub->Slot(1);
  TNodRessPelmoBasic* room = hub->Slot(2);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(room, nullptr);
  // A current sensor's file: the room sensor refuses its family.
  hard->files["ov.hex"] = ";OV_" + std::string(28, '.') + "0350 current\n:L1\n:L2\n:L3\n:L4\n:L5\n";
  TVODRecord rec;
  MakeValueString(rec, "ov.hex");
  hub->SetProperty(kHubPropFileUpdCpt, rec);
  hub->ToggleSensorsUpdate();
  EXPECT_TRUE(current->FirmwareRequested());
  EXPECT_NE(hub->ValueText().find("chargement en cours:"), std::string::npos) << hub->ValueText();
  ASSERT_TRUE(RunUntil([&] { return !current->FirmwareRequested() && !room->FirmwareRequested(); })) << Log();
  EXPECT_EQ(current->FirmwareResult(), kPelmoFwOk);
  EXPECT_EQ(room->FirmwareResult(), kPelmoFwFormat);
  EXPECT_EQ(LogCount("FIRMWARE 131073"), 3u) << "the first line, then four lines, then one";
  EXPECT_TRUE(LogHas("FIRMWARE 131073 :L1:L2:L3:L4"));
  EXPECT_FALSE(LogHas("FIRMWARE 196609")) << "nothing sent to the room sensor";
  hub->ValueText();
  EXPECT_FALSE(hub->SensorsUpdateRunning()) << "ends by itself once no sensor updates";
}

TEST_F(PelmoHubTest, HubFirmwareLineByLine) {
  TNodRessOVBridge* hub = Start();
  ASSERT_NE(hub, nullptr);
  // Version bytes 20 01 00 00 (low first) = 0x0120: the hub's own.
  const std::string head = ":2700000A427269646765" + std::string(50, '0') + "20010000";
  ASSERT_EQ(head.substr(71, 8), "20010000");
  hard->files["hub.hex"] = head + "\r\n:LINE1\r\n:LINE2\r\n";
  TVODRecord rec;
  MakeValueString(rec, "hub.hex");
  hub->SetProperty(kHubPropFileUpd, rec);
  hub->ToggleHubUpdate();
  ASSERT_TRUE(RunUntil([&] { return !hub->HubUpdateRequested(); }));
  EXPECT_EQ(hub->HubFirmwareResult(), kPelmoFwUpToDate);
  EXPECT_FALSE(LogHas("HUBFIRMWARE")) << "no request for an up-to-date hub";
  hard->files["hub.hex"] = ":2700000A427269646765" + std::string(50, '0') + "30010000\r\n:LINE1\r\n:LINE2\r\n";
  hub->ToggleHubUpdate();
  ASSERT_TRUE(RunUntil([&] { return !hub->HubUpdateRequested(); })) << Log();
  EXPECT_EQ(hub->HubFirmwareResult(), kPelmoFwOk) << Log();
  EXPECT_EQ(LogCount("HUBFIRMWARE"), 3u);
  EXPECT_TRUE(LogHas("HUBFIRMWARE :LINE2"));
  EXPECT_NE(hub->ValueText().find("T\xE9l\xE9" "chargement Ok"), std::string::npos) << hub->ValueText();
}

}  // namespace
