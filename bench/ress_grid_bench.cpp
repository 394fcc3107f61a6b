// The resource status grid over 10,000 points (half analog, half digital)
// of the resource folder, as the status page writes it for one request: the
// grid made on the folder, every resource below it tested by the list's
// filters (mode, groups, fault), sorted on the caption (locale order without
// case) and page 100 of 20 rows written between the page start and end,
// with the state, icon, caption, status and information cells. Beside it,
// the export of the same list: every row as a TAB-separated line.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_grid_station.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "resources/grid/ress_grid.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/points_registry.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"
#include "web/controls/grid_test_support.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int kPoints = TGridBenchStation::kPoints;
using TStation = TGridBenchStation;

TStation& Station() {
  static TStation station;
  return station;
}

void BM_StatusGridPage(benchmark::State& state) {
  TStation& st = Station();
  size_t bytes = 0;
  int32_t rows = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.SessionId = 1;
    page.ServedRoot = st.root.get();
    page.PageNode = st.folder;
    page.Clear();
    {
      THTMLGridRessource probe(&page, st.folder, 0, st.all, st.all, true, true, false, false, true,
                               20, nullptr);
      page.QueryText = probe.PageKey + "=100&FieldOrder=3&";
    }
    page.BeginPage("Status", 18, false, 3);
    {
      THTMLGridRessource grid(&page, st.folder, 0, st.all, st.all, true, true, false, false, true,
                              20, nullptr);
      grid.ShowFilter = false;
      grid.Prepare();
      grid.Render();
      rows = grid.RowCount();
    }
    page.EndPage();
    bytes = page.Count();
  }
  state.counters["rows"] = rows;
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_StatusGridPage)->Unit(benchmark::kMillisecond);

void BM_StatusExport(benchmark::State& state) {
  TStation& st = Station();
  size_t bytes = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.SessionId = 1;
    page.ServedRoot = st.root.get();
    page.PageNode = st.folder;
    THTMLGridRessource grid(&page, st.folder, 0, st.all, st.all, true, true, false, false, true, 0,
                            nullptr);
    grid.Prepare();
    TBuffer out;
    grid.ExportText(out);
    bytes = out.Count();
  }
  state.counters["export_bytes"] = double(bytes);
}
BENCHMARK(BM_StatusExport)->Unit(benchmark::kMillisecond);

}  // namespace
