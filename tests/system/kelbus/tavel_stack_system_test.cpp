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
#include "resources/points/point_ids.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

class TavelStackNetworkTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
    ASSERT_TRUE(pair_.Start()) << pair_.Failure();
    char station_side[PATH_MAX];
    char module_side[PATH_MAX];
    ASSERT_NE(realpath(pair_.A().c_str(), station_side), nullptr);
    ASSERT_NE(realpath(pair_.B().c_str(), module_side), nullptr);
    station_side_ = station_side;
    module_side_ = module_side;
    char dir[] = "/tmp/bxtavelXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    work_ = dir;
    log_ = work_ + "/log";
  }

  void TearDown() override {
    StopModules();
    unlink(Control().c_str());
    root.reset();
    pair_.Stop();
    unlink(log_.c_str());
    rmdir(work_.c_str());
    RessFixture::TearDown();
  }

  void StartModules(const std::vector<std::string>& stacks) {
    std::vector<std::string> args = {"python3",    std::string(PEERS_DIR) + "/kelbus_modules.py",
                                     module_side_, log_,
                                     "--control",  Control()};
    for (const std::string& m : stacks) {
      args.push_back("--tavel");
      args.push_back(m);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 1000 && !LogHas("READY"); ++i) usleep(10000);
    ASSERT_TRUE(LogHas("READY")) << "the module simulator did not start";
  }

  void StopModules() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  std::string Control() const { return work_ + "/control"; }
  // Hands the simulator a line of its control file (written whole, then
  // renamed into place) and waits until it took it.
  void Tell(const std::string& line) {
    const std::string tmp = work_ + "/control.tmp";
    {
      std::ofstream out(tmp);
      out << line << "\n";
    }
    ASSERT_EQ(rename(tmp.c_str(), Control().c_str()), 0);
    ASSERT_TRUE(RunUntil([&] { return LogHas("CONTROL " + line); }, 3000)) << line;
  }

  TNodNetKlBMaster* AddMaster() {
    auto* net =
        NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", true));
    net->SetChildText(kKelBusNetPropFormat, station_side_ + "|96000");
    net->SetBoolean(true);
    net_ = net;
    return net;
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool LogHas(std::string_view text) const { return Log().find(text) != std::string::npos; }

  // Scheduler passes of 10 ms until done holds, at most max_passes. While a
  // request waits for its answer and the simulator runs, a pass waits (a
  // little) for the answer's bytes, so a slow simulator on a loaded machine
  // does not look like a silent module to the station's clock.
  bool RunUntil(const std::function<bool()>& done, int max_passes) {
    for (int i = 0; i < max_passes; ++i) {
      if (done()) return true;
      Pass(10);
      if (pid_ > 0 && net_ != nullptr && net_->Endpoint() != nullptr &&
          net_->Phase() == kKelBusPhaseWaitAnswer) {
        WaitForFd(net_->Endpoint()->HostFd(), false, 5);
      } else {
        usleep(300);
      }
    }
    return done();
  }

  TPtyPair pair_;
  pid_t pid_ = -1;
  TNodNetKlBMaster* net_ = nullptr;
  std::string station_side_;
  std::string module_side_;
  std::string work_;
  std::string log_;
};

constexpr uint32_t kInterfaceVID = 0x2000;

TEST_F(TavelStackNetworkTest, SearchMakesTheStackAndChannelRecordsTravelBothWays) {
  StartModules({"0x2000:1=4,2=5,3=9,4=20,10=2"});
  TNodNetKlBMaster* net = AddMaster();
  Pass(10);
  ASSERT_NE(net->Endpoint(), nullptr) << net->StatusErrorText();
  TNodRessTAVEL507* site = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (net->Folder() == nullptr) return false;
        site = NodCast<TNodRessTAVEL507>(net->Folder()->SiteOfVID(kInterfaceVID));
        return site != nullptr && site->Connected();
      },
      3000))
      << Log();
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

}  // namespace
