// The flash image's save: a sliced atomic save of the 64 MB image (the time
// its Steps hold up ticks, and the longest single Step) against the plain
// atomic write of the whole image in one go, which a tick would have to wait
// for. Also one pass of a write agent against a plain 32 KB memcpy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/flash/flash_image_file.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "tree/core/root.h"

namespace {

constexpr uint32_t kImageSize = 512u * 131072u;

// The run's temporary directory, removed with its files when the run ends.
class TTempDir {
 public:
  TTempDir() {
    char tmpl[] = "/tmp/flash_bench_XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
  }
  ~TTempDir() {
    if (!path_.empty()) HostDeleteDirTree(path_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string TempDir() {
  static TTempDir dir;
  return dir.Path();
}

std::vector<uint8_t>& Image() {
  static std::vector<uint8_t> image(kImageSize, 0xFF);
  return image;
}

// Each iteration is one whole save, its Steps a millisecond apart as ticks
// would be; the time reported is what the Steps themselves took (what ticks
// are held up by, in all), with the longest single Step beside it.
// Arguments: the byte limit of a Step and its time budget in microseconds
// (0: none); the store's own are 1 MB and 1,500 us.
void BM_SlicedSave(benchmark::State& state) {
  TFlashImageFile file(TempDir() + "/sliced.Flash");
  file.SetSliceBytes(uint32_t(state.range(0)));
  file.SetStepBudgetUs(state.range(1));
  double longest_ms = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    double busy = 0;
    file.Begin(Image().data(), kImageSize, 131072, nullptr);
    while (file.Saving()) {
      const auto t0 = std::chrono::steady_clock::now();
      file.Step(nullptr);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      busy += ms;
      if (ms > longest_ms) longest_ms = ms;
      ++steps;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.SetIterationTime(busy / 1000);
  }
  state.counters["longest_step_ms"] = longest_ms;
  state.counters["steps"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
  state.counters["async_flush"] = file.AsyncFlushes() ? 1 : 0;
}
BENCHMARK(BM_SlicedSave)
    ->Args({TFlashImageFile::kDefaultSliceBytes, TFlashImageFile::kDefaultStepBudgetUs})
    ->Args({512 << 10, 0})
    ->Args({2 << 20, 0})
    ->ArgNames({"bytes", "budget_us"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_WholeAtomicWrite(benchmark::State& state) {
  const std::string path = TempDir() + "/whole.Flash";
  for (auto _ : state) {
    HostWriteFileAtomic(path, Image().data(), kImageSize);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kImageSize);
}
BENCHMARK(BM_WholeAtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One scheduler pass of a store whose write agent copies 32 KB.
void BM_WriteAgentPass(benchmark::State& state) {
  TManualClockSource clock;
  KernelClock().SetSource(&clock);
  ClockInit();
  ClockTick();
  RegisterFlashClasses();
  TNodRootPtr root = TNodRoot::CreateRoot();
  TNodFlashDisk* store = DeclareFlashDisk(root.get(), 5, "FlashDisk", 512, 131072, "");
  root->RunTasks();
  TBuffer contents;
  contents.SetLength(8u << 20, false);
  for (auto _ : state) {
    if (store->AgentCount() == 0) {
      state.PauseTiming();
      store->WriteFile("bench.bin", &contents);
      state.ResumeTiming();
    }
    clock.Advance(10);
    ClockTick();
    root->RunTasks();
  }
  root.reset();
  KernelClock().SetSource(nullptr);
}
BENCHMARK(BM_WriteAgentPass)->Unit(benchmark::kMicrosecond);

void BM_Memcpy32K(benchmark::State& state) {
  std::vector<uint8_t> from(32768, 1), to(kImageSize / 64);
  size_t at = 0;
  for (auto _ : state) {
    std::memcpy(to.data() + at, from.data(), from.size());
    at = (at + from.size()) % (to.size() - from.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy32K)->Unit(benchmark::kMicrosecond);

}  // namespace
