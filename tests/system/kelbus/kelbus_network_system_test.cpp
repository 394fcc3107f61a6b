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
#include <memory>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_net_pages.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/host/host_loop.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_monitor.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/points/point_ids.h"
#include "resources/ress_test_fixture.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"

namespace {

class KelBusNetworkTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void StartModules(const std::vector<std::string>& modules) {
    StartSimulator("--module", modules);
  }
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
  TNodRessKelBusFolder* bus = AllConnected(net, 2);
  ASSERT_NE(bus, nullptr);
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

// A brixBox carrier tells its slots in its identification answer: its site
// makes the points of the modules in them, named by slot, and they read
// and write the carrier's channels like any module's.
TEST_F(KelBusNetworkTest, ACarriersSlotModulesBecomePointsThatReadAndWrite) {
  StartModules({"9:4,4,0,0,0:7:0x10:1.0.2"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  auto* carrier = ConnectedSite<TNodRessKelBusSite>(net, 9);
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->TypeIndex(), kKelBusCarrierIndex);
  ASSERT_EQ(carrier->ChannelCount(), 8u);
  EXPECT_EQ(carrier->Channel(2)->GetName().View(), "TAVEL01_DI2");
  EXPECT_EQ(carrier->ChannelVariant(2), 1);
  auto* di2 = NodCast<TNodRessKelBus_DI>(carrier->Channel(2));
  auto* do1 = NodCast<TNodRessKelBus_DO>(carrier->Channel(5));
  ASSERT_NE(di2, nullptr);
  ASSERT_NE(do1, nullptr);
  EXPECT_EQ(do1->GetName().View(), "TAVEL03_DO1");
  EXPECT_EQ(carrier->ChannelVariant(5), 2);
  di2->SetBoolean(true);
  do1->SetBoolean(true);
  Tell("DI 9 2 1");
  ASSERT_TRUE(RunUntil([&] { return di2->Input(); }, 3000)) << Log();
  TVODRecord on;
  MakeValueBoolean(on, true);
  do1->PropertyNode(kDigPropInLink)->SetValue(on);
  ASSERT_TRUE(RunUntil([&] { return LogHas("WRITE cmd=6 vid=9 data=01000000"); }, 3000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return do1->BackValue(); }, 3000));
}

// A valve module (4SVA, version 2.0) and a pilot-wire module: the valves'
// strokes go out in the regulation write and their movements come back;
// the pilot wire's order is written until the module echoes it; a valve
// channel turned into two outputs writes them in the digital write.
TEST_F(KelBusNetworkTest, ValvesAndPilotWiresTakeTheirWritesAndTheModulesReportBack) {
  RegisterResourcesOutputsClasses();
  StartModules({"5:0,0,0,0,0:3:0x20", "6:7,0,1,0,0:143"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  TNodRessKelBusFolder* bus = AllConnected(net, 2);
  ASSERT_NE(bus, nullptr);
  TNodRessKelBusSite* valves = bus->SiteOfVID(5);
  TNodRessKelBusSite* wires = bus->SiteOfVID(6);
  ASSERT_EQ(valves->TypeIndex(), 15u);
  ASSERT_EQ(wires->TypeIndex(), 39u);
  auto* sv1 = NodCast<TNodRessKelBus_PID_SVA>(valves->Channel(1));
  auto* sv2 = NodCast<TNodRessKelBus_PID_SVA>(valves->Channel(2));
  auto* fp = NodCast<TNodRessKelBus_FP>(wires->Channel(9));
  ASSERT_NE(sv1, nullptr);
  ASSERT_NE(sv2, nullptr);
  ASSERT_NE(fp, nullptr);

  // New valves close fully first: one write for the four, then the module
  // reports the movements.
  ASSERT_TRUE(
      RunUntil([&] { return LogHas("WRITE cmd=11 vid=5 data=030ffb50fb50fb50fb50"); }, 3000))
      << Log();
  ASSERT_TRUE(RunUntil([&] { return sv1->Movement() == -1200 && sv1->CloseOut(); }, 3000));
  sv2->SetCommand(300);
  ASSERT_TRUE(
      RunUntil([&] { return LogHas("WRITE cmd=11 vid=5 data=03020000012c00000000"); }, 3000))
      << Log();
  ASSERT_TRUE(RunUntil([&] { return sv2->Movement() == 300 && sv2->OpenOut(); }, 3000));
  EXPECT_EQ(sv1->Movement(), -1200);

  // The pilot wire at rest (Stop, 3), then forced to Reduced (1).
  ASSERT_TRUE(RunUntil([&] { return LogHas("WRITE cmd=8 vid=6 data=0003"); }, 3000)) << Log();
  fp->SetBoolean(true);
  TVODRecord reduced;
  MakeValueLong(reduced, kFpReduced);
  fp->SetProperty(kFpPropManual, reduced);
  ASSERT_TRUE(RunUntil([&] { return LogHas("WRITE cmd=8 vid=6 data=0001"); }, 3000)) << Log();
  // Echoed: the writes stop.
  RunUntil([] { return false; }, 50);
  const size_t writes = Log().size();
  RunUntil([] { return false; }, 50);
  EXPECT_EQ(Log().substr(writes).find("WRITE cmd=8"), std::string::npos);

  // The fourth valve channel as two outputs, the first forced on.
  valves->SetChannelOption(4, true);
  ASSERT_TRUE(
      RunUntil([&] { return NodCast<TNodRessKelBus_SV2DO>(valves->Channel(4)) != nullptr; }, 300));
  auto* two = NodCast<TNodRessKelBus_SV2DO>(valves->Channel(4));
  two->SetBoolean(true);
  TVODRecord on;
  MakeValueLong(on, 1);
  two->SetProperty(kDoPropDO1Manual, on);
  ASSERT_TRUE(RunUntil([&] { return LogHas("WRITE cmd=6 vid=5 data=0000000000000100"); }, 3000))
      << Log();
}

// With several masters (MultiM) the master listens for 3 s before it drives
// the bus. Offered to a station that does not share its bus, the token is
// refused with status 2 and the scan goes on at once (no module error); a
// station that takes it (status 1) leaves the bus to it: the master
// listens, and drives again once the bus has been silent for 3 s.
TEST_F(KelBusNetworkTest, ATokenRefusedKeepsTheScanAndATokenTakenHandsTheBusOver) {
  StartModules({"1:8,0,0,0,0:0"});
  auto* net =
      NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", true));
  net->SetChildText(kKelBusNetPropFormat, station_side_ + "|96000");
  Set(net, kKelBusNetPropMultiM, 1);
  net->SetBoolean(true);
  net_ = net;
  ASSERT_TRUE(RunUntil([&] { return net->Phase() == kKelBusPhaseWaitSilence; }, 3000));
  ASSERT_TRUE(RunUntil([&] { return net->Folder() != nullptr; }, 3000)) << Log();
  TNodRessKelBusFolder* bus = net->Folder();
  ASSERT_TRUE(RunUntil([&] { return bus->CountOk() == 1; }, 3000)) << Log();

  // Another station on the bus: a site of type code 192, connected.
  constexpr uint32_t kStation = 0x00090001;
  TNodRessKelBusSite* station =
      KelBusSiteFactory(*bus, KelBusIdentityOf(kKelBusMasterIndex, kStation));
  ASSERT_NE(station, nullptr);
  ASSERT_TRUE(station->IsStation());
  ASSERT_TRUE(RunUntil([&] { return station->Connected(); }, 100));

  // Its identification answer, heard while scanning, makes the offer.
  const auto offer = [&] {
    EXPECT_TRUE(RunUntil([&] { return net->Phase() == kKelBusPhaseScan; }, 200));
    std::string identification;
    KelBusFrame(kKelBusIdentify | kKelBusAnswerBit, kStation,
                std::string(reinterpret_cast<const char*>(station->Identity().Bytes.data()) +
                                TKelBusIdentity::kVersion,
                            8),
                identification);
    std::string reply;
    net->HandleFrame(identification, reply);
    std::string token;
    KelBusFrame(kKelBusToken, kStation, KelBusVIDBytes(net->OwnVID()) + std::string(1, '\0'),
                token);
    EXPECT_EQ(reply, token);
    EXPECT_EQ(net->Phase(), kKelBusPhaseWaitAckToken);
  };
  const auto status = [&](uint8_t value) {
    std::string frame;
    KelBusFrame(kKelBusStatus | kKelBusAnswerBit, kStation, std::string(1, char(value)), frame);
    std::string reply;
    net->HandleFrame(frame, reply);
    EXPECT_TRUE(reply.empty());
  };
  // How many reads of the module the simulator heard.
  const auto reads = [&] {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find("REQ cmd=4 vid=1 "); at != std::string::npos;
         at = log.find("REQ cmd=4 vid=1 ", at + 1)) {
      ++n;
    }
    return n;
  };

  offer();
  status(kKelBusTokenRefused);
  EXPECT_EQ(net->Phase(), kKelBusPhaseScan);
  EXPECT_EQ(net->Endpoint()->Mode(), TComKelBUS::kModeMasterOn);
  const size_t before = reads();
  // The module is read again within the 3 s a listening master would wait.
  ASSERT_TRUE(RunUntil([&] { return reads() > before; }, 200)) << Log();
  EXPECT_EQ(station->ErrorBits(), 0) << "a refusal is no module error";

  offer();
  status(kKelBusStatusAccepted);
  EXPECT_EQ(net->Phase(), kKelBusPhaseWaitSilence);
  EXPECT_EQ(net->Endpoint()->Mode(), TComKelBUS::kModeMasterOff);
  // It sends nothing while it listens (the last answer may still come in).
  RunUntil([] { return false; }, 20);
  const size_t taken = reads();
  RunUntil([] { return false; }, 150);
  EXPECT_EQ(reads(), taken);
  EXPECT_EQ(net->Phase(), kKelBusPhaseWaitSilence);
  // Nobody drives here: after 3 s of silence the master takes the bus back.
  ASSERT_TRUE(RunUntil([&] { return net->Phase() == kKelBusPhaseScan; }, 600));
  ASSERT_TRUE(RunUntil([&] { return reads() > taken; }, 300)) << Log();
}

// The Wink switch of a module's page: the module is told once to wink
// (command 27) and once to stop (28), between its reads; it acknowledges
// both, and the other module is told nothing.
TEST_F(KelBusNetworkTest, AWinkedModuleIsToldOnceToWinkAndOnceToStop) {
  StartModules({"1:8,0,0,0,0:0", "3:2,2,3,1,0:0"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  TNodRessKelBusFolder* bus = AllConnected(net, 2);
  ASSERT_NE(bus, nullptr);
  TNodRessKelBusSite* site = bus->SiteOfVID(1);
  const auto count = [&](std::string_view what) { return LogCount(what); };
  const auto reads_after = [&](size_t before) {
    return RunUntil([&] { return count("REQ cmd=4 vid=1 ") > before + 2; }, 500);
  };

  Set(site, kKelBusSitePropWink, 1);
  ASSERT_TRUE(RunUntil([&] { return LogHas("REQ cmd=27 vid=1 "); }, 500)) << Log();
  ASSERT_TRUE(reads_after(count("REQ cmd=4 vid=1 "))) << Log();
  EXPECT_EQ(count("REQ cmd=27 vid=1 "), 1u);
  EXPECT_EQ(count("REQ cmd=28 "), 0u);

  Set(site, kKelBusSitePropWink, 0);
  ASSERT_TRUE(RunUntil([&] { return LogHas("REQ cmd=28 vid=1 "); }, 500)) << Log();
  ASSERT_TRUE(reads_after(count("REQ cmd=4 vid=1 "))) << Log();
  EXPECT_EQ(count("REQ cmd=28 vid=1 "), 1u);
  EXPECT_EQ(count("REQ cmd=27 "), 1u) << "none for the other module";
  // Both were acknowledged: no module error, still connected.
  EXPECT_TRUE(site->Connected());
  EXPECT_EQ(site->ErrorBits(), 0);
  EXPECT_FALSE(site->HasErrors());
}

// The port's readiness runs the exchange between the station's ticks: with
// the link loop watching the port and no scheduler pass at all, each answer
// brings the next module's request at once (the sites had theirs ready).
TEST_F(KelBusNetworkTest, AnAnswerBringsTheNextRequestWithoutWaitingForATick) {
  THostLoop* loop = WatchPortsWithALoop();
  ASSERT_NE(loop, nullptr);
  StartModules({"1:8,0,0,0,0:0", "2:8,0,0,0,0:0", "3:8,0,0,0,0:0"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  TNodRessKelBusFolder* bus = AllConnected(net, 3);
  ASSERT_NE(bus, nullptr);
  TNodRessKelBusSite* sites[] = {bus->SiteOfVID(1), bus->SiteOfVID(2), bus->SiteOfVID(3)};
  // A request in flight, the two other sites' requests made.
  ASSERT_TRUE(RunUntil(
      [&] {
        if (net->Phase() != kKelBusPhaseWaitAnswer) return false;
        int ready = 0;
        for (TNodRessKelBusSite* s : sites) ready += s->RequestPrepared() ? 1 : 0;
        return ready == 2;
      },
      1000));
  const auto reads = [&](const TNodRessKelBusSite* s) {
    return LogCount("REQ cmd=4 vid=" + std::to_string(s->VID()) + " ");
  };
  std::vector<std::pair<TNodRessKelBusSite*, size_t>> ready;
  for (TNodRessKelBusSite* s : sites) {
    if (s->RequestPrepared()) ready.emplace_back(s, reads(s));
  }
  const auto all_read = [&] {
    for (const auto& [s, before] : ready) {
      if (reads(s) <= before) return false;
    }
    return true;
  };
  // The loop alone: its ticks reach no tree (no handler), only readiness
  // reaches the network.
  for (int i = 0; i < 300 && !all_read(); ++i) loop->RunOnce(10);
  EXPECT_TRUE(all_read()) << Log();
  for (const auto& [s, before] : ready) {
    EXPECT_FALSE(s->RequestPrepared()) << s->VID();
    EXPECT_EQ(reads(s), before + 1) << s->VID();
  }
}

// Discovery between ticks: more modules than the discovery ring holds (30)
// answer one after the other on the port's readiness, far faster than the
// tick makes their sites; every one is enrolled and gets its site.
TEST_F(KelBusNetworkTest, ModulesFoundBetweenTicksAllGetTheirSites) {
  THostLoop* loop = WatchPortsWithALoop();
  ASSERT_NE(loop, nullptr);
  constexpr int kModules = 36;
  std::vector<std::string> modules;
  for (int i = 1; i <= kModules; ++i) modules.push_back(std::to_string(0x200 + i) + ":8,0,0,0,0:0");
  StartModules(modules);
  TNodNetKlBMaster* net = AddMaster();
  const auto all_found = [&] {
    return net->Folder() != nullptr && net->Folder()->Count() == kModules &&
           net->Folder()->CountOk() == kModules;
  };
  // Passes far apart, the port served on its readiness in between.
  for (int round = 0; round < 600 && !all_found(); ++round) {
    for (int i = 0; i < 60; ++i) loop->RunOnce(1);
    Pass(10);
  }
  ASSERT_TRUE(all_found()) << (net->Folder() != nullptr ? net->Folder()->Count() : -1) << " "
                           << (net->Folder() != nullptr ? static_cast<int>(net->DiscoveryPending()) : -1)
                           << " phase " << int(net->Phase()) << "\n"
                           << Log().substr(0, 3000);
}

// A module at a typed VID takes over a site (Replace): the new module is told
// what the site's Wink says (to wink when it is on; to stop when the site's
// Wink is off but the module winked under its own site), and the module that
// left is told nothing more, not even the request its site had ready.
struct TReplaceWinkCase {
  const char* what;
  bool site_winks;
  bool module_winks;
  const char* told;  // what the new module hears once
};

class KelBusReplaceWinkTest : public KelBusNetworkTest,
                              public ::testing::WithParamInterface<TReplaceWinkCase> {};

TEST_P(KelBusReplaceWinkTest, TheNewModuleIsToldTheSitesWink) {
  const TReplaceWinkCase& c = GetParam();
  StartModules({"1:8,0,0,0,0:0", "5:8,0,0,0,0:0"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  TNodRessKelBusFolder* bus = AllConnected(net, 2);
  ASSERT_NE(bus, nullptr);
  TNodRessKelBusSite* site = bus->SiteOfVID(1);
  TNodRessKelBusSite* module = bus->SiteOfVID(5);
  const auto count = [&](std::string_view what) { return LogCount(what); };
  if (c.site_winks) {
    Set(site, kKelBusSitePropWink, 1);
    ASSERT_TRUE(RunUntil([&] { return LogHas("REQ cmd=27 vid=1 "); }, 500)) << Log();
  }
  if (c.module_winks) {
    Set(module, kKelBusSitePropWink, 1);
    ASSERT_TRUE(RunUntil([&] { return LogHas("REQ cmd=27 vid=5 "); }, 500)) << Log();
  }
  // The old module leaves the bus. Once the master waits for the new one,
  // every request it sent the old one is in the simulator's log.
  Tell("MUTE 1");
  ASSERT_TRUE(RunUntil(
      [&] {
        return net->Phase() == kKelBusPhaseWaitAnswer && bus->CurrentSite() == module;
      },
      500));
  const size_t to_old = count(" vid=1 ");
  const size_t told_before = count(c.told);
  ASSERT_EQ(KelBusReplaceModule(*bus, site, KelBusVIDText(5)), 0u);
  EXPECT_EQ(site->VID(), 5u);
  EXPECT_EQ(site->Wink(), c.site_winks);
  ASSERT_TRUE(RunUntil([&] { return count(c.told) > told_before; }, 500)) << Log();
  // Some reads of the new module later: told once, the old one nothing.
  const size_t reads = count("REQ cmd=4 vid=5 ");
  ASSERT_TRUE(RunUntil([&] { return count("REQ cmd=4 vid=5 ") > reads + 3; }, 1000)) << Log();
  EXPECT_EQ(count(c.told), told_before + 1);
  EXPECT_EQ(count(" vid=1 "), to_old) << Log();
  EXPECT_EQ(bus->SiteOfVID(1), nullptr);
  EXPECT_EQ(bus->SiteOfVID(5), site);
  EXPECT_TRUE(site->Connected());
  EXPECT_EQ(site->ErrorBits(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KelBusReplaceWinkTest,
    ::testing::Values(TReplaceWinkCase{"SiteWinking", true, false, "REQ cmd=27 vid=5 "},
                      TReplaceWinkCase{"ModuleWinking", false, true, "REQ cmd=28 vid=5 "}),
    [](const ::testing::TestParamInfo<TReplaceWinkCase>& info) { return info.param.what; });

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
