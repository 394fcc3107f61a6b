// TBuffer appends against std::vector<uint8_t>, the container a C++ user
// would otherwise pick for a growing byte block.
//
// "Reused": one container appended 1024 times, then emptied keeping its
// memory (TBuffer::Clear, vector::clear), as a page writer or frame buffer is
// used over and over. "Fresh": a new container per 1024 appends, so growth
// and the first allocation are counted too (TBuffer grows by a 4 KB step, the
// vector doubles).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kernel/lib/buffer.h"

namespace {

constexpr int kAppends = 1024;
const uint8_t kChunk[64] = {1, 2, 3, 4, 5, 6, 7, 8};

void BM_TBuffer_AppendByte_Reused(benchmark::State& state) {
  TBuffer b(0, 4096);
  for (auto _ : state) {
    for (int i = 0; i < kAppends; ++i) b.AppendByte(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(b.Data());
    b.Clear();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_TBuffer_AppendByte_Reused);

void BM_Vector_PushBack_Reused(benchmark::State& state) {
  std::vector<uint8_t> v;
  for (auto _ : state) {
    for (int i = 0; i < kAppends; ++i) v.push_back(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(v.data());
    v.clear();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Vector_PushBack_Reused);

// The same vector once its address has escaped, as every TBuffer's has (the
// registry links it). It stays fast: the compiler still sees that the block
// came from operator new here, so a byte store cannot reach the vector's own
// fields and the end pointer stays in a register. A TBuffer's block comes from
// the memory hooks in another unit, so after each byte store Count is read
// back from memory and a run of single-byte appends goes at the speed of that
// store-and-reload.
void BM_Vector_PushBack_Reused_Escaped(benchmark::State& state) {
  std::vector<uint8_t> v;
  benchmark::DoNotOptimize(&v);
  for (auto _ : state) {
    for (int i = 0; i < kAppends; ++i) v.push_back(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(v.data());
    v.clear();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Vector_PushBack_Reused_Escaped);

void BM_TBuffer_Append64_Reused(benchmark::State& state) {
  TBuffer b(0, 4096);
  for (auto _ : state) {
    for (int i = 0; i < kAppends; ++i) b.AppendBytes(kChunk, sizeof(kChunk));
    benchmark::DoNotOptimize(b.Data());
    b.Clear();
  }
  state.SetBytesProcessed(state.iterations() * kAppends * sizeof(kChunk));
}
BENCHMARK(BM_TBuffer_Append64_Reused);

void BM_Vector_Insert64_Reused(benchmark::State& state) {
  std::vector<uint8_t> v;
  for (auto _ : state) {
    for (int i = 0; i < kAppends; ++i) v.insert(v.end(), kChunk, kChunk + sizeof(kChunk));
    benchmark::DoNotOptimize(v.data());
    v.clear();
  }
  state.SetBytesProcessed(state.iterations() * kAppends * sizeof(kChunk));
}
BENCHMARK(BM_Vector_Insert64_Reused);

void BM_TBuffer_AppendByte_Fresh(benchmark::State& state) {
  for (auto _ : state) {
    TBuffer b(0, 4096);
    for (int i = 0; i < kAppends; ++i) b.AppendByte(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(b.Data());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_TBuffer_AppendByte_Fresh);

void BM_Vector_PushBack_Fresh(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> v;
    for (int i = 0; i < kAppends; ++i) v.push_back(static_cast<uint8_t>(i));
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Vector_PushBack_Fresh);

void BM_TBuffer_Append64_Fresh(benchmark::State& state) {
  for (auto _ : state) {
    TBuffer b(0, 4096);
    for (int i = 0; i < kAppends; ++i) b.AppendBytes(kChunk, sizeof(kChunk));
    benchmark::DoNotOptimize(b.Data());
  }
  state.SetBytesProcessed(state.iterations() * kAppends * sizeof(kChunk));
}
BENCHMARK(BM_TBuffer_Append64_Fresh);

void BM_Vector_Insert64_Fresh(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> v;
    for (int i = 0; i < kAppends; ++i) v.insert(v.end(), kChunk, kChunk + sizeof(kChunk));
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(state.iterations() * kAppends * sizeof(kChunk));
}
BENCHMARK(BM_Vector_Insert64_Fresh);

}  // namespace
