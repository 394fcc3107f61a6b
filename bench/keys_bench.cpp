// The key store full (every slot in use): a reader's lookup of the last
// key, which walks the slots comparing reduced codes, beside a hash map's
// lookup of the same code; the duplicate marking of the whole store beside
// a plain sort of the same codes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "terminals/keys/key_box.h"
#include "terminals/keys/key_constants.h"

namespace {

std::string CodeOf(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%014X", unsigned(n) * 2654435761u);
  return text;
}

TEKeyBox& FullStore() {
  static TEKeyBox box(kKeyStoreCapacity);
  if (box.Count() == 0) {
    for (int32_t n = 0; n < kKeyStoreCapacity; ++n)
      box.AddKey(CodeOf(n), kKeyKindWiegand, false)->KeyStatus = kKeyEnabled;
  }
  return box;
}

void BM_FindKeyLastSlotSignificant(benchmark::State& state) {
  TEKeyBox& box = FullStore();
  const std::string code = CodeOf(kKeyStoreCapacity - 1);
  for (auto _ : state) benchmark::DoNotOptimize(box.FindKey(code, true, kKeyKindWiegand));
}
BENCHMARK(BM_FindKeyLastSlotSignificant);

void BM_HashMapLookupBeside(benchmark::State& state) {
  std::unordered_map<std::string, int32_t> map;
  for (int32_t n = 0; n < kKeyStoreCapacity; ++n) map.emplace(CodeOf(n), n + 1);
  const std::string code = CodeOf(kKeyStoreCapacity - 1);
  for (auto _ : state) benchmark::DoNotOptimize(map.find(code));
}
BENCHMARK(BM_HashMapLookupBeside);

void BM_MarkDuplicatesFullStore(benchmark::State& state) {
  TEKeyBox& box = FullStore();
  for (auto _ : state) box.MarkDuplicates();
}
BENCHMARK(BM_MarkDuplicatesFullStore)->Unit(benchmark::kMillisecond);

void BM_PlainSortBeside(benchmark::State& state) {
  std::vector<std::string> codes;
  for (int32_t n = 0; n < kKeyStoreCapacity; ++n) codes.push_back(CodeOf(n));
  for (auto _ : state) {
    std::vector<std::string> copy = codes;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_PlainSortBeside)->Unit(benchmark::kMillisecond);

}  // namespace
