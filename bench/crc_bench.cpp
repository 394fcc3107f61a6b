// CRC-32 over a 50 MB body (the size of the structure container's scratch
// buffer): TBuffer::Crc32 against zlib's crc32, which gives the complement of
// the same register.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "kernel/lib/buffer.h"

namespace {

constexpr uint32_t kBodySize = 50 * 1024 * 1024;

const TBuffer& Body() {
  static TBuffer* body = [] {
    auto* b = new TBuffer(kBodySize, 0);
    b->SetLength(kBodySize, false);
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < kBodySize; ++i) b->Data()[i] = static_cast<uint8_t>(rng());
    // Both must give the same value, or the comparison means nothing.
    const uint32_t ours = b->Crc32();
    const uint32_t theirs = static_cast<uint32_t>(crc32(0, b->Data(), kBodySize));
    if (ours != ~theirs) {
      std::fprintf(stderr, "CRC-32 differs from zlib\n");
      std::abort();
    }
    return b;
  }();
  return *body;
}

void BM_Crc32_TBuffer(benchmark::State& state) {
  const TBuffer& body = Body();
  for (auto _ : state) benchmark::DoNotOptimize(body.Crc32());
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Crc32_TBuffer)->Unit(benchmark::kMillisecond);

void BM_Crc32_Zlib(benchmark::State& state) {
  const TBuffer& body = Body();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, body.Data(), kBodySize));
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);

}  // namespace
