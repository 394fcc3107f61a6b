// Copying a built-in file into a new buffer (EmbeddedFileBuffer: table
// lookup, buffer creation with its registry link, copy) against what a user
// would otherwise write: a plain memcpy of the same bytes into a
// std::vector. The file is the largest picture the program carries, looked
// up once; a synthetic 100 KB block compares the copy alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/embedded_files.h"

namespace {

constexpr uint32_t kHomePicture = 3227066;  // the terminals' home picture

void BM_EmbeddedFileBuffer(benchmark::State& state) {
  const uint32_t n = EmbeddedFileLength(kHomePicture);
  for (auto _ : state) {
    auto buffer = EmbeddedFileBuffer(kHomePicture);
    benchmark::DoNotOptimize(buffer->Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_EmbeddedFileBuffer);

void BM_MemcpyToVector(benchmark::State& state) {
  auto data = EmbeddedFileData(kHomePicture);
  for (auto _ : state) {
    std::vector<uint8_t> copy(data.size());
    std::memcpy(copy.data(), data.data(), data.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_MemcpyToVector);

// 100 KB: a TBuffer made from bytes against a vector made by memcpy.
const std::vector<uint8_t>& Block100k() {
  static const std::vector<uint8_t> block(100 * 1024, 0x5A);
  return block;
}

void BM_NewFromBytes100k(benchmark::State& state) {
  const auto& block = Block100k();
  for (auto _ : state) {
    auto buffer = TBuffer::NewFromBytes(nullptr, block.data(), uint32_t(block.size()));
    benchmark::DoNotOptimize(buffer->Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * block.size());
}
BENCHMARK(BM_NewFromBytes100k);

void BM_Memcpy100k(benchmark::State& state) {
  const auto& block = Block100k();
  for (auto _ : state) {
    std::vector<uint8_t> copy(block.size());
    std::memcpy(copy.data(), block.data(), block.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * block.size());
}
BENCHMARK(BM_Memcpy100k);

// The lookup alone: a binary search over the sorted file table.
void BM_EmbeddedFileLength(benchmark::State& state) {
  uint32_t sum = 0;
  for (auto _ : state) {
    sum += EmbeddedFileLength(4201) + EmbeddedFileLength(4202);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_EmbeddedFileLength);

}  // namespace
