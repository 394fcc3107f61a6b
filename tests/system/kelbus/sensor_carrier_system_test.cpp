// The TAVEL sensor carrier 516 behind its interface module, against the
// module simulator (tests/peers/kelbus_modules.py with
// tavel_sensor_carrier.py) on a socat pty pair: the alive frame of a
// carrier without sensors, the search making sensors for the channels
// that answer and moving a sensor found on another channel, the request
// and poll sub-frames of a sensor on channel 3, values into the energy
// node, a request too long for a sub-frame refused at once, and on a 521 a
// swapped sensor taken under ReplaceMode and the update of all sensors.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/sensors/fieldbus_sensors_subsystem.h"
#include "fieldbus/sensors/ov_sensor.h"
#include "fieldbus/sensors/room_sensor.h"
#include "fieldbus/sensors/tavel_sensor_carrier.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "kernel/lib/buffer.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"
#include "tree/system/files_hard_for_tests.h"

namespace {

constexpr uint32_t kInterfaceVID = 0x2000;

class SensorCarrierTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void SetUp() override {
    hard = THard::Create<TFilesHard>();
    KelBusSimulatorFixture::SetUp();
  }
  void TearDown() override {
    KelBusSimulatorFixture::TearDown();
    hard.reset();
  }
  THardPtr<TFilesHard> hard;
  void RegisterMoreClasses() override {
    RegisterFieldbusTavelClasses();
    RegisterFieldbusEnergyClasses();
    RegisterFieldbusSensorsClasses();
  }
  // The stack with a 516 (type code 14) or a 521 (17) at place 1, searched
  // and connected.
  TNodRessTAVELxS* Start(int type_code = 14) {
    StartSimulator("--tavel", {"0x2000:1=" + std::to_string(type_code)});
    TNodNetKlBMaster* net = AddMaster();
    Pass(10);
    TNodRessTAVEL507* site = ConnectedSite<TNodRessTAVEL507>(net, kInterfaceVID);
    if (site == nullptr) return nullptr;
    site->ToggleSearch();
    TNodRessTAVELxS* carrier = nullptr;
    EXPECT_TRUE(RunUntil(
        [&] {
          carrier = NodCast<TNodRessTAVELxS>(site->Place(1));
          return carrier != nullptr && carrier->Connected();
        },
        5000))
        << Log();
    if (site->SearchRequested()) site->ToggleSearch();
    return carrier;
  }
  bool SearchUntil(TNodRessTAVELxS* carrier, const std::function<bool()>& done) {
    if (!carrier->SearchOn()) carrier->ToggleSearch();
    const bool ok = RunUntil(done, 30000);
    if (carrier->SearchOn()) carrier->ToggleSearch();
    return ok;
  }
};

TEST_F(SensorCarrierTest, SearchPlacementPollsAndValues) {
  TNodRessTAVELxS* carrier = Start();
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->ClassID(), 207);
  ASSERT_TRUE(RunUntil([&] { return LogHas("ALIVE place=1"); }, 2000)) << "no sensor: the alive frame";
  EXPECT_TRUE(LogHas("TAVEL place=1 sub=0609" "01100000")) << Log();
  Tell("TPELMO 0x2000 1 PLUG 1 0x20001 1");
  Tell("TPELMO 0x2000 1 PLUG 3 0x30001 6");
  ASSERT_TRUE(SearchUntil(carrier, [&] {
    return carrier->Sensor(1) != nullptr && carrier->Sensor(3) != nullptr;
  })) << Log();
  auto* current = NodCast<TNodRessOVSensor>(carrier->Sensor(1));
  auto* room = NodCast<TNodRessPelmo106>(carrier->Sensor(3));
  ASSERT_NE(current, nullptr);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetName().Str(), "Pelmo3");
  EXPECT_EQ(carrier->Sensor(2), nullptr);
  ASSERT_TRUE(RunUntil([&] { return current->CountExchange() >= 1 && room->CountExchange() >= 1; }, 20000))
      << Log();
  // Channel 3's room request: [n + 11][8][2]..., then polls [3][8][10].
  EXPECT_TRUE(LogHas("SENSORREQ place=1 ch=3 cmd=6 vid=0x30001 data=030212")) << Log();
  EXPECT_TRUE(LogHas("TAVEL place=1 sub=03080a")) << Log();
  EXPECT_FALSE(LogHas("SENSORBADCRC"));
  EXPECT_DOUBLE_EQ(room->Temp(), 21.5);
  ASSERT_NE(current->Child(1), nullptr);
  EXPECT_EQ(current->Child(1)->ChannelValue(0), -1);
  EXPECT_DOUBLE_EQ(current->Child(1)->ChannelValue(35), 230.5);
}

TEST_F(SensorCarrierTest, SearchMovesTheSensorOfAnotherChannel) {
  TNodRessTAVELxS* carrier = Start();
  ASSERT_NE(carrier, nullptr);
  Tell("TPELMO 0x2000 1 PLUG 4 0x40001 1");
  ASSERT_TRUE(SearchUntil(carrier, [&] { return carrier->Sensor(4) != nullptr; })) << Log();
  TNodRessPelmoBasic* sensor = carrier->Sensor(4);
  ASSERT_TRUE(RunUntil([&] { return sensor->Connected(); }, 20000)) << Log();
  Tell("TPELMO 0x2000 1 MOVE 4 2");
  ASSERT_TRUE(SearchUntil(carrier, [&] { return carrier->Sensor(2) == sensor; })) << Log();
  EXPECT_EQ(sensor->Channel(), 2);
  EXPECT_EQ(carrier->Sensor(4), nullptr);
  EXPECT_EQ(carrier->CountChildrenOfClass(TNodRessPelmoBasic::StaticClass()), 1) << "moved, not duplicated";
}

TEST_F(SensorCarrierTest, ARequestTooLongForASubFrameIsRefusedAtOnce) {
  TNodRessTAVELxS* carrier = Start();
  ASSERT_NE(carrier, nullptr);
  Tell("TPELMO 0x2000 1 PLUG 1 0x20001 1");
  ASSERT_TRUE(SearchUntil(carrier, [&] { return carrier->Sensor(1) != nullptr; })) << Log();
  TNodRessPelmoBasic* sensor = carrier->Sensor(1);
  ASSERT_TRUE(RunUntil([&] { return sensor->Connected() && sensor->ExchangeState() == kPelmoStIdle; }, 20000));
  // A firmware text of four long lines: 255 characters, more than the 244
  // a sub-frame carries.
  const std::string line(100, 'A');
  std::string file = ";OV_" + std::string(28, '.') + "0999\n";
  for (int i = 0; i < 8; ++i) file += ":" + line + "\n";
  hard->files["big.hex"] = file;
  sensor->RequestFirmware(true, "big.hex");
  ASSERT_TRUE(RunUntil([&] { return sensor->FirmwareResult() == kPelmoFwCommunication; }, 2000))
      << int(sensor->FirmwareResult()) << "\n" << Log();
  EXPECT_TRUE(LogHas("cmd=5 vid=0x20001 data=3b4f565f")) << "the first line went out";
  EXPECT_FALSE(LogHas("cmd=5 vid=0x20001 data=3a41")) << "the long text never went out";
}

// A 521 carries six channels. The current sensor of channel 6 swapped for
// another is refused until ReplaceMode presets the new one's counters from
// the energy node before its configuration; then the update of all the
// carrier's sensors sends a current sensor's file to it line by line, and
// nothing to the room sensor of channel 5, whose family differs.
TEST_F(SensorCarrierTest, A521TakesAReplacedSensorAndUpdatesAllItsSensors) {
  TNodRessTAVELxS* carrier = Start(17);
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->ClassID(), 210);
  EXPECT_EQ(carrier->ChannelCount(), 6);
  Tell("TPELMO 0x2000 1 PLUG 6 0x60001 1");
  Tell("TPELMO 0x2000 1 PLUG 5 0x50001 6");
  ASSERT_TRUE(SearchUntil(carrier, [&] {
    return carrier->Sensor(5) != nullptr && carrier->Sensor(6) != nullptr;
  })) << Log();
  auto* current = NodCast<TNodRessOVSensor>(carrier->Sensor(6));
  auto* room = NodCast<TNodRessPelmo106>(carrier->Sensor(5));
  ASSERT_NE(current, nullptr);
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(RunUntil([&] { return current->CountExchange() >= 1 && room->CountExchange() >= 1; }, 20000))
      << Log();

  // Another sensor on channel 6: refused, then taken under ReplaceMode.
  Tell("TPELMO 0x2000 1 UNPLUG 6");
  Tell("TPELMO 0x2000 1 PLUG 6 0x70001 1");
  ASSERT_TRUE(RunUntil([&] { return !current->Connected() && current->SerialState() == 2; }, 60000))
      << Log();
  EXPECT_NE(current->ValueText().find("Discordance VID"), std::string::npos) << current->ValueText();
  EXPECT_EQ(current->VID(), 0x60001);
  current->SetReplaceMode(true);
  ASSERT_TRUE(RunUntil([&] { return LogHas("CONFIG 458753"); }, 60000)) << Log();
  EXPECT_EQ(current->VID(), 0x70001);
  EXPECT_FALSE(current->ReplaceMode());
  const std::string log = Log();
  const size_t preset = log.find("PRESET 458753 1 -1");
  ASSERT_NE(preset, std::string::npos) << log;
  EXPECT_NE(log.find("PRESET 458753 2 2000"), std::string::npos);
  EXPECT_LT(preset, log.find("CONFIG 458753")) << "the presets before the configuration";
  ASSERT_TRUE(RunUntil([&] { return current->Connected(); }, 20000)) << Log();

  // The update of all sensors.
  hard->files["ov.hex"] = ";OV_" + std::string(28, '.') + "0350 current\n:L1\n:L2\n:L3\n";
  SetText(carrier, kCarrierPropFileUpdCpt, "ov.hex");
  carrier->ToggleUpdateAll();
  ASSERT_TRUE(carrier->UpdateAll());
  EXPECT_TRUE(current->FirmwareRequested());
  EXPECT_NE(carrier->ValueText().find("chargement en cours:"), std::string::npos) << carrier->ValueText();
  ASSERT_TRUE(RunUntil([&] { return !current->FirmwareRequested() && !room->FirmwareRequested(); }, 60000))
      << Log();
  EXPECT_EQ(current->FirmwareResult(), kPelmoFwOk) << int(current->FirmwareResult());
  EXPECT_EQ(room->FirmwareResult(), kPelmoFwFormat);
  EXPECT_TRUE(LogHas("cmd=5 vid=0x70001 data=3b4f565f")) << "the first line went out";
  EXPECT_FALSE(LogHas("cmd=5 vid=0x50001")) << "nothing sent to the room sensor";
  carrier->ValueText();
  EXPECT_FALSE(carrier->UpdateAll()) << "ends by itself once no sensor updates";
}

}  // namespace
