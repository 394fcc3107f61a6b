// The VidUZ server's figures against the client of tests/peers on loopback:
// ETAT? over 1,000 resources, J? of 100 events, T? of 200 samples and
// FLOAD? of a 50 MB file. No other program speaks VidUZ, so these are
// figures only (bench/README.md).
//
// Each benchmark runs the client once per iteration, which sends its
// requests on one connection and reports the time they took; that time is
// the iteration's (manual time). The station's CPU time per answer comes
// from /proc/PID/schedstat (its idle passes and the client's log-in taken
// off), its peak memory from VmHWM; its CPU time per 10 ms scheduler pass,
// idle and while a client is served, is the load on each pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "kernel/flash/flash_store.h"
#include "kernel/lib/buffer.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tests/system/station/trace_image.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "trends/traces/trace_blocks.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr const char* kPassword = "Bench-pw1";
constexpr int32_t kResources = 1000;
constexpr int32_t kEvents = 100;
constexpr int32_t kFileBytes = 50 * 1024 * 1024;
// The trace block T? reads: 500 samples, one a minute, of which a reply
// carries the first 200.
constexpr int32_t kTraceId = 1;
constexpr uint32_t kTraceSamples = 500;
constexpr uint32_t kTraceCapacity = 1000;

uint64_t ProcessCpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  uint64_t ns = 0;
  in >> ns;
  return ns;
}

// Kilobytes of the process's peak resident memory.
uint64_t PeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

struct TViduzStation {
  TStationDir dir;
  std::unique_ptr<TStationProcess> process;
  uint16_t port = FreePort();
  bool ok = false;
  std::string trace_total;  // the console path of the block's sample count

  TViduzStation() {
    const uint16_t p = port;
    std::string trace_image;
    if (!dir.WriteConfig("VIDUZ-BENCH") || !EditSavedTree(dir, [&](TNodRoot& root) {
          if (AddLanConnexion(root, "VZ", 2, kCnxModeMultiServer, p, 0) == nullptr) return false;
          TNodFolderUser* users = TNodFolderUser::Instance();
          TNodFolderRessource* folder = TNodFolderRessource::Instance();
          if (users == nullptr || folder == nullptr) return false;
          TNodUser* u = users->GetOrCreateUser("bench", kUserLevelAdministrator, false);
          if (u == nullptr || !u->SetPassword(kPassword)) return false;
          u->SetChildText(kUserPropGroupView, "1;");
          u->SetChildText(kUserPropGroupDiff, "1;");
          for (int32_t n = 0; n < kResources; ++n) {
            auto* res = NodCast<TNodRess>(
                folder->AddChild(TNodRessDigital::StaticClass(), "P" + std::to_string(n), true));
            if (res == nullptr) return false;
            res->SetChildLong(kRessPropVNVarLabel, n);
            res->SetChildText(kRessPropGroupSet, "1;");
            if (n == 0) {
              for (int32_t e = 0; e < kEvents; ++e)
                res->NewJournalEntry(2, "Event " + std::to_string(e), true);
            }
          }
          auto* flow = NodCast<TNodRess>(
              folder->AddChild(TNodRessAnalog::StaticClass(), "Flow", true));
          if (flow == nullptr || flow->FnctFolder() == nullptr) return false;
          flow->SetChildText(kRessPropGroupSet, "1;");
          flow->SetChildLong(kRessPropVNVarLabel, kResources);  // outside ETAT?'s range
          auto* trace = NodCast<TNodFnctTrace>(
              flow->FnctFolder()->AddChild(TNodFnctTraceAnalog::StaticClass(), "T1", true));
          if (trace == nullptr) return false;
          trace->SetChildLong(TNodFnctTrace::kPropStep, int32_t(kTraceCapacity));
          trace->SetChildLong(TNodFnctTrace::kPropId, kTraceId);
          trace_image = trace->ImageFileName();
          trace_total = trace->PropertyNode(TNodFnctTrace::kPropTotal)->FullPath();
          return true;
        }) || !WriteTraceImage(trace_image)) {
      return;
    }
    process = std::make_unique<TStationProcess>(dir);
    std::set<uint16_t> wanted = dir.Ports();
    wanted.insert(port);
    const auto end = TClock::now() + 300s;
    while (process->Running() && TClock::now() < end) {
      if (ListeningPorts(process->Pid()) == wanted) {
        ok = true;
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
  }
  // The block's samples, the newest an hour ago.
  bool WriteTraceImage(const std::string& name) const {
    const int32_t first =
        int32_t(std::time(nullptr) - 946684800) - 3600 - int32_t(kTraceSamples) * 60;
    bool written = false;
    dir.WithStore([&](TNodFlashDisk& store) {
      TBuffer image;
      image.AppendStr(station_system::AnalogTraceImage(
          kTraceCapacity, kTraceSamples, first, [](uint32_t i) { return 20.0 + double(i % 50) / 4; }));
      written = store.WriteFile(name, &image) && store.DrainAgents();
    });
    return written;
  }
  ~TViduzStation() {
    if (process) process->Kill();
  }
  std::string Client(const std::string& args) const {
    return Shell("timeout 1200 python3 " PEERS_DIR "/viduz_client.py --tcp 127.0.0.1:" +
                 std::to_string(port) + " " + args + " 'ACCES|bench:" + kPassword + "' 2>&1");
  }
};

TViduzStation& Station() {
  static TViduzStation station;
  return station;
}

// The figure after a key word in the client's output.
double Figure(const std::string& out, const std::string& key, int skip = 0) {
  const size_t at = out.find(key + " ");
  if (at == std::string::npos) return -1;
  std::istringstream in(out.substr(at + key.size() + 1));
  double v = -1;
  for (int i = 0; i <= skip; ++i) {
    std::string word;
    in >> word;
    if (i == skip) v = std::atof(word.c_str());
  }
  return v;
}

// The station's CPU time over the wall time of f, in ns and s.
template <class F>
std::pair<uint64_t, double> Measure(pid_t pid, F&& f) {
  const uint64_t cpu = ProcessCpuNs(pid);
  const auto start = TClock::now();
  f();
  return {ProcessCpuNs(pid) - cpu, std::chrono::duration<double>(TClock::now() - start).count()};
}

// n answers to one request per iteration. The station works while idle
// too (its scheduler passes): that rate, measured with no client, and the
// log-in (a salted password hash, the least of three) are taken off the
// CPU time before it is shared among the answers. `expect` is a text the
// first answer holds (empty: any).
void Requests(benchmark::State& state, const std::string& request, int n,
              const std::string& expect = {}) {
  TViduzStation& s = Station();
  if (!s.ok) {
    state.SkipWithError("the station did not start");
    return;
  }
  const pid_t pid = s.process->Pid();
  static const double idle_ns_per_s = [pid] {
    const auto [cpu, wall] = Measure(pid, [] { std::this_thread::sleep_for(2s); });
    return double(cpu) / wall;
  }();
  static const double login_ns = [&s, pid] {
    double least = 1e18;
    for (int i = 0; i < 3; ++i) {
      const auto [cpu, wall] = Measure(pid, [&s] { s.Client(""); });
      least = std::min(least, std::max(0.0, double(cpu) - idle_ns_per_s * wall));
    }
    return least;
  }();
  double answer_ns = 0;
  double busy_ns = 0;
  double busy_s = 0;
  int64_t answers = 0;
  for (auto _ : state) {
    std::string out;
    // The client logs in first, then repeats the last request.
    const auto [cpu, wall] = Measure(pid, [&] {
      out = Shell("timeout 600 python3 " PEERS_DIR "/viduz_client.py --tcp 127.0.0.1:" +
                  std::to_string(s.port) + " --repeat " + std::to_string(n) + " 'ACCES|bench:" +
                  kPassword + "' '" + request + "' 2>&1");
    });
    const double elapsed = Figure(out, "elapsed");
    const double got = Figure(out, "elapsed", 2);
    if (elapsed <= 0 || got != n) {
      state.SkipWithError(("the client failed: " + out.substr(0, 200)).c_str());
      return;
    }
    if (!expect.empty() && out.find(expect) == std::string::npos) {
      state.SkipWithError(("unexpected reply: " + out.substr(0, 200) + "; samples held " +
                           ConsoleNode(s.dir, s.trace_total))
                              .c_str());
      return;
    }
    answer_ns += std::max(0.0, double(cpu) - idle_ns_per_s * wall - login_ns);
    busy_ns += double(cpu);
    busy_s += wall;
    answers += n;
    state.SetIterationTime(elapsed);
  }
  state.counters["answers/s"] = benchmark::Counter(double(answers), benchmark::Counter::kIsRate);
  state.counters["station_us/answer"] = answer_ns / 1000.0 / double(answers);
  // CPU time per 10 ms scheduler pass: idle, and over the client's runs.
  state.counters["idle_us/pass"] = idle_ns_per_s / 1000.0 / 100.0;
  state.counters["busy_us/pass"] = busy_ns / 1000.0 / (busy_s * 100.0);
  state.counters["login_ms"] = login_ns / 1e6;
}

void BM_ViduzEtat1000(benchmark::State& state) {
  Requests(state, "ETAT?|0|1000", 50);
}
BENCHMARK(BM_ViduzEtat1000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ViduzJournal100(benchmark::State& state) {
  Requests(state, "J?|#0||100", 50);
}
BENCHMARK(BM_ViduzJournal100)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The first 200 of the block's 500 samples, newest first (about 5 KB).
void BM_ViduzTrace200(benchmark::State& state) {
  Requests(state, "T?|" + std::to_string(kTraceId) + "|200|", 50, "T=|01|2|");
}
BENCHMARK(BM_ViduzTrace200)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ViduzIdent(benchmark::State& state) {
  Requests(state, "IDENT?", 200);
}
BENCHMARK(BM_ViduzIdent)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A 50 MB file sent with FSAVE! once, then read back with FLOAD? (10,240
// bytes a line, the hex doubling it) and its CRC-32 checked by the client.
void BM_ViduzFload50MB(benchmark::State& state) {
  TViduzStation& s = Station();
  if (!s.ok) {
    state.SkipWithError("the station did not start");
    return;
  }
  static bool saved = false;
  if (!saved) {
    const std::string out =
        Shell("timeout 1200 python3 " PEERS_DIR "/viduz_client.py --tcp 127.0.0.1:" +
              std::to_string(s.port) + " --fsave big.bin --size " + std::to_string(kFileBytes) +
              " 'ACCES|bench:" + kPassword + "' 2>&1");
    saved = Figure(out, "fsave") > 0;
    state.counters["fsave_s"] = Figure(out, "fsave");
    if (!saved) {
      state.SkipWithError(("FSAVE! failed: " + out.substr(0, 200)).c_str());
      return;
    }
  }
  for (auto _ : state) {
    const std::string out =
        Shell("timeout 1200 python3 " PEERS_DIR "/viduz_client.py --tcp 127.0.0.1:" +
              std::to_string(s.port) + " --fload big.bin 'ACCES|bench:" + kPassword + "' 2>&1");
    const double took = Figure(out, "fload");
    if (took <= 0 || out.find("crc-ok") == std::string::npos) {
      state.SkipWithError(("FLOAD? failed: " + out.substr(0, 200)).c_str());
      return;
    }
    state.SetIterationTime(took);
  }
  state.counters["MB/s"] = benchmark::Counter(double(kFileBytes) / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
  state.counters["station_peak_MB"] = double(PeakKb(s.process->Pid())) / 1024.0;
}
BENCHMARK(BM_ViduzFload50MB)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
