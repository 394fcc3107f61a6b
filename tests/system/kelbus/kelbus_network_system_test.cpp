// The field-bus master network against simulated modules (tests/peers/
// kelbus_modules.py) on the other end of a socat pty pair: discovery makes
// the sites, the folder counts them, the modules are read in turn, the date
// goes out, and a bus that falls silent leaves every site unconnected.
//
// The station runs on a manual clock: each step moves it 10 ms and runs one
// scheduler pass, then gives the simulator a moment to answer.
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_monitor.h"
#include "resources/points/point_ids.h"
#include "resources/ress_test_fixture.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"

namespace {

class KelBusNetworkTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void StartModules(const std::vector<std::string>& modules) { StartSimulator("--module", modules); }
};

TEST_F(KelBusNetworkTest, ModulesAreFoundReadInTurnAndLostWhenTheBusFallsSilent) {
  StartModules({"1:8,0,0,0,0:0", "3:2,2,3,1,0:0", "0x10020304:0,8,0,0,0:0"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  ASSERT_NE(net->Endpoint(), nullptr) << net->StatusErrorText();
  // The folder comes with the first module found.
  ASSERT_TRUE(RunUntil([&] { return net->Folder() != nullptr; }, 3000)) << Log();
  TNodRessKelBusFolder* bus = net->Folder();
  EXPECT_EQ(bus->GetName().View(), "KelBUS");
  EXPECT_EQ(bus->Parent(), folder);

  ASSERT_TRUE(RunUntil([&] { return bus->CountOk() == 3 && bus->Count() == 3; }, 3000))
      << "phase " << int(net->Phase()) << ", " << bus->Count() << "/" << bus->CountOk() << "\n"
      << Log();

  // One site per module, named in order of discovery, titled by its kind,
  // its identity as the module gave it.
  struct TCase {
    uint32_t vid;
    size_t index;
  };
  const TCase cases[] = {{1, 1}, {3, 6}, {0x10020304, 4}};
  for (const TCase& c : cases) {
    TNodRessKelBusSite* site = bus->SiteOfVID(c.vid);
    ASSERT_NE(site, nullptr) << c.vid;
    EXPECT_TRUE(site->Connected()) << c.vid;
    EXPECT_EQ(site->TypeIndex(), c.index) << c.vid;
    EXPECT_EQ(site->GetCaption(), KelBusKindText(c.index)) << c.vid;
    EXPECT_EQ(site->Identity().Bytes[TKelBusIdentity::kVersion], 0x10) << c.vid;
    EXPECT_EQ(site->Identity().Bytes[TKelBusIdentity::kDI], KelBusKind(c.index).DI) << c.vid;
    EXPECT_EQ(site->Identity().Bytes[TKelBusIdentity::kDO], KelBusKind(c.index).DO) << c.vid;
  }
  EXPECT_NE(bus->ChildByName("EXT001"), nullptr);
  EXPECT_NE(bus->ChildByName("EXT003"), nullptr);
  EXPECT_EQ(bus->ValueText(), "Connect\xE9 (3/3)");
  EXPECT_TRUE(net->Connected());
  EXPECT_FALSE(net->Fault());

  // Every module is read (command 4), the VID that needs escaping too; the
  // date went out once the discovered modules had their sites.
  ASSERT_TRUE(RunUntil([&] { return LogHas("REQ cmd=4 vid=268567300"); }, 500)) << Log();
  EXPECT_TRUE(LogHas("REQ cmd=4 vid=1 "));
  EXPECT_TRUE(LogHas("REQ cmd=4 vid=3 "));
  EXPECT_TRUE(LogHas("SHORT cmd=14 data=01")) << Log();
  EXPECT_EQ(net->Endpoint()->ErrorCount(), 0u);
  const uint32_t rx = bus->SiteOfVID(3)->Stats().RX;
  EXPECT_GT(rx, 0u);
  EXPECT_EQ(net->Phase() == kKelBusPhaseScan || net->Phase() == kKelBusPhaseWaitAnswer, true);

  // Silence: 20 s after the last exchange every site is unconnected with
  // its Fault, and the folder's turn shows none connected.
  StopModules();
  ASSERT_TRUE(RunUntil(
      [&] {
        for (const TCase& c : cases) {
          if (bus->SiteOfVID(c.vid)->Connected()) return false;
        }
        return bus->CountOk() == 0;
      },
      2600));
  for (const TCase& c : cases) {
    TNodRessKelBusSite* site = bus->SiteOfVID(c.vid);
    EXPECT_TRUE(site->Fault()) << c.vid;
    EXPECT_EQ(site->ValueText(),
              "D\xE9"
              "connect\xE9")
        << c.vid;
  }
  EXPECT_EQ(bus->Count(), 3);
  EXPECT_TRUE(net->Fault());
}

// Values both ways: a module's input reaches its enabled point, a command
// on the station reaches the module as a DO write; a module that falls
// silent is lost alone and found again when it answers.
TEST_F(KelBusNetworkTest, InputsAndOutputsGoBothWaysAndAMissingModuleComesBack) {
  StartModules({"1:8,0,0,0,0:0", "3:2,2,3,1,0:0"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  ASSERT_TRUE(RunUntil([&] { return net->Folder() != nullptr; }, 3000)) << Log();
  TNodRessKelBusFolder* bus = net->Folder();
  ASSERT_TRUE(RunUntil([&] { return bus->CountOk() == 2 && bus->Count() == 2; }, 3000)) << Log();
  TNodRessKelBusSite* inputs = bus->SiteOfVID(1);
  TNodRessKelBusSite* mixed = bus->SiteOfVID(3);
  auto* di3 = NodCast<TNodRessKelBus_DI>(inputs->Channel(3));
  auto* do2 = NodCast<TNodRessKelBus_DO>(mixed->Channel(4));
  ASSERT_NE(di3, nullptr);
  ASSERT_NE(do2, nullptr);
  di3->SetBoolean(true);
  do2->SetBoolean(true);

  Tell("DI 1 3 1");
  ASSERT_TRUE(RunUntil([&] { return di3->Input(); }, 3000));
  Tell("DI 1 3 0");
  ASSERT_TRUE(RunUntil([&] { return !di3->Input(); }, 3000));

  TVODRecord on;
  MakeValueBoolean(on, true);
  do2->PropertyNode(kDigPropInLink)->SetValue(on);
  ASSERT_TRUE(RunUntil([&] { return LogHas("WRITE cmd=6 vid=3 data=0001"); }, 3000)) << Log();
  // The module now reports DO2 on: the echo settles and the writes stop.
  ASSERT_TRUE(RunUntil([&] { return do2->BackValue(); }, 3000));

  Tell("MUTE 3");
  ASSERT_TRUE(RunUntil([&] { return !mixed->Connected(); }, 3000));
  EXPECT_TRUE(inputs->Connected());
  EXPECT_TRUE(mixed->Fault());
  ASSERT_TRUE(RunUntil([&] { return bus->CountOk() == 1; }, 500));
  Tell("UNMUTE 3");
  ASSERT_TRUE(RunUntil([&] { return mixed->Connected(); }, 30000)) << "phase " << int(net->Phase());
  EXPECT_FALSE(mixed->Fault());
  ASSERT_TRUE(RunUntil([&] { return bus->CountOk() == 2; }, 500));
}

// A master whose line is missing says so once and keeps trying quietly; it
// never opens anything in its place.
TEST_F(KelBusNetworkTest, AMissingLineIsErrorMediaOnceAndIsTriedAgainQuietly) {
  SetNetTraceOn(true);
  auto* net =
      NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", true));
  net->SetMonitor(true);
  net->SetChildText(kKelBusNetPropFormat, work_ + "/none|96000");
  net->SetBoolean(true);
  Seconds(12);
  EXPECT_EQ(net->Endpoint(), nullptr);
  EXPECT_EQ(net->NetError(), kComErrorMedia);
  EXPECT_EQ(net->Phase(), kKelBusPhaseClosed);
  // No bus, no folder: the resources carry no empty one.
  EXPECT_EQ(net->Folder(), nullptr);
  EXPECT_EQ(folder->ChildByName("KelBUS"), nullptr);
  ASSERT_NE(net->TraceRing(), nullptr);
  int errors = 0;
  for (int i = 0; i < TNetMonitor::kSlots; ++i) {
    const TNetMonitor::TSlot& slot = net->TraceRing()->Slot(i);
    if (slot.Used != 0 &&
        std::string_view(slot.Text, slot.Length).starts_with("## Error When Open")) {
      ++errors;
    }
  }
  EXPECT_EQ(errors, 1);
}

}  // namespace
