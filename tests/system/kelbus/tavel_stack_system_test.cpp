// A TAVEL stack behind its interface module on the field bus, against the
// module simulator (tests/peers/kelbus_modules.py, --tavel) at the other end
// of a socat pty pair: the search makes TAVEL01..TAVEL10 and Config, and
// the channel points' records travel both ways inside command-16 frames.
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
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_points.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_monitor.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/points/point_ids.h"
#include "resources/ress_test_fixture.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"
#include "tree/values/pins.h"

namespace {

class TavelStackNetworkTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void RegisterMoreClasses() override { RegisterFieldbusTavelClasses(); }
  void StartModules(const std::vector<std::string>& stacks) { StartSimulator("--tavel", stacks); }
  // The interface module of the stack, connected on the master's bus.
  TNodRessTAVEL507* Interface(const std::string& stack) {
    StartModules({stack});
    net = AddMaster();
    Pass(10);
    EXPECT_NE(net->Endpoint(), nullptr) << net->StatusErrorText();
    return ConnectedSite<TNodRessTAVEL507>(net, kInterfaceVID);
  }

  static constexpr uint32_t kInterfaceVID = 0x2000;
  TNodNetKlBMaster* net = nullptr;
};

TEST_F(TavelStackNetworkTest, SearchMakesTheStackAndChannelRecordsTravelBothWays) {
  TNodRessTAVEL507* site = Interface("0x2000:1=4,2=5,3=9,4=20,10=2");
  ASSERT_NE(site, nullptr);
  // "Launch TAVEL search": the places announce their type codes.
  site->ToggleSearch();
  auto config = [&] {
    TVODRecord rec;
    site->GetProperty(kTavelIfPropConfig, rec);
    return std::string(ValueAsText(rec));
  };
  ASSERT_TRUE(RunUntil([&] { return config() == "04050914000000000002"; }, 3000))
      << config() << "\n" << Log();
  for (int p : {1, 2, 3, 10}) {
    ASSERT_TRUE(RunUntil([&] { return site->Place(p) && site->Place(p)->Connected(); }, 3000))
        << p << "\n" << Log();
  }
  EXPECT_EQ(site->Place(4)->ClassID(), 212);

  // A DI count from the module, then a preset that goes out once and comes
  // back.
  auto* di1 = NodCast<TNodRessTavelDI>(NodCast<TNodRessTAVELIO>(site->Place(1))->ChannelPoint(1));
  ASSERT_NE(di1, nullptr);
  di1->SetBoolean(true);
  Tell("TDI 0x2000 1 1 1 500");
  ASSERT_TRUE(RunUntil([&] { return di1->CountIndex() == 500 && di1->Input(); }, 3000)) << Log();
  Set(di1, kTavelDIPropCountIndex, 1234);
  ASSERT_TRUE(RunUntil([&] { return LogHas("sub=1608" "0cd2040000"); }, 3000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return di1->CountIndex() == 1234 && !di1->PresetPending(); }, 3000));

  // DO Kind 2 with Delay 250: the module is asked for a 25 (x10 ms) pulse.
  auto* do1 = NodCast<TNodRessTavelDO>(NodCast<TNodRessTAVELIO>(site->Place(2))->ChannelPoint(1));
  ASSERT_NE(do1, nullptr);
  Set(do1, kTavelDOPropKind, 2);
  Set(do1, kTavelDOPropDelay, 250);
  do1->SetBoolean(true);
  TVODRecord on;
  MakeValueBoolean(on, true);
  do1->InLink()->SetValue(on);
  ASSERT_TRUE(RunUntil([&] { return LogHas("place=2 sub=0e08091900"); }, 3000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return do1->BackValue(); }, 3000));

  // AI "0-20 mA": 123456 from the module reads 12.3456.
  auto* ai1 = NodCast<TNodRessTavelAI>(NodCast<TNodRessTAVELIO>(site->Place(3))->ChannelPoint(1));
  ASSERT_NE(ai1, nullptr);
  Set(ai1, kTavelAIPropConvert, 2);
  ai1->SetBoolean(true);
  Tell("TAI 0x2000 3 1 123456");
  ASSERT_TRUE(RunUntil([&] { return ai1->Measure() > 12.3 && !ai1->InvalidMeasure(); }, 3000))
      << Log();
  EXPECT_DOUBLE_EQ(ai1->Measure(), 12.3456);

  // The power module's battery.
  auto* power = NodCast<TNodRessTAVEL508x>(site->Place(10));
  ASSERT_NE(power, nullptr);
  ASSERT_TRUE(RunUntil([&] { return power->Reading().BattTenths == 137; }, 3000));
  TVODRecord rec;
  power->GetProperty(39, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 13.7);
  EXPECT_TRUE(power->Reading().UserPowerOn) << "UserPower starts on";
  EXPECT_EQ(net->Endpoint()->ErrorCount(), 0u);
}

// The regulation's points on module channels: a valve on a 502's pair of
// outputs, a regulated output on a 511, a pilot wire driven by its input on
// a 519; each module echoes what it drives.
TEST_F(TavelStackNetworkTest, RegulatedPointsDriveTheirModulesAndReadTheirEchoes) {
  TNodRessTAVEL507* site = Interface("0x2000:1=5,2=9,3=15");
  ASSERT_NE(site, nullptr);
  site->ToggleSearch();
  for (int p : {1, 2, 3}) {
    ASSERT_TRUE(RunUntil([&] { return site->Place(p) && site->Place(p)->Connected(); }, 3000))
        << p << "\n" << Log();
  }
  auto module = [&](int p) { return NodCast<TNodRessTAVELIO>(site->Place(p)); };
  module(1)->ChooseChannel(1, kClassIdTavelPIDSVA);
  module(2)->ChooseChannel(3, kClassIdTavelAVA);
  module(3)->ChooseChannel(1, kClassIdTavelFPDirect);
  auto* valve = NodCast<TNodRessTavelPID_SVA>(module(1)->ChannelPoint(1));
  auto* av = NodCast<TNodRessTavelAVA>(module(2)->ChannelPoint(3));
  auto* fp = NodCast<TNodRessTavelFPDirect>(module(3)->ChannelPoint(1));
  ASSERT_TRUE(valve != nullptr && av != nullptr && fp != nullptr);

  // The valve opens for 3 s: 0x09 and 300 once, and the module says it opens.
  valve->SetBoolean(true);
  Pass(100);
  valve->SetCommand(30);
  bool opened = false;
  ASSERT_TRUE(RunUntil([&] { return opened |= valve->OpenOut(); }, 3000)) << Log();
  EXPECT_TRUE(LogHas("place=1 sub=0e08092c0104")) << Log();

  // The regulated output forced open: 100 % as 20000 µA, the module drives
  // the same signal.
  Set(av, kTavelAVAPropConvert, 1);
  av->SetBoolean(true);
  Set(av, kPidPropManual, kPidForcedOpen);
  ASSERT_TRUE(RunUntil([&] { return LogHas("41204e0000"); }, 3000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return !av->Fault(); }, 3000));

  // The pilot wire follows its input; the echoes agree, so no fault.
  fp->SetBoolean(true);
  TVODRecord order;
  MakeValueLong(order, 1);
  fp->PropertyNode(kTavelFPDirectPropInLink)->SetValue(order);
  ASSERT_TRUE(RunUntil([&] { return LogHas("place=3 sub=080801"); }, 3000)) << Log();
  RunUntil([] { return false; }, 300);  // a few more exchanges
  EXPECT_EQ(fp->Mode(), 1);
  EXPECT_FALSE(fp->Fault());
  EXPECT_EQ(net->Endpoint()->ErrorCount(), 0u);
}

// IOKind written with a three-point command on a 502's first pair: the
// module is sent the valve's records on both channels (the closing one too,
// whatever the text names for it), and the plain output's record again once
// IOKind names plain outputs.
TEST_F(TavelStackNetworkTest, IOKindWithAThreePointCommandDrivesBothChannelsOfTheValve) {
  TNodRessTAVEL507* site = Interface("0x2000:1=5");
  ASSERT_NE(site, nullptr);
  site->ToggleSearch();
  ASSERT_TRUE(RunUntil([&] { return site->Place(1) && site->Place(1)->Connected(); }, 3000))
      << Log();
  auto* m = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(m, nullptr);

  SetText(m, kTavelIOPropIOKind, "[000000E8]|[000000E2]|[000000E2]|[000000E2]|");
  auto* valve = NodCast<TNodRessTavel_SVA>(m->ChannelPoint(1));
  ASSERT_NE(valve, nullptr);
  EXPECT_EQ(m->ChannelPoint(2), nullptr);
  valve->SetBoolean(true);
  Pass(100);
  // Closing by 30: the second channel gets 0x09 and 300 ms once, the first
  // stays idle, and the module's echo of the second channel is Close.
  valve->SetCommand(-30);
  bool closed = false;
  ASSERT_TRUE(RunUntil([&] { return closed |= valve->CloseOut(); }, 3000)) << Log();
  EXPECT_TRUE(LogHas("place=1 sub=0e08" "040000" "092c01")) << Log();
  EXPECT_FALSE(valve->OpenOut());

  // Plain outputs again: the valve goes, channel 2 has its own output, and
  // its command reaches the module and comes back.
  SetText(m, kTavelIOPropIOKind, "[000000E2]|[000000E2]|[000000E2]|[000000E2]|");
  EXPECT_EQ(m->ChildByName("SV1"), nullptr);
  auto* do2 = NodCast<TNodRessTavelDO>(m->ChannelPoint(2));
  ASSERT_NE(do2, nullptr);
  EXPECT_EQ(do2->GetName().View(), "DO2");
  do2->SetBoolean(true);
  TVODRecord on;
  MakeValueBoolean(on, true);
  do2->InLink()->SetValue(on);
  ASSERT_TRUE(RunUntil([&] { return LogHas("place=1 sub=0e08" "040000" "050000"); }, 3000))
      << Log();
  ASSERT_TRUE(RunUntil([&] { return do2->BackValue(); }, 3000)) << Log();
  EXPECT_EQ(net->Endpoint()->ErrorCount(), 0u);
}

}  // namespace
