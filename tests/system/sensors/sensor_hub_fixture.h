// What the LAN hub's system tests share: a station tree on a manual clock
// with the resource folder, the host loop and a "LAN" on host sockets, a
// "Terminal" connection (protocol 7) to the hub simulator
// (tests/peers/pelmo_hub.py) on 127.0.0.1, its log and control file, and
// the hub resource bound to that connection.
#pragma once

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/sensors/fieldbus_sensors_subsystem.h"
#include "fieldbus/sensors/ov_bridge.h"
#include "kernel/host/host_loop.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/system/files_hard_for_tests.h"

namespace hub_test {

class HubFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    hard = THard::Create<TFilesHard>();
    RegisterLinksCoreClasses();
    loop = THostLoop::Create();
    ASSERT_NE(loop, nullptr);
    SetLinkHostLoop(loop.get());
    RessFixture::SetUp();
    RegisterFieldbusEnergyClasses();
    RegisterFieldbusSensorsClasses();
    char dir[] = "/tmp/bxpelmohubXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    work_ = dir;
    log_ = work_ + "/log";
  }
  void TearDown() override {
    Stop();
    root.reset();
    loop->DrainDeferred();
    SetLinkHostLoop(nullptr);
    loop.reset();
    unlink(log_.c_str());
    unlink(Control().c_str());
    rmdir(work_.c_str());
    RessFixture::TearDown();
    hard.reset();
  }

  // Starts the simulator with "--sensor ch:serial:type" items; its port.
  uint16_t StartHub(const std::vector<std::string>& sensors) {
    std::vector<std::string> args = {"python3", std::string(PEERS_DIR) + "/pelmo_hub.py", log_,
                                     "--control", Control()};
    for (const std::string& s : sensors) {
      args.push_back("--sensor");
      args.push_back(s);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    for (int i = 0; i < 1000 && !LogHas("READY"); ++i) usleep(10000);
    const std::string log = Log();
    const size_t at = log.find("READY ");
    if (at == std::string::npos) return 0;
    return uint16_t(std::stoi(log.substr(at + 6)));
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  std::string Control() const { return work_ + "/control"; }
  void Tell(const std::string& line) {
    const std::string tmp = work_ + "/control.tmp";
    {
      std::ofstream out(tmp);
      out << line << "\n";
    }
    ASSERT_EQ(rename(tmp.c_str(), Control().c_str()), 0);
    ASSERT_TRUE(RunUntil([&] { return LogHas("CONTROL " + line); }, 3000)) << line;
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool LogHas(std::string_view text) const { return Log().find(text) != std::string::npos; }
  size_t LogCount(std::string_view text) const {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // The LAN, a Terminal client connection to the port and a hub bound to it.
  TNodRessOVBridge* MakeHub(uint16_t port) {
    auto* lan = static_cast<TNodNetTCPEthernet*>(root->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    lan->SetBoolean(true);
    auto* cnx = static_cast<TNodConnexionTCP*>(lan->AddChild(TNodConnexionTCP::StaticClass(), "HUB", true));
    cnx->Setup(true, 2, ":", lan->FullPath(), "", kProtocolTerminal, kCnxModeCustomer);
    cnx->SetDestIPText("127.0.0.1");
    cnx->SetDestPort(port);
    cnx->SetBoolean(true);
    auto* hub = NodCast<TNodRessOVBridge>(folder->CreateByClassID(146, nullptr));
    if (hub == nullptr) return nullptr;
    hub->ConnexionAlias()->SetTargetPath(cnx->FullPath());
    hub->SetBoolean(true);
    return hub;
  }

  // 10 ms passes of the manual clock, each with a short turn of the host
  // loop for the hub's socket, until done holds (at most max_passes).
  bool RunUntil(const std::function<bool()>& done, int max_passes = 20000) {
    for (int i = 0; i < max_passes; ++i) {
      if (done()) return true;
      clock.Advance(10);
      ClockTick();
      root->RunTasks();
      loop->RunOnce(1);
    }
    return done();
  }

  THardPtr<TFilesHard> hard;
  std::unique_ptr<THostLoop> loop;
  pid_t pid_ = -1;
  std::string work_;
  std::string log_;
};

}  // namespace hub_test
