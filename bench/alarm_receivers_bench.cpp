// Alarm receivers' paces, on the real event loop with the clock advancing
// 100 ms a tick; the figure is the time spent in the scheduler passes
// themselves (manual time).
//
// BM_SiaLinkTests: 50 SIA agents, each on its own receiving centre
// (tests/peers/dc09_receiver.py on loopback), each sending a "NULL" link
// test every 10 s on its silent path (each agent has a user bound to it),
// over a simulated minute; beside the same 50 agents switched off.
//
// BM_RouterSmsRoundTrip: alarms sent one after the other as SMS through a
// cellular router's web API (the stub tests/peers/router_api.py: log-in,
// outbox, log-out on one kept-alive connection); the wall time from the
// event to its delivery, and the passes it took.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alarms/drivers/sia_agent_fixture.h"
#include "alarms/paging/paging_agent_fixture.h"
#include "alarms/paging/router_sms.h"
#include "alarms/paging/router_sms_agent.h"

namespace {

using sia_test::TPeerProcess;

// Counts the passes and the time spent in them on a fixture's loop.
template <class Fixture>
class TimedTree : public Fixture {
 public:
  void TestBody() override {}
  void Up() {
    Fixture::SetUp();
    SetNetTraceOn(false);
    this->tick_ms = 100;
    this->loop->SetTickHandler([this] {
      this->clock.Advance(this->tick_ms);
      ClockTick();
      const auto start = std::chrono::steady_clock::now();
      this->root->RunTasks();
      pass_secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ++passes;
    });
  }
  void Down() { Fixture::TearDown(); }
  double pass_secs = 0;
  int64_t passes = 0;
};

class SiaBenchTree : public TimedTree<sia_test::SiaAgentFixture> {
 public:
  using PagingAgentFixture::NewUser;
  using SiaAgentFixture::NewSiaAgent;
  using SiaAgentFixture::Receiver;
  using SiaAgentFixture::RunFor;
};

void BM_SiaLinkTests(benchmark::State& state) {
  const int agents = int(state.range(0));
  const bool on = state.range(1) != 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<TPeerProcess>> centres;
    {
      SiaBenchTree tree;
      tree.Up();
      std::vector<TNodATTCPIPSIA*> list;
      for (int i = 0; i < agents; ++i)
        centres.push_back(std::make_unique<TPeerProcess>("dc09_receiver.py", "0 tcp ack 7"));
      for (int i = 0; i < agents; ++i) {
        TNodATTCPIPSIA* agent = tree.NewSiaAgent();
        if (agent == nullptr) {
          state.SkipWithError("no agent");
          return;
        }
        TVODRecord delay;
        MakeValueLong(delay, kSiaWDDelayLeast);
        agent->SetProperty(kSiaAgentPropWDDelay, delay);
        TNodConnexionTCP* cnx = tree.Receiver(*centres[size_t(i)], "Centre" + std::to_string(i));
        agent->ConnexionAlias(0)->SetTargetPath(cnx->FullPath());
        agent->SetBoolean(on);
        // A user bound to the agent: its silent paths get the link tests.
        tree.NewUser(agent, "", "U" + std::to_string(i));
        list.push_back(agent);
      }
      tree.pass_secs = 0;
      tree.passes = 0;
      tree.RunFor(60000);
      int64_t tests = 0;
      for (TNodATTCPIPSIA* agent : list) tests += agent->SequenceOf(0) > 1 ? agent->SequenceOf(0) - 1 : 0;
      state.SetIterationTime(tree.pass_secs);
      state.counters["passes"] = double(tree.passes);
      state.counters["us_per_pass"] = tree.passes > 0 ? tree.pass_secs * 1e6 / double(tree.passes) : 0;
      state.counters["link_tests"] = double(tests);
      tree.Down();
    }
    centres.clear();  // each centre ends 20 s after its last frame
  }
}
BENCHMARK(BM_SiaLinkTests)
    ->ArgNames({"agents", "on"})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

class RouterBenchTree : public TimedTree<paging_test::PagingAgentFixture> {
 public:
  using PagingAgentFixture::AddEvent;
  using PagingAgentFixture::NewUser;
  using PagingAgentFixture::RunFor;
  using PagingAgentFixture::RunUntil;
  TNodFolderTelegestion* Folder() const { return folder; }
  TNodConnexionTCP* Router(uint16_t port) {
    auto* cnx = AddTcp("Router", kProtocolRouterSms, kCnxModeCustomer, port, false);
    cnx->PropertyNode(kRouterPropUsername)->SetText("admin");
    cnx->PropertyNode(kRouterPropPassword)->SetText("secret");
    cnx->SetBoolean(true);
    return cnx;
  }
};

void BM_RouterSmsRoundTrip(benchmark::State& state) {
  const int messages = int(state.range(0));
  for (auto _ : state) {
    TPeerProcess stub("router_api.py", "0 admin secret keep");
    {
      RouterBenchTree tree;
      tree.Up();
      RegisterRouterSmsAgent();
      if (!tree.RunUntil([&] { return stub.Port() != 0 || stub.Done(); }, 20000) || stub.Port() == 0) {
        state.SkipWithError("no router stub");
        tree.Down();
        return;
      }
      TNodConnexionTCP* cnx = tree.Router(stub.Port());
      auto* agent = NodCast<TNodAgentTAMultitechSMS>(
          tree.Folder()->NewAgent(TNodAgentTAMultitechSMS::StaticClass()));
      NodCast<TNodAlias>(agent->PropertyNode(kRouterAgentPropConnexion))->SetTargetPath(cnx->FullPath());
      agent->SetBoolean(true);
      TNodUser* bob = tree.NewUser(agent, "+33612345678");
      double wall = 0;
      int delivered = 0;
      tree.pass_secs = 0;
      tree.passes = 0;
      for (int i = 0; i < messages; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t id = tree.AddEvent("Overheat " + std::to_string(i));
        if (!tree.RunUntil([&] { return bob->LastEventIdTx() >= id; }, 60000)) break;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++delivered;
      }
      state.SetIterationTime(tree.pass_secs);
      state.counters["delivered"] = delivered;
      state.counters["ms_per_sms_wall"] = delivered > 0 ? wall * 1e3 / delivered : 0;
      state.counters["passes_per_sms"] = delivered > 0 ? double(tree.passes) / delivered : 0;
      state.counters["us_per_pass"] = tree.passes > 0 ? tree.pass_secs * 1e6 / double(tree.passes) : 0;
      agent->SetBoolean(false);
      cnx->SetBoolean(false);
      tree.RunFor(1000);
      tree.Down();
    }
  }
}
BENCHMARK(BM_RouterSmsRoundTrip)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
