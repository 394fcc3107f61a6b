// A 50 MB file written as an upload into the shared folder writes it: 1 MB
// pieces through THostStreamWrite, committed (synced, renamed into place,
// its folder synced), with the disk's write started every step bytes as the
// pieces come (0: only the commit's sync). Set against what a server that
// promises nothing writes (vsftpd: the pieces into the final name, closed,
// never synced), which is the floor. The file goes to BRIXY_BENCH_DIR
// (default /tmp), which should be on the disk the shared folder is on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kernel/host/host_files.h"

namespace {

constexpr size_t kPiece = 1048576;
constexpr int kPieces = 50;

const std::vector<char>& Piece() {
  static const std::vector<char> piece = [] {
    std::vector<char> bytes(kPiece);
    std::mt19937 random(42);
    for (char& c : bytes) c = char(random());
    return bytes;
  }();
  return piece;
}

std::string Target() {
  const char* dir = std::getenv("BRIXY_BENCH_DIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/stream_write_bench." +
         std::to_string(getpid()) + ".bin";
}

void BM_StreamWriteCommitted(benchmark::State& state) {
  const std::string path = Target();
  const std::vector<char>& piece = Piece();
  for (auto _ : state) {
    THostStreamWrite w;
    if (!w.Begin(path)) {
      state.SkipWithError("cannot write the file");
      break;
    }
    w.SetWriteBehind(uint32_t(state.range(0)));
    for (int i = 0; i < kPieces; ++i) w.Append(piece.data(), piece.size());
    if (!w.Commit()) state.SkipWithError("commit failed");
    // The file replaced goes outside the time: a new name each time, as a
    // client that uploads new files asks.
    state.PauseTiming();
    w.ReleaseReplaced();
    HostDeleteFile(path);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPieces * int64_t(kPiece));
}
BENCHMARK(BM_StreamWriteCommitted)->Arg(0)->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteNeverSynced(benchmark::State& state) {
  const std::string path = Target();
  const std::vector<char>& piece = Piece();
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      state.SkipWithError("cannot write the file");
      break;
    }
    for (int i = 0; i < kPieces; ++i) {
      if (write(fd, piece.data(), piece.size()) != ssize_t(piece.size())) state.SkipWithError("write");
    }
    close(fd);
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPieces * int64_t(kPiece));
}
BENCHMARK(BM_PlainWriteNeverSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
