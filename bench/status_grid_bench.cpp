// The resource-status grid (the status page's THTMLGridRessStatus) over
// 10,000 points (half analog, half digital) of the resource folder, as the
// status page writes it for one request: the folder's selection of every
// resource whose groups overlap the viewer's (filter word 0), the rows
// sorted on the legend (locale order without case) and page 100 of 20 rows
// written with the default columns (type icon, alarm flag, property icon,
// legend, status, sprite) between the page start and end. Beside it, the
// same with a filter word (witness inactive only, resource folders out) and
// the "ETAT" export of the whole list.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_grid_station.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/ress_folder.h"
#include "trends/status/status_filter.h"
#include "trends/status/status_grid.h"
#include "trends/status/status_pref.h"
#include "tree/users/rights_set.h"
#include "web/controls/grid_test_support.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int kPoints = TGridBenchStation::kPoints;
using TStation = TGridBenchStation;

TStation& Station() {
  static TStation station;
  return station;
}

void Columns(THTMLGridRessStatus& grid) {
  for (int n : {kGRSColIconRess, kGRSColIconFlag, kGRSColIconProperty, kGRSColLegend,
                kGRSColStatus, kGRSColSprite})
    grid.AddPrefColumn(n);
}

void StatusPage(benchmark::State& state, uint16_t filter) {
  TStation& st = Station();
  size_t bytes = 0;
  int32_t rows = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.SessionId = 1;
    page.UserLevel = 4;
    page.ServedRoot = st.root.get();
    page.PageNode = st.folder;
    page.Clear();
    {
      THTMLGridRessStatus probe(&page, st.folder, st.all, st.all, false, 20, nullptr);
      page.QueryText = probe.PageKey + "=100&FieldOrder=" + IntToText(kGRSColLegend) + "&";
    }
    page.BeginPage("Status", 18, false, 3);
    {
      THTMLGridRessStatus grid(&page, st.folder, st.all, st.all, false, 20, nullptr);
      grid.Root = st.folder;
      grid.Filter = filter;
      Columns(grid);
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

void BM_StatusPage(benchmark::State& state) { StatusPage(state, 0); }
BENCHMARK(BM_StatusPage)->Unit(benchmark::kMillisecond);

void BM_StatusPageWitnessFilter(benchmark::State& state) {
  StatusPage(state, GRSApplyPair(kGRSNoFolders, 1, 2));
}
BENCHMARK(BM_StatusPageWitnessFilter)->Unit(benchmark::kMillisecond);

void BM_StatusExport(benchmark::State& state) {
  TStation& st = Station();
  size_t bytes = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.UserLevel = 4;
    THTMLGridRessStatus grid(&page, st.folder, st.all, st.all, false, 0, nullptr);
    grid.Root = st.folder;
    Columns(grid);
    grid.Prepare();
    TBuffer out;
    grid.ExportText(out);
    bytes = out.Count();
  }
  state.counters["export_bytes"] = double(bytes);
}
BENCHMARK(BM_StatusExport)->Unit(benchmark::kMillisecond);

}  // namespace
