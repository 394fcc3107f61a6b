// A trend of 20 tracks over a day, each track's trace holding 17,000
// samples in the window (one every 5 s), drawn 1,000 pixels wide: the time
// to build the page's data.
// - BM_TrendPage: the station's trend renderer (THTMLCtrlGrphHTML) reading
//   the 20 trace stores and writing the legend, the drawing script (one
//   point per pixel column, minimum and maximum kept) and the navigation
//   bar into a page buffer, as the graph folder's page does;
// - BM_TrendPageDigital: the same with 20 digital tracks, whose every
//   change is drawn (no merging per column);
// - what one would otherwise pick: the samples kept in SQLite (one table,
//   indexed on track and time, a file database) and the page's data sent
//   as JSON of every sample for a chart library in the browser to draw:
//   BM_SqliteJson queries each track's window and writes the JSON by a
//   plain loop; BM_VectorJson writes the same JSON from vectors in memory
//   (the cost of the JSON alone).
// The counters give the bytes each answer carries.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "kernel/lib/number_text.h"
#include "logic/blocks/blocks_registry.h"
#include "resources/points/analog_point.h"
#include "trends/graphs/trend_graph.h"
#include "trends/traces/trace_blocks.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int kTracks = 20;
constexpr int kPoints = 17000;
constexpr int32_t kEvery = 5;
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 400;
constexpr uint8_t kDayKind = 4;

// The value of track k at sample i: a slow wave with some noise, so that
// each pixel column has a spread.
double ValueAt(int k, int i) { return 50.0 + 40.0 * ((i * (k + 3)) % 997) / 997.0 + (i % 7); }

struct TStation : TBenchStation {
  TNod* ress = nullptr;
  std::vector<TNodFnctTraceIE*> analog;
  std::vector<TNodFnctTraceIE*> digital;
  int32_t now = 0;
  int32_t first = 0;

  TStation() {
    RegisterLogicBlocksClasses();
    RegisterTraceBlockClasses();
    ress = TNod::Create(TNodRessAnalog::StaticClass(), "R00001", folder);
    ress->ApplyAction(kActStart);
    TNod* fnct = NodCast<TNodRess>(ress)->FnctFolder();
    for (int k = 0; k < kTracks; ++k) {
      analog.push_back(Block(fnct, TNodFnctTraceIEAnalog::StaticClass(), "A", k));
      digital.push_back(Block(fnct, TNodFnctTraceIEDigital::StaticClass(), "D", k));
    }
    // Past the stores' first 10 s, in which they take no sample.
    for (int i = 0; i < 1200; ++i) Pass();
    // The day window of a fresh session ends with the hour after now:
    // [hour - 23 h, hour + 1 h). The samples fill it from its start.
    const int32_t hour = LocalNow() - LocalNow() % 3600 + 7 * 86400;
    now = hour + 3000;
    first = hour - 82800;
    for (int i = 0; i < kPoints; ++i) {
      const int32_t t = first + i * kEvery;
      for (int k = 0; k < kTracks; ++k) {
        analog[size_t(k)]->ImportSample(FloatToTextCore(ValueAt(k, i), 3, '.', true), {}, t);
        digital[size_t(k)]->ImportSample(((i / (k + 1)) % 2) != 0 ? "1" : "0", {}, t);
      }
    }
  }

  static TNodFnctTraceIE* Block(TNod* fnct, const TNodClass& cls, const char* prefix, int k) {
    auto* b = NodCast<TNodFnctTraceIE>(
        fnct->AddChild(cls, prefix + IntToTextPadded(k + 1, 2), true));
    b->SetChildLong(TNodFnctTrace::kPropStep, kPoints);
    b->EnsureTrace(kPoints);
    return b;
  }
};

TStation& Station() {
  static TStation station;
  return station;
}

// One page with the graph of the blocks; the page's size in bytes.
size_t TrendPage(TStation& st, const std::vector<TNodFnctTraceIE*>& blocks, uint8_t kind) {
  THTMLBuffer page;
  page.ServedRoot = st.root.get();
  page.PageNode = st.ress;
  page.FormNode = st.ress;
  page.UserLevel = 4;
  auto* graph = new THTMLCtrlGrphHTML(&page, st.ress, nullptr, nullptr, kWidth, kHeight, st.now,
                                      kDayKind, "#FFFFFF", 10, true, true);
  for (size_t k = 0; k < blocks.size(); ++k) {
    TrackDescriptor d;
    d.Kind = kind;
    d.Path = blocks[k]->FullPath();
    d.Label = blocks[k]->GetName().Str();
    d.Colour = int32_t(0x101010 * (k % 12));
    graph->AddTrace(d);
  }
  graph->Render();
  const size_t bytes = page.Count();
  page.FreeControls();
  return bytes;
}

bool CheckStation(benchmark::State& state, TStation& st) {
  for (TNodFnctTraceIE* b : st.analog) {
    if (b->SampleCount() != kPoints || st.digital[0]->SampleCount() != kPoints) {
      state.SkipWithError("a trace does not hold its samples");
      return false;
    }
  }
  return true;
}

void BM_TrendPage(benchmark::State& state) {
  TStation& st = Station();
  if (!CheckStation(state, st)) return;
  size_t bytes = 0;
  for (auto _ : state) bytes = TrendPage(st, st.analog, kTrackAnalog);
  state.counters["tracks"] = kTracks;
  state.counters["samples"] = double(kTracks) * kPoints;
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_TrendPage)->Unit(benchmark::kMillisecond);

void BM_TrendPageDigital(benchmark::State& state) {
  TStation& st = Station();
  if (!CheckStation(state, st)) return;
  size_t bytes = 0;
  for (auto _ : state) bytes = TrendPage(st, st.digital, kTrackDigital);
  state.counters["tracks"] = kTracks;
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_TrendPageDigital)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The JSON a chart library would be given: per track an array of
// {"T":seconds,"V":value}.

void AppendNumber(std::string& out, double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

void AppendPoint(std::string& out, bool& comma, int64_t t, double v) {
  if (comma) out += ',';
  comma = true;
  out += "{\"T\":";
  AppendNumber(out, double(t));
  out += ",\"V\":";
  AppendNumber(out, v);
  out += '}';
}

struct TScratch {
  std::string path;
  explicit TScratch(const char* name)
      : path(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + name) {
    std::remove(path.c_str());
  }
  ~TScratch() {
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
  }
};

void BM_SqliteJson(benchmark::State& state) {
  TStation& st = Station();
  TScratch file("trend_bench.sqlite");
  sqlite3* db = nullptr;
  if (sqlite3_open(file.path.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("sqlite3_open");
    return;
  }
  sqlite3_exec(db,
               "PRAGMA synchronous=NORMAL;"
               "CREATE TABLE samples(track INTEGER, time INTEGER, value REAL);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO samples VALUES(?,?,?)", -1, &insert, nullptr);
  for (int k = 0; k < kTracks; ++k) {
    for (int i = 0; i < kPoints; ++i) {
      sqlite3_bind_int(insert, 1, k);
      sqlite3_bind_int(insert, 2, st.first + i * kEvery);
      sqlite3_bind_double(insert, 3, ValueAt(k, i));
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT; CREATE INDEX samples_by_time ON samples(track, time);", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT time, value FROM samples WHERE track=? AND time>=? AND time<? "
                     "ORDER BY time",
                     -1, &query, nullptr);
  const int32_t from = st.first, to = st.first + 86400;
  size_t bytes = 0, rows = 0;
  for (auto _ : state) {
    std::string out = "[";
    rows = 0;
    for (int k = 0; k < kTracks; ++k) {
      out += k == 0 ? "[" : ",[";
      sqlite3_bind_int(query, 1, k);
      sqlite3_bind_int(query, 2, from);
      sqlite3_bind_int(query, 3, to);
      bool comma = false;
      while (sqlite3_step(query) == SQLITE_ROW) {
        AppendPoint(out, comma, sqlite3_column_int64(query, 0), sqlite3_column_double(query, 1));
        ++rows;
      }
      sqlite3_reset(query);
      out += ']';
    }
    out += ']';
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  if (rows != size_t(kTracks) * kPoints) state.SkipWithError("the query missed samples");
  state.counters["samples"] = double(rows);
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_SqliteJson)->Unit(benchmark::kMillisecond);

void BM_VectorJson(benchmark::State& state) {
  TStation& st = Station();
  std::vector<std::vector<std::pair<int32_t, double>>> tracks(kTracks);
  for (int k = 0; k < kTracks; ++k)
    for (int i = 0; i < kPoints; ++i)
      tracks[size_t(k)].emplace_back(st.first + i * kEvery, ValueAt(k, i));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = "[";
    for (size_t k = 0; k < tracks.size(); ++k) {
      out += k == 0 ? "[" : ",[";
      bool comma = false;
      for (const auto& [t, v] : tracks[k]) AppendPoint(out, comma, t, v);
      out += ']';
    }
    out += ']';
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_VectorJson)->Unit(benchmark::kMillisecond);

}  // namespace
