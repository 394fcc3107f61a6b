// Energy dashboards: the multi-energy dashboard's page built over a year of
// hourly records (8,760 records of water, gas and electricity), as a user
// opening it gets it, beside the table's own CSV export of the same records
// (what one would otherwise pick to look at them: a spreadsheet).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_station.h"
#include "energy/dashboards/energy_dashboards_subsystem.h"
#include "energy/dashboards/multi_energy_dashboard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vod_record.h"
#include "services/records/record_table.h"
#include "services/records/records_registry.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int kHours = 8760;

struct TYearBoard {
  TBenchStation station;
  TNodRessTDB_ME* board = nullptr;
  TNodVCA* table = nullptr;

  TYearBoard() {
    RegisterServicesRecordsClasses();
    RegisterEnergyDashboardsClasses();
    board = NodCast<TNodRessTDB_ME>(
        station.folder->CreateRessource(TNodRessTDB_ME::StaticClass(), nullptr));
    for (int i = 0; i < 100; ++i) station.Pass();  // the table is made on the first cycles
    table = board != nullptr ? NodCast<TNodVCA>(board->Table()) : nullptr;
    if (table == nullptr) return;
    TVODRecord rec;
    MakeValueLong(rec, kHours);
    table->SetProperty(kVCAPropRecMax, rec);
    const int32_t start = UTCNow() - kHours * 3600;
    double meter = 0;
    for (int h = 0; h < kHours; ++h) {
      meter += 1.25;
      for (const char* pin : {"_Water", "_Gas", "_Elec"}) {
        if (TNod* node = board->ChildByName(pin)) {
          MakeValueDouble(rec, meter);
          node->SetValue(rec);
        }
      }
      table->StoreRecord(kVCARecPeriodic, start + h * 3600);
    }
  }
};

TYearBoard& Board() {
  static TYearBoard board;
  return board;
}

void BM_MultiEnergyPageOverAYear(benchmark::State& state) {
  TYearBoard& b = Board();
  if (b.table == nullptr) return state.SkipWithError("no record table");
  size_t bytes = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.ServedRoot = b.station.root.get();
    page.UserLevel = 3;
    b.board->RenderDashboard(page);
    bytes = page.View().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["records"] = double(b.table->RecordsInMemory());
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_MultiEnergyPageOverAYear)->Unit(benchmark::kMillisecond);

void BM_CsvExportOfTheSameYear(benchmark::State& state) {
  TYearBoard& b = Board();
  if (b.table == nullptr) return state.SkipWithError("no record table");
  size_t bytes = 0;
  for (auto _ : state) {
    TBuffer out;
    b.table->ExportCsv(out);
    bytes = out.Count();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["csv_bytes"] = double(bytes);
}
BENCHMARK(BM_CsvExportOfTheSameYear)->Unit(benchmark::kMillisecond);

}  // namespace
