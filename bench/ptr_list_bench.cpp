// TPtrList against std::vector<void*>, what a C++ user would otherwise keep
// pointers in. N pointers per iteration, N = the argument.
//
// Add: a fresh list and N appends. Remove: N removals by pointer, oldest
// first (each a lookup and a shift of the rest; exact off, as owners remove).
// Pack: every second entry made a hole (Unset), then one Pack; the vector does
// the same with nullptr and erase(remove(...)). Remove and Pack include
// filling the container, the same for both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/lib/ptr_list.h"

namespace {

std::vector<int>& Objects(size_t n) {
  static std::vector<int> objects;
  if (objects.size() < n) objects.resize(n);
  return objects;
}

void BM_TPtrList_Add(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<int>& objects = Objects(n);
  for (auto _ : state) {
    TPtrList list;
    for (size_t i = 0; i < n; ++i) list.Add(&objects[i]);
    benchmark::DoNotOptimize(list.Data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An owner that knows the count reserves first (growth is otherwise by four
// entries, which keeps small lists small).
void BM_TPtrList_Add_Reserved(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<int>& objects = Objects(n);
  for (auto _ : state) {
    TPtrList list;
    list.Reserve(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) list.Add(&objects[i]);
    benchmark::DoNotOptimize(list.Data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Vector_Add(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<int>& objects = Objects(n);
  for (auto _ : state) {
    std::vector<void*> list;
    for (size_t i = 0; i < n; ++i) list.push_back(&objects[i]);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TPtrList_Remove(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<int>& objects = Objects(n);
  for (auto _ : state) {
    TPtrList list;
    for (size_t i = 0; i < n; ++i) list.Add(&objects[i]);
    for (size_t i = 0; i < n; ++i) list.Remove(&objects[i], false);
    benchmark::DoNotOptimize(list.Data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Vector_Remove(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<int>& objects = Objects(n);
  for (auto _ : state) {
    std::vector<void*> list;
    for (size_t i = 0; i < n; ++i) list.push_back(&objects[i]);
    for (size_t i = 0; i < n; ++i) {
      auto it = std::find(list.begin(), list.end(), static_cast<void*>(&objects[i]));
      if (it != list.end()) list.erase(it);
    }
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TPtrList_UnsetHalfAndPack(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<int>& objects = Objects(n);
  for (auto _ : state) {
    TPtrList list;
    for (size_t i = 0; i < n; ++i) list.Add(&objects[i]);
    // Holes by position, as a walk makes them (Unset would scan for each).
    for (int32_t i = 2; i <= list.Count(); i += 2) {
      void* null = nullptr;
      std::memcpy(list.EntryAt(i), &null, sizeof(null));
    }
    list.Pack();
    benchmark::DoNotOptimize(list.Data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Vector_NullHalfAndEraseRemove(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<int>& objects = Objects(n);
  for (auto _ : state) {
    std::vector<void*> list;
    for (size_t i = 0; i < n; ++i) list.push_back(&objects[i]);
    for (size_t i = 1; i < list.size(); i += 2) list[i] = nullptr;
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    list.shrink_to_fit();
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TPtrList_Add)->Arg(16)->Arg(1000);
BENCHMARK(BM_TPtrList_Add_Reserved)->Arg(16)->Arg(1000);
BENCHMARK(BM_Vector_Add)->Arg(16)->Arg(1000);
BENCHMARK(BM_TPtrList_Remove)->Arg(16)->Arg(1000);
BENCHMARK(BM_Vector_Remove)->Arg(16)->Arg(1000);
BENCHMARK(BM_TPtrList_UnsetHalfAndPack)->Arg(16)->Arg(1000);
BENCHMARK(BM_Vector_NullHalfAndEraseRemove)->Arg(16)->Arg(1000);

}  // namespace
