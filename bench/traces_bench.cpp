// Traces at work: 1,000 analog points, each with one analog trace block in
// its FNCT folder sampling its input every second (period code 1), the
// inputs moving, on a manual clock.
// - one scheduler pass of the whole station (10 ms): the resources whose
//   100 ms cycle is due compute their block, and once a second every block
//   records a sample; heap allocations per pass are counted;
// - one second of passes (100), so the cost of the recording second shows;
// - the same 1,000 appends per second into std::deque rings of 100 records
//   (push_back, pop_front when full): what one would write without the
//   store's fixed ring;
// - what one would otherwise pick to keep the samples: the second's 1,000
//   samples inserted into SQLite (one prepared INSERT per sample, one
//   transaction per second, a file database in the default rollback
//   journal with synchronous=NORMAL), or appended as CSV lines to a file
//   and flushed once a second.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_station.h"
#include "kernel/lib/number_text.h"
#include "logic/blocks/blocks_registry.h"
#include "resources/points/analog_point.h"
#include "trends/traces/trace_blocks.h"

namespace {

constexpr int kTraces = 1000;

struct TStation : TBenchStation {
  std::vector<TNodFnctTrace*> traces;

  TStation() {
    RegisterLogicBlocksClasses();
    RegisterTraceBlockClasses();
    for (int i = 0; i < kTraces; ++i) {
      TNod* ress = TNod::Create(TNodRessAnalog::StaticClass(), "R" + IntToTextPadded(i + 1, 5),
                                folder);
      ress->ApplyAction(kActStart);
      TNod* fnct = NodCast<TNodRess>(ress)->FnctFolder();
      auto* t = NodCast<TNodFnctTrace>(
          fnct->AddChild(TNodFnctTraceAnalog::StaticClass(), "T1", true));
      t->SetChildLong(TNodFnctTraceAcq::kPropTop, 1);
      traces.push_back(t);
    }
    folder->SetNameCounter(uint32_t(kTraces));
    // Past the store's first 10 s.
    for (int i = 0; i < 1200; ++i) Pass();
  }

  void Move(double v) {
    for (TNodFnctTrace* t : traces)
      if (TNod* in = t->PropertyNode(TNodFnctTraceAcq::kPropIn)) in->SetDouble(v);
  }
};

TStation& Station() {
  static TStation station;
  return station;
}

void BM_StationPassWithTraces(benchmark::State& state) {
  TStation& st = Station();
  const uint64_t before = HeapAllocations();
  double v = 0;
  for (auto _ : state) {
    st.Move(v += 0.5);
    st.Pass();
  }
  state.counters["traces"] = kTraces;
  state.counters["allocs_per_pass"] =
      benchmark::Counter(double(HeapAllocations() - before) / double(state.iterations()));
}
BENCHMARK(BM_StationPassWithTraces)->Unit(benchmark::kMicrosecond);

void BM_OneSecondOfPasses(benchmark::State& state) {
  TStation& st = Station();
  const int32_t first = st.traces.front()->Count();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) st.Pass();
  }
  state.counters["samples_per_second"] =
      benchmark::Counter(double(st.traces.front()->Count() - first) * kTraces /
                         double(state.iterations()));
}
BENCHMARK(BM_OneSecondOfPasses)->Unit(benchmark::kMicrosecond);

struct TRecord {
  uint8_t status;
  int32_t time;
  double value;
};

void BM_DequeRings(benchmark::State& state) {
  std::vector<std::deque<TRecord>> rings(kTraces);
  int32_t t = 0;
  for (auto _ : state) {
    ++t;
    for (auto& ring : rings) {
      if (ring.size() == 100) ring.pop_front();
      ring.push_back({2, t, t * 0.5});
    }
    benchmark::DoNotOptimize(rings.data());
  }
}
BENCHMARK(BM_DequeRings)->Unit(benchmark::kMicrosecond);

// A scratch file in the temporary folder, removed at the end.
struct TScratch {
  std::string path;
  explicit TScratch(const char* name) : path(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + name) {
    std::remove(path.c_str());
  }
  ~TScratch() {
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
  }
};

void BM_SqliteOneSecond(benchmark::State& state) {
  TScratch file("traces_bench.sqlite");
  sqlite3* db = nullptr;
  if (sqlite3_open(file.path.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("sqlite3_open");
    return;
  }
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL;"
                   "CREATE TABLE samples(trace INTEGER, time INTEGER, status INTEGER, value REAL);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO samples VALUES(?,?,?,?)", -1, &insert, nullptr);
  int32_t t = 0;
  for (auto _ : state) {
    ++t;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kTraces; ++i) {
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_int(insert, 2, t);
      sqlite3_bind_int(insert, 3, 2);
      sqlite3_bind_double(insert, 4, t * 0.5);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.counters["samples_per_second"] = kTraces;
}
BENCHMARK(BM_SqliteOneSecond)->Unit(benchmark::kMicrosecond);

void BM_CsvOneSecond(benchmark::State& state) {
  TScratch file("traces_bench.csv");
  FILE* out = std::fopen(file.path.c_str(), "w");
  if (out == nullptr) {
    state.SkipWithError("fopen");
    return;
  }
  int32_t t = 0;
  for (auto _ : state) {
    ++t;
    for (int i = 0; i < kTraces; ++i) std::fprintf(out, "%d;%d;2;%.8g\n", i, t, t * 0.5);
    std::fflush(out);
  }
  std::fclose(out);
  state.counters["samples_per_second"] = kTraces;
}
BENCHMARK(BM_CsvOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
