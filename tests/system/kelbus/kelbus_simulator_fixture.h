// What the field-bus system tests share: a station tree on a manual clock,
// a socat pty pair between its KelBUS master and the module simulator
// (tests/peers/kelbus_modules.py), the simulator's log and control file,
// and scheduler passes that wait a little for the simulator's answer.
#pragma once

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "kernel/host/host_loop.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "resources/ress_test_fixture.h"

namespace kelbus_test {

class KelBusSimulatorFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    RegisterMoreClasses();
    ASSERT_TRUE(pair_.Start()) << pair_.Failure();
    char station_side[PATH_MAX];
    char module_side[PATH_MAX];
    ASSERT_NE(realpath(pair_.A().c_str(), station_side), nullptr);
    ASSERT_NE(realpath(pair_.B().c_str(), module_side), nullptr);
    station_side_ = station_side;
    module_side_ = module_side;
    char dir[] = "/tmp/bxkelbusXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    work_ = dir;
    log_ = work_ + "/log";
  }

  void TearDown() override {
    if (loop_) {
      SetLinkHostLoop(nullptr);
      loop_.reset();
    }
    StopModules();
    unlink(Control().c_str());
    root.reset();
    pair_.Stop();
    unlink(log_.c_str());
    rmdir(work_.c_str());
    RessFixture::TearDown();
  }

  // The link loop, watching the ports from here on as the program's does:
  // their readiness runs the exchanges between the passes.
  THostLoop* WatchPortsWithALoop() {
    loop_ = THostLoop::Create();
    if (loop_) SetLinkHostLoop(loop_.get());
    return loop_.get();
  }

  // The classes of a family of modules beside the bus's own.
  virtual void RegisterMoreClasses() {}

  // Starts the simulator with each item after the flag ("--module",
  // "--tavel"), then the further arguments as they are.
  void StartSimulator(std::string_view flag, const std::vector<std::string>& items,
                      const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"python3",    std::string(PEERS_DIR) + "/kelbus_modules.py",
                                     module_side_, log_,
                                     "--control",  Control()};
    for (const std::string& m : items) {
      args.push_back(std::string(flag));
      args.push_back(m);
    }
    args.insert(args.end(), more.begin(), more.end());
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

  // The site of the module at vid on the master's folder once it is
  // connected; nil (and a failure naming the simulator's log) when it is not
  // within 3,000 passes.
  template <class Site>
  Site* ConnectedSite(TNodNetKlBMaster* net, uint32_t vid) {
    Site* site = nullptr;
    EXPECT_TRUE(RunUntil(
        [&] {
          if (net->Folder() == nullptr) return false;
          site = NodCast<Site>(net->Folder()->SiteOfVID(vid));
          return site != nullptr && site->Connected();
        },
        3000, 20))
        << Log();
    return site != nullptr && site->Connected() ? site : nullptr;
  }

  // The master's folder once every one of the modules is connected; nil
  // (and a failure naming the simulator's log) when they are not within
  // 3,000 passes each.
  TNodRessKelBusFolder* AllConnected(TNodNetKlBMaster* net, int32_t modules) {
    const bool made = RunUntil([&] { return net->Folder() != nullptr; }, 3000, 20);
    EXPECT_TRUE(made) << Log();
    if (!made) return nullptr;
    TNodRessKelBusFolder* bus = net->Folder();
    const bool connected = RunUntil(
        [&] { return bus->CountOk() == modules && bus->Count() == modules; }, 3000, 20);
    EXPECT_TRUE(connected) << Log();
    return connected ? bus : nullptr;
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool LogHas(std::string_view text) const { return Log().find(text) != std::string::npos; }
  // How many times the text stands in the simulator's log.
  size_t LogCount(std::string_view text) const {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // Scheduler passes of 10 ms until done holds, at most max_passes. While a
  // request waits for its answer and the simulator runs, a pass waits (a
  // little: answer_wait_ms) for the answer's bytes, so a slow simulator on a
  // loaded machine does not look like a silent module to the station's
  // clock. The waits for modules to connect give it 20 ms (1 s over the
  // 500 ms of a request's time-out); the exchanges the tests time keep 5.
  bool RunUntil(const std::function<bool()>& done, int max_passes, int answer_wait_ms = 5) {
    for (int i = 0; i < max_passes; ++i) {
      if (done()) return true;
      Pass(10);
      if (pid_ > 0 && net_ != nullptr && net_->Endpoint() != nullptr &&
          net_->Phase() == kKelBusPhaseWaitAnswer) {
        WaitForFd(net_->Endpoint()->HostFd(), false, answer_wait_ms);
      } else {
        usleep(300);
      }
    }
    return done();
  }

  TPtyPair pair_;
  std::unique_ptr<THostLoop> loop_;
  pid_t pid_ = -1;
  TNodNetKlBMaster* net_ = nullptr;
  std::string station_side_;
  std::string module_side_;
  std::string work_;
  std::string log_;
};

}  // namespace kelbus_test
