// Energy balances: the recording step of 100 balances of 20 columns once a
// minute, a year of daily tables through their stored form, and a
// year-by-day table's CSV text beside a plain snprintf writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "energy/balances/balance.h"
#include "kernel/lib/clock.h"

namespace {

std::vector<std::unique_ptr<TBilan>> MakeBalances(int n) {
  std::vector<std::unique_ptr<TBilan>> v;
  for (int i = 0; i < n; ++i) {
    auto b = std::make_unique<TBilan>();
    for (int k = 0; k < kBilanPeriodCount; ++k) b->SetPeriodEnabled(k, true);
    for (int c = 1; c <= kBilanColumns; ++c) b->SetColumnKind(c, 86 + (c % 4));
    v.push_back(std::move(b));
  }
  return v;
}

// One minute of 100 balances: the minute tick of every input, and a row of
// the day table every hour (the loop runs through whole days).
void BM_BalanceMinuteStep100x20(benchmark::State& state) {
  auto balances = MakeBalances(100);
  int32_t now = EncodeSecs(2024, 1, 1, 0, 0, 0);
  double meter = 0;
  for (auto _ : state) {
    for (auto& b : balances) {
      for (int c = 1; c <= kBilanColumns; ++c) b->Column(c)->SetValue(meter);
      b->Cycle(3600, now);
    }
    now += 60;
    meter += 1;
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_BalanceMinuteStep100x20);

// A year of daily tables (365 x 3,840 bytes) written and read back through
// the explicit serializer ...
void BM_BalanceYearOfDaysStoredForm(benchmark::State& state) {
  std::vector<TBilanTable> tables;
  for (int d = 0; d < 365; ++d) {
    tables.emplace_back(kBilanDay, "D");
    for (int r = 0; r < 24; ++r) {
      std::array<double, kBilanColumns> row{};
      for (int c = 0; c < kBilanColumns; ++c) row[c] = d * 1000.0 + r * 20 + c;
      tables.back().WriteRow(r, row);
    }
  }
  for (auto _ : state) {
    for (auto& t : tables) {
      std::vector<uint8_t> data = t.SaveData();
      benchmark::DoNotOptimize(t.LoadData(data));
    }
  }
  state.SetBytesProcessed(state.iterations() * 365 * 3840);
}
BENCHMARK(BM_BalanceYearOfDaysStoredForm);

// ... beside copying the same bytes with memcpy (the struct copy the
// serializer replaces).
void BM_MemcpyYearOfDays(benchmark::State& state) {
  std::vector<double> rows(365 * 24 * kBilanColumns, 1.5);
  std::vector<uint8_t> out(rows.size() * 8);
  for (auto _ : state) {
    std::memcpy(out.data(), rows.data(), out.size());
    std::memcpy(rows.data(), out.data(), out.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 365 * 3840);
}
BENCHMARK(BM_MemcpyYearOfDays);

// The CSV text of a full year-by-day table ...
void BM_BalanceYearDayCsv(benchmark::State& state) {
  TBilan b;
  for (int c = 1; c <= kBilanColumns; ++c) b.SetColumnKind(c, 86);
  TBilanTable t(kBilanYearDay, "YD2024~txt");
  t.SetStart(EncodeSecs(2024, 1, 1, 8, 0, 0));
  for (int r = 1; r <= 366; ++r) {
    std::array<double, kBilanColumns> row{};
    for (int c = 0; c < kBilanColumns; ++c) row[c] = r * 1.25 + c;
    t.WriteRow(r, row);
  }
  t.SetLastRow(366);
  for (auto _ : state) benchmark::DoNotOptimize(b.WriteText(t, true));
  state.SetItemsProcessed(state.iterations() * 366);
}
BENCHMARK(BM_BalanceYearDayCsv);

// ... beside the same numbers written with snprintf.
void BM_SnprintfYearDayCsv(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    char buf[64];
    for (int r = 1; r <= 366; ++r) {
      for (int c = 0; c < kBilanColumns; ++c) {
        int n = std::snprintf(buf, sizeof buf, c ? ";%.2f" : "%.2f", r * 1.25 + c);
        out.append(buf, n);
      }
      out += '\r';
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 366);
}
BENCHMARK(BM_SnprintfYearDayCsv);

}  // namespace
