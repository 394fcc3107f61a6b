// The energy meter on the field bus against the module simulator
// (tests/peers/kelbus_modules.py --pelmo, kelbus_pelmo.py) at the other end
// of a socat pty pair: the configuration goes out, the groups' measurement
// blocks reach the energy nodes, presets and labels reach the module, the
// module's newer configuration comes back, and a firmware file goes out in
// blocks.
//
// The station runs on a manual clock: each step moves it 10 ms and runs one
// scheduler pass, then gives the simulator a moment to answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/pelmo/fieldbus_pelmo_subsystem.h"
#include "fieldbus/pelmo/pelmo_meter.h"
#include "fieldbus/pelmo/pelmo_test_bytes.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_runtime.h"
#include "links/core/net_monitor.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"
#include "tree/system/files_hard_for_tests.h"

namespace {

constexpr uint32_t kMeterVID = 0x3000;

class PelmoMeterNetworkTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void RegisterMoreClasses() override {
    RegisterFieldbusEnergyClasses();
    RegisterFieldbusPelmoClasses();
  }

  TNodRessKelBusPelmo* Connect() {
    StartSimulator("--pelmo", {"0x3000"});
    TNodNetKlBMaster* net = AddMaster();
    Pass(10);
    EXPECT_NE(net->Endpoint(), nullptr) << net->StatusErrorText();
    TNodRessKelBusPelmo* meter = nullptr;
    EXPECT_TRUE(RunUntil(
        [&] {
          if (net->Folder() == nullptr) return false;
          meter = NodCast<TNodRessKelBusPelmo>(net->Folder()->SiteOfVID(kMeterVID));
          return meter != nullptr && meter->Connected();
        },
        3000))
        << Log();
    if (meter != nullptr) Set(meter, kPelmoPropCycleKind, 1);
    return meter;
  }
  static double Get(TNod* node, int32_t index) {
    TVODRecord rec;
    if (node == nullptr || !node->GetProperty(index, rec)) return -12345;
    return ValueAsDouble(rec);
  }
};

TEST_F(PelmoMeterNetworkTest, GroupsPresetsLabelsAndTheModulesConfiguration) {
  TNodRessKelBusPelmo* meter = Connect();
  ASSERT_NE(meter, nullptr);
  // Group 0 three-phase, 2000 A loops; group 1 two single-phase circuits.
  Set(meter, kPelmoPropSectorType, 1);
  Set(meter, kPelmoPropSensorType, 2);
  Set(meter, kPelmoPropSectorType + 1, 2);
  Set(meter, kPelmoPropPhaseCount + 1, 2);
  ASSERT_TRUE(RunUntil([&] { return LogHas("net=[1, 2, 0] phases=[3, 2, 0]"); }, 3000)) << Log();
  EXPECT_TRUE(LogHas("loops=[[2, 2, 2], [0, 0, 0], [0, 0, 0]]")) << Log();

  // 40-bit counters: all ones read -1.
  Tell("ENERGY 0x3000 1 549755813887 5 6");
  Tell("ENERGY 0x3000 2 -1 7 8");
  auto* tri = NodCast<TNodRessNEM>(meter->ChildByName("NEMTri1"));
  ASSERT_NE(tri, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Get(tri, 50) == -1; }, 3000)) << Log();
  EXPECT_EQ(Get(tri, 41), 549755813887.0);
  EXPECT_EQ(Get(tri, 44), 230);  // L1 voltage
  EXPECT_EQ(Get(tri, 40), 50);
  EXPECT_TRUE(LogHas("POLL byte=06")) << "two single-phase circuits: an 82-byte block" << Log();
  auto* nem4 = NodCast<TNodRessNEM>(meter->ChildByName("NEM4"));
  auto* nem5 = NodCast<TNodRessNEM>(meter->ChildByName("NEM5"));
  ASSERT_NE(nem5, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Get(nem5, 41) == 5000 && Get(nem4, 41) == 4000; }, 3000));
  EXPECT_EQ(Get(nem5, 44), 231);

  // A preset typed on a node reaches the module in frame 129.
  nem5->EnterPreset(1, "777");
  nem5->ConfirmPreset(1);
  ASSERT_TRUE(RunUntil([&] { return LogHas("PRESET group=1 slot=4 value=777"); }, 3000)) << Log();
  // A label of 25 characters goes out cut to 20.
  SetText(tri, kRessPropTitle, "Main board, first floor!");
  ASSERT_TRUE(RunUntil([&] { return LogHas("index=0 text=Main board, first fl\n"); }, 3000))
      << Log();

  // The module's configuration is newer: the station takes it.
  Tell("MODCONFIG 0x3000 " + std::to_string(meter->DateConfig() + 1000));
  ASSERT_TRUE(RunUntil([&] { return meter->ChildByName("NEM8") != nullptr; }, 3000)) << Log();
  EXPECT_EQ(meter->Title(), "FROM MODULE");
  // And a label from the module renames its node.
  Tell("MODLABEL 0x3000 " + std::to_string(meter->DateLabels() + 1000) + " 6 Kitchen");
  ASSERT_TRUE(RunUntil([&] { return nem5->Title() == "Kitchen"; }, 3000)) << Log();
  EXPECT_EQ(net_->Endpoint()->ErrorCount(), 0u);
}

TEST_F(PelmoMeterNetworkTest, AChangeMadeWhileTheLinkIsLostGoesOutOnceItIsBack) {
  TNodRessKelBusPelmo* meter = Connect();
  ASSERT_NE(meter, nullptr);
  Set(meter, kPelmoPropSectorType, 1);
  ASSERT_TRUE(RunUntil([&] { return LogHas("net=[1, 0, 0]"); }, 3000)) << Log();
  Tell("MUTE 0x3000");
  ASSERT_TRUE(RunUntil([&] { return !meter->Connected(); }, 5000));
  Set(meter, kPelmoPropSensorType, 1);
  EXPECT_EQ(meter->WritePending(), 0) << "nothing waits for a lost module";
  Tell("UNMUTE 0x3000");
  // The next reply's dates bring the configuration back.
  ASSERT_TRUE(RunUntil([&] { return LogHas("loops=[[1, 1, 1]"); }, 5000)) << Log();
}

// The PIN reaches the module, yet the network's trace shows its frame with
// the digits blanked.
TEST_F(PelmoMeterNetworkTest, ThePinReachesTheModuleButNeverTheTrace) {
  SetNetTraceOn(true);
  TNodRessKelBusPelmo* meter = Connect();
  ASSERT_NE(meter, nullptr);
  net_->SetMonitor(true);
  SetText(meter, kPelmoPropCode, "246813");
  ASSERT_TRUE(meter->RequestPinSend());
  ASSERT_TRUE(RunUntil([&] { return LogHas("BLE toggle=0 pin=246813"); }, 3000)) << Log();
  ASSERT_NE(net_->TraceRing(), nullptr);
  int concealed = 0;
  std::string lines;
  for (int i = 0; i < TNetMonitor::kSlots; ++i) {
    const TNetMonitor::TSlot& slot = net_->TraceRing()->Slot(i);
    if (slot.Used == 0) continue;
    const std::string_view text(slot.Text, slot.Length);
    lines.append(text).push_back('\n');
    if (text.find("83002A2A2A2A2A2A") != std::string_view::npos) ++concealed;
  }
  EXPECT_EQ(concealed, 1) << lines;
  EXPECT_EQ(lines.find("323436383133"), std::string::npos) << "the digits in hex";
  EXPECT_EQ(lines.find("246813"), std::string::npos);
  SetNetTraceOn(false);
}

TEST_F(PelmoMeterNetworkTest, FirmwareGoesOutInBlocks) {
  auto hard = THard::Create<TFilesHard>();
  hard->files["PELMOV2.Z9APP"] = pelmo_test::FirmwareFile(300, 0);
  TNodRessKelBusPelmo* meter = Connect();
  ASSERT_NE(meter, nullptr);
  SetText(meter, kPelmoPropFileUpd, "PELMOV2.Z9APP");
  meter->ToggleUpdate();
  ASSERT_TRUE(RunUntil([&] { return meter->FirmwareStatus() == kPelmoFwOk; }, 20000)) << Log();
  EXPECT_TRUE(LogHas("FWBLOCK offset=0 n=130\n"));
  EXPECT_TRUE(LogHas("FWBLOCK offset=130 n=130\n"));
  EXPECT_TRUE(LogHas("FWBLOCK offset=260 n=40\n"));
  EXPECT_NE(meter->ValueText().find("T\xE9l\xE9" "chargement Ok"), std::string::npos);

  // A file with a wrong header is refused before any block.
  std::string bad = pelmo_test::FirmwareFile(300, 0);
  bad[6] = '3';
  hard->files["PELMOV2.Z9APP"] = bad;
  ASSERT_TRUE(RunUntil([&] { return !meter->UpdateRequested(); }, 20000));
  meter->ToggleUpdate();
  ASSERT_TRUE(RunUntil([&] { return meter->FirmwareStatus() == kPelmoFwFormat; }, 20000)) << Log();
  EXPECT_NE(meter->ValueText().find("Mauvais format"), std::string::npos);
}

}  // namespace
