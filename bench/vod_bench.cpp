// Value-record stream: writing then reading 1,000,000 node records, against
// a plain memcpy of the same stream bytes (the floor any codec sits on).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/lib/vod.h"

namespace {

constexpr int kRecords = 1000000;

// A mix like a saved tree: node records with names, ids and typed values.
std::vector<TVODRecord> MakeRecords() {
  std::vector<TVODRecord> recs(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    TVODRecord& r = recs[size_t(i)];
    switch (i % 4) {
      case 0: MakeValueLong(r, i); break;
      case 1: MakeValueDouble(r, i * 0.5); break;
      case 2: MakeValueBoolean(r, i & 8); break;
      default: MakeValueString(r, "Setpoint " + std::to_string(i)); break;
    }
    r.NodFlags = 0xB5;
    r.ClassId = 1000 + i % 50;
    r.NodId = i + 1;
    r.SetName("Node" + std::to_string(i));
    r.Marks = i % 7 == 0 ? kMarkFirst : (i % 7 == 6 ? kMarkLast : 0);
  }
  return recs;
}

const std::vector<TVODRecord>& Records() {
  static const std::vector<TVODRecord> recs = MakeRecords();
  return recs;
}

void WriteAll(TVOD& vod) {
  vod.Clear();
  for (const TVODRecord& r : Records()) vod.AppendRecord(r, true);
}

void BM_VODWrite(benchmark::State& state) {
  TVOD vod(0, 1 << 20);
  Records();  // made outside the timing
  for (auto _ : state) {
    WriteAll(vod);
    benchmark::DoNotOptimize(vod.Data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * int64_t(vod.Count()));
}
BENCHMARK(BM_VODWrite)->Unit(benchmark::kMillisecond);

void BM_VODRead(benchmark::State& state) {
  TVOD vod(0, 1 << 20);
  WriteAll(vod);
  TVODRecord rec;
  for (auto _ : state) {
    vod.Seek(0);
    int n = 0;
    while (vod.ReadRecord(rec)) ++n;
    if (n != kRecords) state.SkipWithError("short read");
    benchmark::DoNotOptimize(rec);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * int64_t(vod.Count()));
}
BENCHMARK(BM_VODRead)->Unit(benchmark::kMillisecond);

// The whole round: 1,000,000 records written, then read back.
void BM_VODWriteThenRead(benchmark::State& state) {
  TVOD vod(0, 1 << 20);
  TVODRecord rec;
  Records();
  for (auto _ : state) {
    WriteAll(vod);
    int n = 0;
    while (vod.ReadRecord(rec)) ++n;
    if (n != kRecords) state.SkipWithError("short read");
    benchmark::DoNotOptimize(rec);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * int64_t(vod.Count()) * 2);
  state.counters["stream_bytes"] = double(vod.Count());
}
BENCHMARK(BM_VODWriteThenRead)->Unit(benchmark::kMillisecond);

// Baseline: the same stream bytes copied twice (out and back), as a write
// and a read that do no encoding at all would cost.
void BM_MemcpySameBytes(benchmark::State& state) {
  TVOD vod(0, 1 << 20);
  WriteAll(vod);
  const size_t n = vod.Count();
  std::vector<uint8_t> out(n), back(n);
  for (auto _ : state) {
    std::memcpy(out.data(), vod.Data(), n);
    benchmark::ClobberMemory();
    std::memcpy(back.data(), out.data(), n);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * int64_t(n) * 2);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
