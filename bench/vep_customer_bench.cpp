// The VEP customer with 1,000 point reflections and 50 record tables
// registered: the cost of the per-minute channel selection (every channel
// asked whether it needs a session now) and of building one request (the
// identification and 10 channel records, at most 64 KB), beside a plain
// string concatenation of the same records, the least a client could do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vep_record.h"
#include "services/vep/vep_customer.h"

namespace {

constexpr int kPoints = 1000;
constexpr int kTables = 50;

// A channel that answers as a reflection (class 3) or a record table
// (class 2) would: a few need a session, each fills a value record.
class Channel final : public TVepChannel {
 public:
  Channel(uint8_t cls, int n) : FClass(cls), FN(n) {}
  bool HandleVepEvent(VepClientEvent& event) override {
    event.ClientClass = FClass;
    switch (event.Kind) {
      case kVepEvUrgent: return FN % 97 == 0;
      case kVepEvOptimised:
      case kVepEvFollowUp: return true;
      case kVepEvBuild:
        event.Record->Cmd = FClass == kVepClassPoint ? 7 : 15;
        event.Record->Arg = "VPT_000003E8|VSKS1F3A2B4C|PTCK17|98|";
        event.Record->Data->AppendStr("2\t21,5\t20261216120000\t\x18\r");
        return true;
      default: return false;
    }
  }

 private:
  uint8_t FClass;
  int FN;
};

struct Registered {
  Registered() {
    customer.HardwareHeader.assign(52, 1);
    for (int i = 0; i < kPoints; ++i) channels.emplace_back(kVepClassPoint, i);
    for (int i = 0; i < kTables; ++i) channels.emplace_back(kVepClassRecordTable, i);
    for (Channel& c : channels) customer.RegisterChannel(true, c);
  }
  TVepCustomer customer;
  std::vector<Channel> channels;
};

void BM_MinuteSelection(benchmark::State& state) {
  Registered r;
  r.customer.Settings.TopPeriod = 0;
  int32_t uptime = 60;
  for (auto _ : state) {
    // Each step is a new minute: every channel is asked kind 5.
    uptime += 60;
    r.customer.Step(1000, uptime);
    r.customer.Disconnect();
    benchmark::DoNotOptimize(r.customer.SendList().size());
  }
  state.SetItemsProcessed(state.iterations() * (kPoints + kTables));
}
BENCHMARK(BM_MinuteSelection);

void BM_BuildRequest(benchmark::State& state) {
  Registered r;
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r.customer.Disconnect();
    r.customer.RequestMode(kVepModeOptimised);
    r.customer.Step(1000, 100);
    r.customer.TakeConnectRequest();
    state.ResumeTiming();
    const std::string body = r.customer.BuildBody(1000, 100);
    bytes = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_BuildRequest);

void BM_PlainConcatenation(benchmark::State& state) {
  for (auto _ : state) {
    std::string body = "\r<VEP CMD=\"VID\" ID=\"ID0\" ST=\"20261216120000|\"/>";
    for (int i = 0; i < 10; ++i) {
      TBuffer data;
      data.AppendStr("2\t21,5\t20261216120000\t\x18\r");
      VepRecord rec;
      rec.ID = "IDS" + std::to_string(i + 1);
      rec.Cmd = 7;
      rec.Arg = "VPT_000003E8|VSKS1F3A2B4C|PTCK17|98|";
      rec.Coding = kVepCodingBase64;
      rec.Data = &data;
      TBuffer out;
      out.AppendVepTag(rec);
      body += out.View();
    }
    benchmark::DoNotOptimize(body.data());
  }
}
BENCHMARK(BM_PlainConcatenation);

}  // namespace

BENCHMARK_MAIN();
