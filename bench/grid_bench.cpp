// A grid page over 10,000 rows, as the server writes it for one request:
// the grid made, its rows filled, sorted (heap sort of the row list) and
// paged, the page with header, 20 rows, pager (500 pages in its drop-down)
// and filter bar written. Variants: sorted by a number or by a text, and with
// a two-level filter. Side by side, the sort alone: the grid's in-place heap
// sort of its pointer list against std::sort of a std::vector of the same
// pointers with the same comparison, what a C++ user would otherwise write.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kernel/lib/text_ops.h"
#include "tree/core/root.h"
#include "web/controls/grid_test_support.h"
#include "web/toolkit/html_buffer.h"

namespace {
using namespace grid_test;

constexpr int kRows = 10000;

struct TBenchTree {
  TNodRootPtr root;
  TNod* folder = nullptr;
  std::vector<TRow> rows;
  TMemorySessionStore store;
};

TBenchTree& Tree() {
  static TBenchTree tree;
  if (!tree.root) {
    tree.root = TNodRoot::CreateRoot();
    tree.folder = tree.root->AddChild(TNodFolder::StaticClass(), "Lists", false);
    tree.root->RunTasks();
    std::mt19937 random(7);
    for (int i = 0; i < kRows; ++i) {
      const int v = int(random() % 1000000);
      tree.rows.push_back({"Point " + std::to_string(v), v,
                           "Site" + std::to_string(v % 10) + ".Room" + std::to_string(v % 37)});
    }
    SetWebSessionStore(&tree.store);
  }
  return tree;
}

// One request: page 100 of the list, sorted on the field (negative:
// descending), filtered by the value when given.
void WritePage(TBenchTree& tree, int32_t order, const std::string& filter, size_t& bytes) {
  THTMLBuffer page;
  page.SessionId = 1;
  page.ServedRoot = tree.root.get();
  page.PageNode = tree.folder;
  page.Clear();  // as every page starts (the script slots are shared)
  {
    TRowGrid probe(&page, tree.folder, &tree.rows, 20);
    page.QueryText = probe.PageKey + "=100&FieldOrder=" + std::to_string(order) + "&";
    if (!filter.empty()) page.QueryText += probe.FilterKey + "=" + filter + "&";
  }
  page.BeginPage("Lists", 18, false, 3);
  {
    TRowGrid grid(&page, tree.folder, &tree.rows, 20, 0, kFieldGroup);
    grid.EnableSearch();
    grid.Prepare();
    grid.Render();
  }
  page.EndPage();
  bytes = page.Count();
}

void BM_GridPage_SortedByNumber(benchmark::State& state) {
  TBenchTree& tree = Tree();
  size_t bytes = 0;
  for (auto _ : state) WritePage(tree, -kFieldValue, {}, bytes);
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_GridPage_SortedByNumber)->Unit(benchmark::kMillisecond);

void BM_GridPage_SortedByText(benchmark::State& state) {
  TBenchTree& tree = Tree();
  size_t bytes = 0;
  for (auto _ : state) WritePage(tree, kFieldName, {}, bytes);
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_GridPage_SortedByText)->Unit(benchmark::kMillisecond);

// The filter sorts the rows by their filter text and keeps one site (1,000
// rows), then the sort by number.
void BM_GridPage_Filtered(benchmark::State& state) {
  TBenchTree& tree = Tree();
  size_t bytes = 0;
  for (auto _ : state) WritePage(tree, kFieldValue, "Site3", bytes);
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_GridPage_Filtered)->Unit(benchmark::kMillisecond);

int CompareByName(void* a, void* b) {
  return CompareTextLocale(static_cast<TRow*>(a)->Name, static_cast<TRow*>(b)->Name);
}
int CompareByValue(void* a, void* b) {
  const int32_t x = static_cast<TRow*>(a)->Value, y = static_cast<TRow*>(b)->Value;
  return x == y ? 0 : x > y ? 1 : 2;
}

template <int (*Compare)(void*, void*)>
void BM_Sort_HeapSortPtrList(benchmark::State& state) {
  TBenchTree& tree = Tree();
  for (auto _ : state) {
    TObjList list;
    list.Reserve(kRows);
    for (TRow& r : tree.rows) list.Add(&r);
    list.Sort(0, list.Count(), false, 0, [](void* a, void* b, intptr_t) { return Compare(a, b); });
    benchmark::DoNotOptimize(list.Data());
  }
}
BENCHMARK(BM_Sort_HeapSortPtrList<CompareByValue>)->Name("BM_Sort_HeapSortPtrList/number")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_HeapSortPtrList<CompareByName>)->Name("BM_Sort_HeapSortPtrList/text")->Unit(benchmark::kMillisecond);

template <int (*Compare)(void*, void*)>
void BM_Sort_StdSortVector(benchmark::State& state) {
  TBenchTree& tree = Tree();
  for (auto _ : state) {
    std::vector<void*> list;
    list.reserve(kRows);
    for (TRow& r : tree.rows) list.push_back(&r);
    std::sort(list.begin(), list.end(), [](void* a, void* b) { return Compare(a, b) == 2; });
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_Sort_StdSortVector<CompareByValue>)->Name("BM_Sort_StdSortVector/number")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_StdSortVector<CompareByName>)->Name("BM_Sort_StdSortVector/text")->Unit(benchmark::kMillisecond);

}  // namespace
