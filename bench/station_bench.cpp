// The station runtime as the program runs it (board host, flash image of
// 64 MB, the whole tree, THostLoop's 10 ms tick), measured in-process:
//
//  - start to first tick: kernel start, tree build (the flash image read),
//    first tick; with no image (a blank one is made) and with a full one;
//  - tick intervals over an idle period (BRIXY_BENCH_IDLE_SECS, default 60):
//    p50, p99 and max, side by side with the loop one would otherwise
//    write (sleep 10 ms after each tick's work);
//  - the work of each tick (kernel tick, scheduler pass) while the flash
//    image is written: p99 and max, and the root's longest pass; beside it
//    the same over the ticks the host's scheduler did not preempt (no
//    involuntary context switch inside the tick), which is the tick's own
//    work and waits on a machine shared with other jobs.
//
// The LAN is left without an event loop, so nothing listens: the figures
// are those of the tree and the storage. Run through bench/station_tick.sh.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kernel/flash/board_host.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"
#include "kernel/host/host_loop.h"
#include "energy/balances/balance_folder.h"
#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_table_node.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/vz4.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"
#include "tree/core/structure_save.h"
#include "station/hard_node.h"
#include "station/kernel_start.h"
#include "station/main_window.h"
#include "station/station_tree.h"
#include "station/subsystems.h"

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int IdleSecs() {
  const char* text = getenv("BRIXY_BENCH_IDLE_SECS");
  const int secs = text != nullptr ? atoi(text) : 60;
  return secs > 0 ? secs : 60;
}

class TBenchHost final : public TMainWindowHost {
 public:
  bool Ask(const TQuestion& question) override { return question.DefaultYes; }
  void ShowError(std::string_view, std::string_view) override {}
  void EndApplication() override {}
  bool OpenBrowser(const std::string&) override { return false; }
};

std::string NewDir() {
  char tmpl[] = "/tmp/station_bench_XXXXXX";
  return mkdtemp(tmpl) != nullptr ? std::string(tmpl) + "/" : std::string();
}

// One station: hardware object, loop and window, as the program makes them.
struct TStation {
  explicit TStation(const std::string& dir) {
    RegisterStationClasses();
    loop = THostLoop::Create();
    hard = KernelStart<THard_RB417>(dir);
    window = std::make_unique<TMainFiche>(host);
  }
  ~TStation() {
    if (window) window->Terminate();
    window.reset();
    hard.reset();
  }
  void Show() {
    window->FormCreate();
    window->FormShow();
  }
  // Runs the loop for ms, calling on_tick around each tick.
  template <class F>
  void Run(int64_t ms, F&& on_tick) {
    loop->ClearStop();
    loop->SetTickHandler([&] { on_tick(*window); });
    loop->RunUntil([] { return false; }, ms);
    loop->SetTickHandler(nullptr);
  }

  TBenchHost host;
  std::unique_ptr<THostLoop> loop;
  THardPtr<THard_RB417> hard;
  std::unique_ptr<TMainFiche> window;
};

// Involuntary context switches of this thread so far (the scheduler took the
// processor away).
long Preemptions() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}

void Percentiles(benchmark::State& state, std::vector<double> values, const std::string& prefix) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * double(values.size())))]; };
  state.counters[prefix + "p50_ms"] = at(0.50);
  state.counters[prefix + "p99_ms"] = at(0.99);
  state.counters[prefix + "max_ms"] = values.back();
  state.counters[prefix + "count"] = double(values.size());
}

// A 64 MB image whose file space is full, made once and removed at exit.
struct TFullImage {
  std::string dir;
  ~TFullImage() {
    if (!dir.empty()) HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }
};

const std::string& FullImageDir() {
  static TFullImage image;
  if (image.dir.empty()) {
    image.dir = NewDir();
    TStation station(image.dir);
    station.Show();
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 31 + 7);
    TBuffer buffer;
    buffer.AppendStr(chunk);
    // Files until the store refuses one (it keeps its reserve free).
    for (int n = 0; n < 200; ++n) {
      if (!station.hard->FileWrite("Fill" + std::to_string(n) + ".bin", &buffer)) break;
      HardNode()->FlashStore()->DrainAgents();
    }
  }
  return image.dir;
}

void BM_StartToFirstTick(benchmark::State& state) {
  const bool full = state.range(0) != 0;
  const std::string source = full ? FullImageDir() : std::string();
  for (auto _ : state) {
    const std::string dir = NewDir();
    if (full) {
      HostForceDirs(dir + "param");
      TBuffer image;
      HostReadFile(source + "param/brixy-Data-PC.Flash", image);
      HostWriteFileAtomic(dir + "param/brixy-Data-PC.Flash", image.Data(), image.Count());
    }
    const auto start = TClock::now();
    TClock::time_point first{};
    {
      TStation station(dir);
      station.Show();
      station.Run(2000, [&](TMainFiche& w) {
        if (first == TClock::time_point{}) {
          first = TClock::now();
          station.loop->Stop();
        }
        w.DoTimer();
      });
      state.SetIterationTime(std::chrono::duration<double>(first - start).count());
      state.counters["start_to_first_tick_ms"] = Ms(first - start);
    }
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }
}
BENCHMARK(BM_StartToFirstTick)->Arg(0)->Arg(1)->ArgNames({"full"})->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_IdleTickIntervals(benchmark::State& state) {
  const std::string dir = NewDir();
  {
    // First start: the blank image is made and saved, so the run below is idle.
    TStation station(dir);
    station.Show();
    station.Run(300, [](TMainFiche& w) { w.DoTimer(); });
  }
  for (auto _ : state) {
    TStation station(dir);
    station.Show();
    station.Run(1000, [](TMainFiche& w) { w.DoTimer(); });
    std::vector<double> intervals;
    TClock::time_point last{};
    station.Run(int64_t(IdleSecs()) * 1000, [&](TMainFiche& w) {
      const auto now = TClock::now();
      if (last != TClock::time_point{}) intervals.push_back(Ms(now - last));
      last = now;
      w.DoTimer();
    });
    Percentiles(state, intervals, "interval_");
    if (TNodRoot* root = station.window->Root()) state.counters["longest_pass_ms"] = root->LongestPass();
  }
  HostDeleteDirTree(dir.substr(0, dir.size() - 1));
}
BENCHMARK(BM_IdleTickIntervals)->Iterations(1)->Unit(benchmark::kSecond);

// The loop one would otherwise write: the same tick work, then a 10 ms sleep.
void BM_IdleTickIntervalsSleepLoop(benchmark::State& state) {
  const std::string dir = NewDir();
  {
    TStation station(dir);
    station.Show();
    station.Run(300, [](TMainFiche& w) { w.DoTimer(); });
  }
  for (auto _ : state) {
    TStation station(dir);
    station.Show();
    std::vector<double> intervals;
    TClock::time_point last{};
    const auto end = TClock::now() + std::chrono::seconds(IdleSecs());
    while (TClock::now() < end) {
      const auto now = TClock::now();
      if (last != TClock::time_point{}) intervals.push_back(Ms(now - last));
      last = now;
      station.window->DoTimer();
      const timespec period{0, 10000000};
      nanosleep(&period, nullptr);
    }
    Percentiles(state, intervals, "interval_");
  }
  HostDeleteDirTree(dir.substr(0, dir.size() - 1));
}
BENCHMARK(BM_IdleTickIntervalsSleepLoop)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TickWorkWhileTheImageIsWritten(benchmark::State& state) {
  for (auto _ : state) {
    const std::string dir = NewDir();
    {
      // As a station that has run a while: its image saved more than once.
      TStation first(dir);
      first.Show();
      first.Run(300, [](TMainFiche& w) { w.DoTimer(); });
      TBuffer small;
      small.AppendStr("x");
      first.hard->FileWrite("First.bin", &small);
      first.Run(100, [](TMainFiche& w) { w.DoTimer(); });
    }
    TStation station(dir);
    station.Show();
    // 8 MB of files to write into the image, and the image to save.
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 13 + 1);
    TBuffer buffer;
    buffer.AppendStr(chunk);
    for (int n = 0; n < 8; ++n) station.hard->FileWrite("Data" + std::to_string(n) + ".bin", &buffer);
    std::vector<double> work;
    std::vector<double> work_unpreempted;
    int saving_ticks = 0;
    station.Run(25000, [&](TMainFiche& w) {
      TNodHard* node = HardNode();
      TNodFlashDisk* store = node != nullptr ? node->FlashStore() : nullptr;
      const bool saving = store != nullptr && (store->SaveRunning() || store->AgentCount() > 0);
      const long preempted = Preemptions();
      const auto start = TClock::now();
      w.DoTimer();
      if (saving) {
        const double ms = Ms(TClock::now() - start);
        work.push_back(ms);
        if (Preemptions() == preempted) work_unpreempted.push_back(ms);
        ++saving_ticks;
      }
    });
    Percentiles(state, work, "tick_work_");
    Percentiles(state, work_unpreempted, "unpreempted_");
    state.counters["ticks_while_writing"] = saving_ticks;
    if (TNodRoot* root = station.window->Root()) state.counters["longest_pass_ms"] = root->LongestPass();
    station.window->Terminate();
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }
}
BENCHMARK(BM_TickWorkWhileTheImageIsWritten)->Iterations(1)->Unit(benchmark::kSecond);

// Adds count balance resources, each holding a year of daily tables
// (365 x 3,840 bytes of rows, the default day archive).
bool AddBalances(int count) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return false;
  std::vector<double> row(kBilanColumns);
  for (int b = 0; b < count; ++b) {
    auto* balance = NodCast<TNodRessBilan>(folder->CreateRessource(TNodRessBilan::StaticClass(), nullptr));
    TNodFolderWithLibelle* days = balance != nullptr ? balance->ArchiveFolder(kBilanDay) : nullptr;
    if (days == nullptr) return false;
    for (int d = 0; d < 365; ++d) {
      auto* table = NodCast<TNodBilan>(
          days->AddChild(BilanTableClass(kBilanDay), "D2025" + std::to_string(10000 + d).substr(1), true));
      if (table == nullptr) continue;
      table->Table().SetStart(EncodeSecs(2025, 1, 1, 0, 0, 0) + d * 86400);
      for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < kBilanColumns; ++c) row[size_t(c)] = b * 1e6 + d * 1000.0 + r * 20 + c;
        table->Table().WriteRow(r, row);
      }
      table->Table().SetLastRow(23);
    }
  }
  return true;
}

// A station with state.range(0) balances, each holding a year of daily
// tables, saves its structure whole in one pass; then the ticks run while
// the store writes.
void BM_StructureSaveWithBalances(benchmark::State& state) {
  const int balances = int(state.range(0));
  for (auto _ : state) {
    const std::string dir = NewDir();
    TStation station(dir);
    station.Show();
    station.Run(300, [](TMainFiche& w) { w.DoTimer(); });
    TNodRoot* root = station.window->Root();
    if (root == nullptr || !AddBalances(balances)) return state.SkipWithError("no balances");
    const auto start = TClock::now();
    const bool saved = root->SaveStructure();
    state.counters["save_pass_ms"] = Ms(TClock::now() - start);
    state.counters["saved"] = saved ? 1 : 0;
    state.counters["structure_mb"] = double(root->StructureSize()) / 1e6;
    std::vector<double> work;
    station.Run(20000, [&](TMainFiche& w) {
      TNodHard* node = HardNode();
      TNodFlashDisk* store = node != nullptr ? node->FlashStore() : nullptr;
      const bool writing = store != nullptr && (store->SaveRunning() || store->AgentCount() > 0);
      const auto tick = TClock::now();
      w.DoTimer();
      if (writing) work.push_back(Ms(TClock::now() - tick));
    });
    Percentiles(state, work, "writing_tick_");
    station.window->Terminate();
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }
}
BENCHMARK(BM_StructureSaveWithBalances)->Arg(10)->Arg(40)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// The same station saved as the System page's "Save" does it now, over
// several passes (tree/core/structure_save.h): the pass that takes the
// tree, the longest tick while the file is built, packed, handed to the
// store and written into the image file, the pass that hands it over, the
// time until the image file holds it, whether a second save finds room, and
// then a station started again on that image (start to first tick: the
// image read, the tree built and loaded).
void BM_SlicedStructureSaveWithBalances(benchmark::State& state) {
  const int balances = int(state.range(0));
  for (auto _ : state) {
    const std::string dir = NewDir();
    {
      TStation station(dir);
      station.Show();
      station.Run(300, [](TMainFiche& w) { w.DoTimer(); });
      TNodRoot* root = station.window->Root();
      if (root == nullptr || !AddBalances(balances)) return state.SkipWithError("no balances");
      // The new station's first image save ends first: the ticks below are
      // the structure save's.
      station.Run(30000, [&](TMainFiche& w) {
        w.DoTimer();
        TNodHard* node = HardNode();
        TNodFlashDisk* store = node != nullptr ? node->FlashStore() : nullptr;
        if (store != nullptr && !store->SaveRunning() && store->AgentCount() == 0 &&
            store->SavedGeneration() == store->ImageGeneration()) {
          station.loop->Stop();
        }
      });
      // The pass that takes the tree, five times (each dropped), least.
      double take_min = 1e9;
      for (int i = 0; i < 5; ++i) {
        const auto at = TClock::now();
        StartStructureSave(*root);
        take_min = std::min(take_min, Ms(TClock::now() - at));
        CancelStructureSave(*root);
      }
      state.counters["take_pass_min_ms"] = take_min;
      const auto start = TClock::now();
      const bool started = StartStructureSave(*root);
      state.counters["take_pass_ms"] = Ms(TClock::now() - start);
      if (!started) return state.SkipWithError("not started");
      std::vector<double> work;
      std::vector<double> build;
      std::vector<double> build_unpreempted;
      double finish_pass = 0;
      TClock::time_point done{};
      station.Run(60000, [&](TMainFiche& w) {
        TNodHard* node = HardNode();
        TNodFlashDisk* store = node != nullptr ? node->FlashStore() : nullptr;
        const bool building = StructureSaveRunning(*root);
        const bool writing = store != nullptr && (store->SaveRunning() || store->AgentCount() > 0);
        const long preempted = Preemptions();
        const auto tick = TClock::now();
        w.DoTimer();
        const double ms = Ms(TClock::now() - tick);
        if (building || writing) work.push_back(ms);
        if (building && StructureSaveRunning(*root)) {
          build.push_back(ms);
          if (Preemptions() == preempted) build_unpreempted.push_back(ms);
        }
        if (building && !StructureSaveRunning(*root)) finish_pass = ms;
        if (!building && !writing && done == TClock::time_point{} && store != nullptr &&
            store->SavedGeneration() == store->ImageGeneration()) {
          done = TClock::now();
          station.loop->Stop();
        }
      });
      Percentiles(state, work, "save_tick_");
      Percentiles(state, build, "build_tick_");
      Percentiles(state, build_unpreempted, "build_unpreempted_");
      state.counters["finish_pass_ms"] = finish_pass;
      state.counters["stored"] = LastStructureSaveResult(*root);
      state.counters["structure_mb"] = double(station.hard->ConfigSize()) / 1e6;
      state.counters["save_total_s"] =
          done != TClock::time_point{} ? std::chrono::duration<double>(done - start).count() : -1;
      // Saved again, as a station that saves now and then: the image then
      // holds the previous file, which becomes the backup, and the older
      // backup until the new file is queued.
      int second = -1;
      if (StartStructureSave(*root)) {
        station.Run(60000, [&](TMainFiche& w) {
          w.DoTimer();
          if (!StructureSaveRunning(*root)) station.loop->Stop();
        });
        second = LastStructureSaveResult(*root);
      }
      state.counters["second_stored"] = second;
      if (TNodHard* node = HardNode(); node != nullptr && node->FlashStore() != nullptr) {
        state.counters["free_mb_after"] = double(node->FlashStore()->FreeBytes()) / 1e6;
      }
      station.window->Terminate();
    }
    // Started again on the saved image.
    const auto start = TClock::now();
    TClock::time_point first{};
    {
      TStation station(dir);
      station.Show();
      station.Run(2000, [&](TMainFiche& w) {
        if (first == TClock::time_point{}) {
          first = TClock::now();
          station.loop->Stop();
        }
        w.DoTimer();
      });
      state.counters["reload_to_first_tick_ms"] = Ms(first - start);
      station.window->Terminate();
    }
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }
}
BENCHMARK(BM_SlicedStructureSaveWithBalances)->Arg(10)->Arg(13)->Arg(25)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// Where the one-pass save's time goes, step by step: the records written into
// the scratch container, its packing (encryption, header, CRC-32), and the
// copy the flash store takes when the write is queued.
void BM_StructureSaveSteps(benchmark::State& state) {
  const int balances = int(state.range(0));
  for (auto _ : state) {
    const std::string dir = NewDir();
    TStation station(dir);
    station.Show();
    station.Run(300, [](TMainFiche& w) { w.DoTimer(); });
    TNodRoot* root = station.window->Root();
    if (root == nullptr || !AddBalances(balances)) return state.SkipWithError("no balances");
    TVZ4* container = AcquireScratchVZ4(nullptr, true, true);
    if (container == nullptr) return state.SkipWithError("no container");
    const auto t0 = TClock::now();
    const bool written = root->WriteRecords(*container, true);
    const auto t1 = TClock::now();
    const uint32_t body = container->Count();
    const bool packed = written && container->Pack();
    const auto t2 = TClock::now();
    const bool queued = packed && station.hard->SaveConfig(container);
    const auto t3 = TClock::now();
    ReleaseScratchVZ4();
    state.counters["records_ms"] = Ms(t1 - t0);
    state.counters["pack_ms"] = Ms(t2 - t1);
    state.counters["queue_ms"] = Ms(t3 - t2);
    state.counters["body_mb"] = double(body) / 1e6;
    state.counters["queued"] = queued ? 1 : 0;
    station.window->Terminate();
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }
}
BENCHMARK(BM_StructureSaveSteps)->Arg(10)->Arg(25)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
