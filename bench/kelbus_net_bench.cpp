// One polling turn of the field-bus master over 32 modules, against the
// module simulator (tests/peers/kelbus_modules.py) on the other end of a
// socat pty pair. Each module has eight inputs, so each read answer carries
// 16 data bytes.
//
// The station's clock follows real time here (each pass advances it by the
// time that really passed), and a pass waits for the port's readiness (at
// most 10 ms, the tick) before it runs, as the station's loop wakes on the
// port. Items: exchanges (one request and its answer); the counters give
// the turn in ms and the frames per second both ways.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/links_registry.h"

namespace {

constexpr int kModules = 32;

struct TBusStation : TBenchStation {
  TBusStation() {
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    if (!pair.Start()) return;
    char station_side[PATH_MAX];
    char module_side[PATH_MAX];
    if (realpath(pair.A().c_str(), station_side) == nullptr ||
        realpath(pair.B().c_str(), module_side) == nullptr) {
      return;
    }
    char dir[] = "/tmp/bxkelbenchXXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    work = dir;
    log = work + "/log";
    std::vector<std::string> args = {"python3", std::string(BRIXY_PEERS_DIR) + "/kelbus_modules.py",
                                     module_side, log};
    for (int i = 1; i <= kModules; ++i) {
      args.push_back("--module");
      args.push_back(std::to_string(0x100 + i) + ":8,0,0,0,0:0");
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return;
    for (int i = 0; i < 1000 && !LogHas("READY"); ++i) usleep(10000);
    for (int i = 0; i < 300; ++i) Pass();  // the resources' first seconds
    net =
        NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", true));
    net->SetChildText(kKelBusNetPropFormat, std::string(station_side) + "|96000");
    net->SetBoolean(true);
    RealPass();
    // Every module found, enrolled and connected.
    for (int i = 0; i < 20000 && !Ready(); ++i) RealPass();
  }
  ~TBusStation() {
    root.reset();
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pair.Stop();
    unlink(log.c_str());
    rmdir(work.c_str());
  }

  bool LogHas(std::string_view text) const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find(text) != std::string::npos;
  }
  bool Ready() const {
    return net != nullptr && net->Folder() != nullptr && net->Folder()->Count() == kModules &&
           net->Folder()->CountOk() == kModules;
  }

  // One pass on real time, woken by the port's readiness (at most 10 ms).
  void RealPass() {
    if (net != nullptr && net->Endpoint() != nullptr) {
      WaitForFd(net->Endpoint()->HostFd(), false, 10);
    }
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    last = now;
    clock.Advance(ms < 1 ? 1 : ms);
    ClockTick();
    root->RunTasks();
  }

  TPtyPair pair;
  pid_t pid = -1;
  std::string work;
  std::string log;
  TNodNetKlBMaster* net = nullptr;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

TBusStation& Station() {
  static TBusStation station;
  return station;
}

void BM_KelBusPollTurn32(benchmark::State& state) {
  TBusStation& s = Station();
  if (!s.Ready()) {
    state.SkipWithError("the 32 simulated modules were not all connected");
    return;
  }
  TNodRessKelBusFolder* folder = s.net->Folder();
  TNodRessKelBusSite* first = nullptr;
  for (TNod* n = folder->FirstChild(); n != nullptr && first == nullptr; n = n->NextSibling()) {
    first = NodCast<TNodRessKelBusSite>(n);
  }
  const uint32_t tx0 = s.net->Endpoint()->StatsA().TX;
  const uint32_t rx0 = s.net->Endpoint()->StatsA().RX;
  int64_t passes = 0;
  for (auto _ : state) {
    // From the first site's poll to its next one: one whole turn.
    while (folder->CurrentSite() == first) {
      s.RealPass();
      ++passes;
    }
    while (folder->CurrentSite() != first) {
      s.RealPass();
      ++passes;
    }
  }
  state.SetItemsProcessed(state.iterations() * kModules);
  state.counters["tx_frames"] =
      benchmark::Counter(s.net->Endpoint()->StatsA().TX - tx0, benchmark::Counter::kIsRate);
  state.counters["rx_frames"] =
      benchmark::Counter(s.net->Endpoint()->StatsA().RX - rx0, benchmark::Counter::kIsRate);
  state.counters["passes_per_turn"] =
      benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
  state.counters["loop_average_ms"] = folder->LoopAverage();
  state.counters["port_errors"] = s.net->Endpoint()->ErrorCount();
}
BENCHMARK(BM_KelBusPollTurn32)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
