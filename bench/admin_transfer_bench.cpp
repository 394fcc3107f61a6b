// The administration's download of a 50 MB file in 16 KB chunks, as the
// exchange object takes them from the centre's replies into the scratch
// container (3,200 chunk requests built and replies read), against the
// least a client could do: appending the same chunks to a string. The
// figure to hold it against is the 1,800 s the transfer may last. Beside
// it, the CRC-32 of the 50 MB through zlib, as the station checks files.
// The process's peak resident size is reported with each run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/vz4.h"
#include "services/admin/admin_exchange.h"
#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_test_support.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"

namespace {

constexpr size_t kFileSize = kAdminFileMax;

const std::string& File() {
  static const std::string bytes = [] {
    std::string b(kFileSize, '\0');
    for (size_t i = 0; i < b.size(); ++i) b[i] = char(i * 131 + (i >> 12));
    return b;
  }();
  return bytes;
}

double PeakRssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_Download50MB(benchmark::State& state) {
  RegisterReflectionClasses();
  RegisterAdminExchangeClass();
  TNodRootPtr root = TNodRoot::CreateRoot();
  auto* ex = NodCast<TNodPTC_Admin>(root->AddChild(TNodPTC_Admin::StaticClass(), "PT", false));
  const std::string& file = File();
  const std::string head = "big|" + std::to_string(file.size()) + "|";
  int64_t chunks = 0;
  for (auto _ : state) {
    ex->ResetTransfer(false);
    ReleaseScratchVZ4();
    ex->StartDownload("big", false);
    while (ex->TransferState() == kAdmXferDownloading) {
      const ptc_test::TBuilt built = ptc_test::Build(*ex);
      const size_t offset = std::stoul(built.Arg.substr(4));
      ptc_test::Answer(*ex, kAdminCmdGF, "1|", head + std::to_string(offset) + "|20260101120000|",
                       file.substr(offset, kAdminChunkSize));
      ++chunks;
    }
    if (ex->TransferResult() != kAdmResEnd) state.SkipWithError("download failed");
  }
  ReleaseScratchVZ4();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["chunks"] = double(chunks) / double(state.iterations());
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond);

void BM_PlainAppend50MB(benchmark::State& state) {
  const std::string& file = File();
  for (auto _ : state) {
    std::string held;
    for (size_t offset = 0; offset < file.size(); offset += kAdminChunkSize) {
      const std::string chunk = file.substr(offset, kAdminChunkSize);
      held += chunk;
    }
    benchmark::DoNotOptimize(held.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_PlainAppend50MB)->Unit(benchmark::kMillisecond);

void BM_Crc32Of50MB(benchmark::State& state) {
  const std::string& file = File();
  for (auto _ : state) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(file.data()), uInt(file.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_Crc32Of50MB)->Unit(benchmark::kMillisecond);

}  // namespace
