// Two masters on one bus (MultiM on both): two master networks, each on its
// own pseudo-terminal, and the module simulator on a third, joined by a
// byte hub (tests/peers/byte_hub.py) so that whatever one writes the
// others read, as on the shared line.
//
// Each master finds the module and the other station; the token goes back
// and forth (a master offers it when its scan reaches the other station's
// site, and listens once it is taken), only the master holding it drives
// the bus, and each reads the module in its turn.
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
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/flash/hardware_header.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"

namespace {

constexpr uint32_t kStationA = 0x00090001;
constexpr uint32_t kStationB = 0x00090002;

class KelBusTwoMastersTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void SetUp() override {
    KelBusSimulatorFixture::SetUp();
    if (HasFatalFailure()) return;
    serial_ = StationHardwareHeader().Serial;
    ASSERT_TRUE(pair_b_.Start()) << pair_b_.Failure();
    ASSERT_TRUE(pair_m_.Start()) << pair_m_.Failure();
    // The fixture's pair now joins station A to the hub; the simulator
    // takes the third pair's other end.
    hub_a_ = module_side_;
    module_side_ = Real(pair_m_.A());
    hub_log_ = work_ + "/hub";
    std::vector<std::string> args = {"python3",
                                     std::string(PEERS_DIR) + "/byte_hub.py",
                                     hub_log_,
                                     "A=" + hub_a_,
                                     "B=" + Real(pair_b_.B()),
                                     "M=" + Real(pair_m_.B())};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&hub_pid_, "python3", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 1000 && !HubReady(); ++i) usleep(10000);
    ASSERT_TRUE(HubReady()) << "the byte hub did not start";
  }

  void TearDown() override {
    if (hub_pid_ > 0) {
      kill(hub_pid_, SIGTERM);
      waitpid(hub_pid_, nullptr, 0);
    }
    unlink(hub_log_.c_str());
    StationHardwareHeader().Serial = serial_;
    KelBusSimulatorFixture::TearDown();
    pair_b_.Stop();
    pair_m_.Stop();
  }

  static std::string Real(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
  }
  std::string HubLog() const {
    std::ifstream in(hub_log_);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
  }
  bool HubReady() const {
    std::ifstream in(hub_log_);
    std::string line;
    return std::getline(in, line) && line == "READY";
  }

  // A master network with MultiM on, its station's serial number vid, on
  // the device.
  TNodNetKlBMaster* Master(const char* name, uint32_t vid, const std::string& device) {
    StationHardwareHeader().Serial = vid;
    auto* net =
        NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), name, true));
    net->SetChildText(kKelBusNetPropFormat, device + "|96000");
    Set(net, kKelBusNetPropMultiM, 1);
    net->SetBoolean(true);
    return net;
  }

  static bool Drives(TNodNetKlBMaster* net) {
    const uint8_t p = net->Phase();
    return net->Endpoint() != nullptr && net->Endpoint()->Mode() == TComKelBUS::kModeMasterOn &&
           (p == kKelBusPhaseInitIdent || p == kKelBusPhaseGetIdent || p == kKelBusPhaseScan ||
            p == kKelBusPhaseWaitAnswer);
  }

  // One pass of 10 ms for both networks; then, while either waits for an
  // answer, a moment for the bytes to come through the hub.
  void Step() {
    Pass(10);
    for (TNodNetKlBMaster* net : {a_, b_}) {
      if (net->Endpoint() == nullptr) continue;
      const uint8_t p = net->Phase();
      if (p == kKelBusPhaseWaitAnswer || p == kKelBusPhaseWaitAckToken) {
        WaitForFd(net->Endpoint()->HostFd(), false, 5);
        return;
      }
    }
    usleep(300);
  }

  // Steps until done holds (at most max steps), keeping count of the
  // handovers (a master whose offer was taken) and of the steps where both
  // drove the bus after the first handover.
  bool StepUntil(const std::function<bool()>& done, int max) {
    for (int i = 0; i < max; ++i) {
      if (done()) return true;
      Step();
      for (int k = 0; k < 2; ++k) {
        TNodNetKlBMaster* net = k == 0 ? a_ : b_;
        const uint8_t p = net->Phase();
        if (last_phase_[k] == kKelBusPhaseWaitAckToken && p == kKelBusPhaseWaitSilence) {
          ++handovers_[k];
        }
        last_phase_[k] = p;
      }
      if (handovers_[0] + handovers_[1] > 0 && Drives(a_) && Drives(b_)) ++both_drive_;
    }
    return done();
  }

  static TNodRessKelBusSite* SiteOf(TNodNetKlBMaster* net, uint32_t vid) {
    return net->Folder() != nullptr ? net->Folder()->SiteOfVID(vid) : nullptr;
  }

  TPtyPair pair_b_;
  TPtyPair pair_m_;
  std::string hub_a_;
  std::string hub_log_;
  pid_t hub_pid_ = -1;
  uint32_t serial_ = 0;
  TNodNetKlBMaster* a_ = nullptr;
  TNodNetKlBMaster* b_ = nullptr;
  int handovers_[2] = {0, 0};
  uint8_t last_phase_[2] = {0, 0};
  int both_drive_ = 0;
};

TEST_F(KelBusTwoMastersTest, TheTokenGoesBackAndForthAndEachMasterReadsTheModuleInItsTurn) {
  StartSimulator("--module", {"1:8,0,0,0,0:0"});
  a_ = Master("KelBUS", kStationA, station_side_);
  b_ = Master("KelBUS2", kStationB, Real(pair_b_.A()));
  Pass(10);
  ASSERT_NE(a_->Endpoint(), nullptr) << a_->StatusErrorText();
  ASSERT_NE(b_->Endpoint(), nullptr) << b_->StatusErrorText();
  EXPECT_EQ(a_->OwnVID(), kStationA);
  EXPECT_EQ(b_->OwnVID(), kStationB);

  // Each finds the module and the other station, each in a folder of its own.
  const auto found = [&] {
    for (auto [net, other] : {std::pair{a_, kStationB}, std::pair{b_, kStationA}}) {
      TNodRessKelBusSite* module = SiteOf(net, 1);
      TNodRessKelBusSite* station = SiteOf(net, other);
      if (module == nullptr || !module->Connected() || station == nullptr ||
          !station->IsStation()) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(StepUntil(found, 20000))
      << "A phase " << int(a_->Phase()) << " B phase " << int(b_->Phase()) << "\n"
      << Log() << "\nhub:\n"
      << HubLog();
  EXPECT_NE(a_->Folder(), b_->Folder());

  // The token goes both ways, more than once.
  ASSERT_TRUE(StepUntil([&] { return handovers_[0] >= 2 && handovers_[1] >= 2; }, 20000))
      << "handovers A " << handovers_[0] << " B " << handovers_[1] << "\n"
      << Log();
  EXPECT_EQ(both_drive_, 0) << "once the token went round, one master drives at a time";

  // Each master reads the module in its turn: a DI flipped reaches both.
  TNodRess* di_a = SiteOf(a_, 1)->Channel(1);
  TNodRess* di_b = SiteOf(b_, 1)->Channel(1);
  ASSERT_NE(di_a, nullptr);
  ASSERT_NE(di_b, nullptr);
  di_a->SetBoolean(true);
  di_b->SetBoolean(true);
  Tell("DI 1 1 1");
  ASSERT_TRUE(StepUntil(
      [&] {
        return NodCast<TNodRessKelBus_DI>(di_a)->Input() &&
               NodCast<TNodRessKelBus_DI>(di_b)->Input();
      },
      20000))
      << Log();
  EXPECT_EQ(both_drive_, 0);
  EXPECT_TRUE(LogHas("REQ cmd=12 vid=" + std::to_string(kStationA)));
  EXPECT_TRUE(LogHas("REQ cmd=12 vid=" + std::to_string(kStationB)));
}

}  // namespace
