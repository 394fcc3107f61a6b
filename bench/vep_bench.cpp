// The VEP front end under the load of a data centre: 1,000 remote units of
// 50 points each, each posting the values of its points (one VID and 50
// PTVAL records) every 10 s. Measures the exchanges per second the front
// end sustains and the cost of one request, beside the linear walks over
// units and points that a plain list would need.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"
#include "services/codes/birth_record.h"
#include "services/vep/vdc_server.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_unit.h"

namespace {

constexpr int kUnits = 1000;
constexpr int kPoints = 50;

std::string Record(std::string_view cmd, std::string_view st, std::string_view arg,
                   std::string_view data) {
  TBuffer bytes, out;
  bytes.AppendStr(data);
  VepRecord r;
  r.ID = "IDS1";
  r.Cmd = VepCmdFromName(cmd);
  r.St = std::string(st);
  r.Arg = std::string(arg);
  r.Coding = kVepCodingBase64;
  r.Data = &bytes;
  out.AppendVepTag(r);
  return std::string(out.View());
}

std::string BirthArg(uint32_t vid) {
  std::array<uint8_t, kBirthHeaderSize> header{};
  for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<uint8_t>(vid >> (8 * i));
  TBirthRecord record{};
  BirthFill(header, 1000, 1, 7, 0, record);
  return VepBirthArg(record);
}

std::string PointName(int p) { return "Point" + std::to_string(p); }

// A server with every unit described and identified once; the bodies each
// unit posts from then on, with the key of its session.
struct DataCentre {
  TVdcServer server{kUnits + 10, kUnits + 10};
  std::vector<std::string> bodies;

  DataCentre() {
    server.SetOn(true);
    for (int u = 0; u < kUnits; ++u) {
      const uint32_t vid = 100000 + u;
      std::string body = Record("VID", "20261227120000|", BirthArg(vid), "");
      for (int p = 0; p < kPoints; ++p) {
        body += Record("PTPAR", "", PointName(p) + "|2|S", "Label\r\r\r\r0\r0\t\t\t0|100|1|C\t\r");
      }
      TBuffer reply;
      server.Serve(body, 10, 851688000, reply);
      const std::string st(reply.View().substr(reply.View().find("ST=\"") + 4, 30));
      const std::string key(VepField(st, 3));
      std::string values = Record("VID", "20261227120000|" + key, "", "");
      for (int p = 0; p < kPoints; ++p) {
        values += Record("PTVAL", "", PointName(p) + "|S|", "0\t" + std::to_string(p) + ",5\t\r");
      }
      bodies.push_back(std::move(values));
    }
  }
};

DataCentre& Centre() {
  static DataCentre centre;
  return centre;
}

void BM_VepExchangeOfA50PointUnit(benchmark::State& state) {
  DataCentre& c = Centre();
  TBuffer reply;
  size_t u = 0;
  for (auto _ : state) {
    const bool sent = c.server.Serve(c.bodies[u], 20, 851688010, reply);
    benchmark::DoNotOptimize(sent);
    u = (u + 1) % c.bodies.size();
  }
  state.SetItemsProcessed(state.iterations());  // exchanges
  state.counters["points_per_s"] =
      benchmark::Counter(double(state.iterations()) * kPoints, benchmark::Counter::kIsRate);
  state.counters["load_per_s_needed"] = kUnits / 10.0;
}
BENCHMARK(BM_VepExchangeOfA50PointUnit);

// Finding the unit and the point of a record: the indexes the server keeps.
void BM_FindUnitAndPointIndexed(benchmark::State& state) {
  DataCentre& c = Centre();
  int u = 0, p = 0;
  for (auto _ : state) {
    TVepUnit* unit = c.server.FindUnit(100000 + u);
    benchmark::DoNotOptimize(unit->FindPoint(PointName(p)));
    u = (u + 7) % kUnits;
    p = (p + 3) % kPoints;
  }
}
BENCHMARK(BM_FindUnitAndPointIndexed);

// The same by walking a list of units and then the unit's points, as a
// plain list of nodes would.
void BM_FindUnitAndPointLinear(benchmark::State& state) {
  DataCentre& c = Centre();
  std::vector<TVepUnit*> units;
  for (int u = 0; u < kUnits; ++u) units.push_back(c.server.FindUnit(100000 + u));
  int u = 0, p = 0;
  for (auto _ : state) {
    const uint32_t vid = 100000 + u;
    TVepUnit* unit = nullptr;
    for (TVepUnit* x : units) {
      if (x->VID() == vid) {
        unit = x;
        break;
      }
    }
    const std::string name = PointName(p);
    const TSharedPoint* point = nullptr;
    for (const auto& x : unit->Points()) {
      if (x->Name() == name) {
        point = x.get();
        break;
      }
    }
    benchmark::DoNotOptimize(point);
    u = (u + 7) % kUnits;
    p = (p + 3) % kPoints;
  }
}
BENCHMARK(BM_FindUnitAndPointLinear);

}  // namespace
