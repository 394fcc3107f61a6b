// Record tables: storing one record of 103 fields into a TNodVCA (values
// asked of the owner's callback, each converted by its kind and written in
// place), set beside a ring of std::vector<double> rows in a std::deque; and
// finding the records around a time in a 10,000-record ring: the binary
// search of TVCARing beside a walk from the newest record (what a scan
// would do) and std::map::lower_bound on an index by time.
#include <benchmark/benchmark.h>

#include <deque>
#include <map>
#include <vector>

#include "kernel/lib/buffer.h"
#include "services/records/record_block.h"
#include "services/records/record_table.h"
#include "services/records/records_registry.h"
#include "tree/core/root.h"

namespace {

constexpr int kUserFields = 100;
constexpr int32_t kRing = 10000;

TVCAFieldTable WideTable() {
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  for (int i = 0; i < kUserFields; ++i) {
    t.Count++;
    t.Field(t.Count).Name = "F" + std::to_string(i);
    t.Field(t.Count).Kind = kVCAKindDouble;
  }
  return t;
}

void StoreRecord103(benchmark::State& state) {
  RegisterServicesRecordsClasses();
  TNodRootPtr root = TNodRoot::CreateRoot();
  root->ApplyAction(kActStart);
  auto* vca = NodCast<TNodVCA>(root->AddChild(TNodVCA::StaticClass(), "VCA", true));
  vca->SetValueCallback(false, [](const TVCAField&, int n, TVODRecord& rec) -> uint8_t {
    MakeValueDouble(rec, n * 1.5);
    return 0;
  });
  vca->ApplyEditedTable(WideTable());
  TVODRecord max;
  MakeValueLong(max, kRing);
  vca->SetProperty(kVCAPropRecMax, max);
  int32_t t = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(vca->StoreRecord(kVCARecPeriodic, ++t));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StoreRecord103);

void DequeOfRows103(benchmark::State& state) {
  std::deque<std::vector<double>> ring;
  int32_t t = 1000;
  for (auto _ : state) {
    std::vector<double> row(103);
    row[0] = ++t;
    for (int n = 4; n <= 103; ++n) row[size_t(n - 1)] = n * 1.5;
    ring.push_back(std::move(row));
    if (ring.size() > size_t(kRing)) ring.pop_front();
    benchmark::DoNotOptimize(ring.back().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DequeOfRows103);

// A wrapped ring of 10,000 records, times 10 s apart.
struct TFullRing {
  TFullRing() {
    TVCAFieldTable t = WideTable();
    VCACheckBlock(block, t, kRing, false);
    TVCARing ring(block, kRing);
    for (int i = 1; i <= kRing + 1234; ++i) ring.Append(i * 10);
  }
  TBuffer block;
};

void RingLookups(benchmark::State& state) {
  static TFullRing full;
  TVCARing ring(full.block, kRing);
  const int32_t oldest = ring.RecordTime(ring.Oldest());
  int32_t probe = oldest;
  for (auto _ : state) {
    probe = probe >= ring.NewestTime() ? oldest : probe + 7919;
    benchmark::DoNotOptimize(ring.LastBefore(probe));
    benchmark::DoNotOptimize(ring.FirstAfter(probe));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(RingLookups);

void RingWalkFromNewest(benchmark::State& state) {
  static TFullRing full;
  TVCARing ring(full.block, kRing);
  const int32_t oldest = ring.RecordTime(ring.Oldest());
  int32_t probe = oldest;
  for (auto _ : state) {
    probe = probe >= ring.NewestTime() ? oldest : probe + 7919;
    uint32_t before = 0, after = 0;
    for (uint32_t s = ring.Newest(); s != 0; s = ring.Older(s)) {
      const int32_t rt = ring.RecordTime(s);
      if (rt > probe) after = s;
      if (rt < probe) {
        before = s;
        break;
      }
    }
    benchmark::DoNotOptimize(before);
    benchmark::DoNotOptimize(after);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(RingWalkFromNewest);

void MapIndexLookups(benchmark::State& state) {
  std::map<int32_t, uint32_t> index;
  for (int i = 1235; i <= kRing + 1234; ++i) index[i * 10] = uint32_t(i % kRing + 1);
  const int32_t oldest = index.begin()->first;
  const int32_t newest = index.rbegin()->first;
  int32_t probe = oldest;
  for (auto _ : state) {
    probe = probe >= newest ? oldest : probe + 7919;
    auto at = index.lower_bound(probe);
    benchmark::DoNotOptimize(at == index.begin() ? 0u : std::prev(at)->second);
    benchmark::DoNotOptimize(index.upper_bound(probe));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(MapIndexLookups);

}  // namespace
