// A TAVEL stack of ten modules behind its interface module, against the
// module simulator (tests/peers/kelbus_modules.py --tavel) on the other end
// of a socat pty pair: nine 505s (seven inputs, 37-byte requests and
// 38-byte replies) and a 508 power module. Figures: the bytes packed per
// command-16 frame, polls per second, the time of a whole module cycle,
// and a 60 KB firmware image sent to one module in 60-byte blocks.
//
// The station's clock follows real time, and a pass waits for the port's
// readiness (at most the 10 ms tick), as in kelbus_net_bench.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_module.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/links_registry.h"
#include "tree/system/memory_hard_for_tests.h"

namespace {

// Must be the same number as the one at the front of the simulator's module list, as Site() looks
// the interface up by it.
constexpr uint32_t kInterfaceVID = 0x3000;
// 61,460 bytes, which is 1,024 blocks of 60 and a rest of 20, so the size does not divide evenly
// into blocks.
constexpr size_t kImageBytes = 60 * 1024 + 20;

// Answers file reads from the map in memory, so the firmware image needs no file on disk. An
// unknown name or a null buffer gives false and changes nothing.
class TFilesHard : public TMemoryHard {
 public:
  bool FileRead(std::string_view name, TBuffer* buffer) override {
    auto it = files.find(std::string(name));
    if (it == files.end() || buffer == nullptr) return false;
    buffer->Clear();
    return buffer->AppendStr(it->second);
  }
};

struct TStackStation : TBenchStation {
  // Every early return leaves net null, so Ready() stays false and the benches report an error
  // instead of running.
  TStackStation() {
    hard = THard::Create<TFilesHard>();
    // resize() keeps this text at the front and fills up to kImageBytes with 'f'.
    std::string image = "TAVEL7DI     ";
    image.resize(kImageBytes, 'f');
    hard->files["fw505.Z9APP"] = image;
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
    if (!pair.Start()) return;
    char station_side[PATH_MAX];
    char module_side[PATH_MAX];
    if (realpath(pair.A().c_str(), station_side) == nullptr ||
        realpath(pair.B().c_str(), module_side) == nullptr) {
      return;
    }
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/bxtavelbenchXXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    work = dir;
    log = work + "/log";
    // The list names modules 1 to 10, the same places Ready() checks; a change to one needs the
    // other changed too.
    std::vector<std::string> args = {"python3", std::string(BRIXY_PEERS_DIR) + "/kelbus_modules.py",
                                     module_side, log, "--tavel",
                                     "0x3000:1=3,2=3,3=3,4=3,5=3,6=3,7=3,8=3,9=3,10=2"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // closing null ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return;
    // Waits up to 10 seconds (1,000 sleeps of 10 ms) for the simulator, then goes on either way.
    for (int i = 0; i < 1000 && !LogHas("READY"); ++i) usleep(10000);
    // Three seconds of station time (300 passes of 10 ms), run without waiting, before the net is
    // added.
    for (int i = 0; i < 300; ++i) Pass();
    net =
        NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", true));
    net->SetChildText(kKelBusNetPropFormat, std::string(station_side) + "|96000");
    net->SetBoolean(true);
    RealPass();
    for (int i = 0; i < 20000 && !Ready(); ++i) RealPass();
  }
  // The tree goes while the simulator, the pty pair and the file store still exist. waitpid reaps
  // the child so that no zombie stays, and the log is deleted before its folder because rmdir
  // takes only an empty one.
  ~TStackStation() {
    root.reset();
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pair.Stop();
    unlink(log.c_str());
    rmdir(work.c_str());
    hard.reset();
  }

  // Reads the whole log again on each call; a log not yet created counts as empty.
  bool LogHas(std::string_view text) const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find(text) != std::string::npos;
  }
  TNodRessTAVEL507* Site() const {
    if (net == nullptr || net->Folder() == nullptr) return nullptr;
    return NodCast<TNodRessTAVEL507>(net->Folder()->SiteOfVID(kInterfaceVID));
  }
  bool Ready() const {
    TNodRessTAVEL507* site = Site();
    if (site == nullptr || !site->Connected()) return false;
    for (uint8_t p = 1; p <= 10; ++p) {
      if (site->Place(p) == nullptr || !site->Place(p)->Connected()) return false;
    }
    return true;
  }

  // Unlike Pass(), this moves the clock by the real time since the last call. Once the port exists
  // it first waits up to 10 ms for input, so an idle line does not spin.
  void RealPass() {
    if (net != nullptr && net->Endpoint() != nullptr) {
      WaitForFd(net->Endpoint()->HostFd(), false, 10);
    }
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    last = now;
    // At least 1 ms is added: a pass 0.4 ms after the last would otherwise leave the clock still.
    clock.Advance(ms < 1 ? 1 : ms);
    ClockTick();
    root->RunTasks();
  }

  THardPtr<TFilesHard> hard;
  TPtyPair pair;
  pid_t pid = -1;
  std::string work;
  std::string log;
  TNodNetKlBMaster* net = nullptr;
  // Set before the constructor's body runs, so the first RealPass() also counts the time spent
  // starting the simulator.
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

TStackStation& Station() {
  static TStackStation station;
  return station;
}

void BM_TavelModuleCycle10(benchmark::State& state) {
  TStackStation& s = Station();
  if (!s.Ready()) {
    state.SkipWithError("the ten simulated modules were not all connected");
    return;
  }
  TNodRessTAVEL507* site = s.Site();
  const uint32_t polls0 = site->Stats().TX;
  size_t frame_bytes = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // One iteration lasts until the interface's cycle count changes. A frame's size is sampled
    // once after each pass in which TX moved, so the mean is divided by the samples and not by the
    // polls.
    const uint32_t cycles = site->CyclesDone();
    while (site->CyclesDone() == cycles) {
      const uint32_t tx = site->Stats().TX;
      s.RealPass();
      if (site->Stats().TX != tx) {
        frame_bytes += site->LastFrameBytes();
        ++frames;
      }
    }
  }
  // The unsigned difference stays right even if the counter wraps between the two readings.
  const uint32_t polls = site->Stats().TX - polls0;
  state.counters["polls_per_s"] = benchmark::Counter(polls, benchmark::Counter::kIsRate);
  state.counters["polls_per_cycle"] =
      benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kAvgIterations);
  state.counters["bytes_per_frame"] =
      frames > 0 ? static_cast<double>(frame_bytes) / static_cast<double>(frames) : 0.0;
  state.counters["port_errors"] = s.net->Endpoint()->ErrorCount();
}
BENCHMARK(BM_TavelModuleCycle10)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_TavelFirmware60KB(benchmark::State& state) {
  TStackStation& s = Station();
  if (!s.Ready()) {
    state.SkipWithError("the ten simulated modules were not all connected");
    return;
  }
  TNodRessTAVEL* module = s.Site()->Place(1);
  TVODRecord rec;
  MakeValueString(rec, "fw505.Z9APP");
  // The name must match the key the constructor stored in the files map.
  module->SetProperty(kTavelPropFileUpd, rec);
  int64_t ok = 0;
  for (auto _ : state) {
    module->RequestUpdate(true);
    // Both tests are needed: right after the request the state may still be 0, and the state alone
    // could end the wait before the transfer began. The pass limit stops a stuck transfer from
    // hanging the bench.
    for (int i = 0; i < 200000 && (module->UpdateRequested() || module->FirmwareState() != 0); ++i) {
      s.RealPass();
    }
    if (module->FirmwareResult() == kTavelFwOk) ++ok;
  }
  // The rate counts every iteration's bytes, so it describes full transfers only when transfers_ok
  // equals the number of iterations, 2 here.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
  state.counters["transfers_ok"] = static_cast<double>(ok);
}
BENCHMARK(BM_TavelFirmware60KB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
