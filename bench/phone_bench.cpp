// The modem search of the telephone dial-out: 100 calls queued at once for
// 4 simulated lines (each call answered, confirmed and hung up as soon as
// it is connected).
//
// BM_HundredCallsOnFourModems: the simulated seconds until every call was
// confirmed (sim_s) and the scheduler passes it took; the wall time is what
// those passes cost, the searches included.
// BM_SearchPass: the cost of one search over the two trees and a set of 4
// lines, all held: what each waiting action pays on every execute.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/phone/phone_agent.h"
#include "alarms/phone/phone_test_lines.h"
#include "tree/groups/node_set.h"

namespace {

using namespace alarm_test;
using namespace phone_test;

class TBenchPhoneAgent : public TNodAgentTARTC {
  BRIXY_NOD_CLASS(TBenchPhoneAgent)

 public:
  static void Describe(TNodDescriptor& d) {
    NodDescribeEx(d, kVtBoolean, 995, kIconNode, kTextTeleTestAgentLabel);
  }

 protected:
  TBenchPhoneAgent() = default;
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TBenchPhoneAgent, TNodAgentTARTC)

namespace {

struct TBenchTree {
  TAlarmTestTree tree;
  TFakeLines fake;
  TBenchPhoneAgent* agent = nullptr;
  TNodUser* user = nullptr;
  std::vector<TNod*> lines;

  void Build(int modems) {
    RegisterNodClass(TTestModemLine::StaticClass());
    RegisterAgentClass(TBenchPhoneAgent::StaticClass());
    tree.Build();
    SetModemLines(&fake);
    fake.hardware = tree.root->AddChild(TNodFolder::StaticClass(), "Net", true);
    fake.resources = tree.root->AddChild(TNodFolder::StaticClass(), "Ress", true);
    for (int i = 0; i < modems; ++i) {
      TNod* under = i % 2 == 0 ? fake.hardware : fake.resources;
      TNod* line = under->AddChild(TTestModemLine::StaticClass(), "M" + std::to_string(i), true);
      fake.lines[line];
      lines.push_back(line);
    }
    agent = static_cast<TBenchPhoneAgent*>(
        tree.folder->NewAgent(TBenchPhoneAgent::StaticClass()));
    agent->PropertyNode(kPhoneAgentPropPhoneNumber)->SetText("0140506070");
    agent->SetBoolean(true);
    user = tree.NewUser("Bob", nullptr);
  }
  TATActionTeleAlarmRTC* Queue() {
    return static_cast<TATActionTeleAlarmRTC*>(QueueTeleAction(
        std::make_unique<TATActionTeleAlarmRTC>(agent, TAlarmTestTree::Entry(user), user)));
  }
  void Free() {
    SetModemLines(nullptr);
    tree.Free();
  }
};

void BM_HundredCallsOnFourModems(benchmark::State& state) {
  const int calls = int(state.range(0));
  double sim_secs = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TBenchTree b;
    b.Build(4);
    // By id: a confirmed call is freed once it has been shown long enough.
    std::vector<uint32_t> ids;
    for (int i = 0; i < calls; ++i) ids.push_back(b.Queue()->Id);
    const int32_t start = UptimeSecs();
    state.ResumeTiming();
    int64_t n = 0;
    int confirmed = 0;
    while (confirmed < calls && n < 10000000) {
      b.tree.RunMs(10);
      ++n;
      confirmed = 0;
      for (uint32_t id : ids) {
        auto* a = static_cast<TATActionTeleAlarmRTC*>(FindTeleAction(id));
        if (a == nullptr || a->State() == kActionConfirmed) {
          ++confirmed;
        } else if (a->CallStep() == kCallConnected && a->Modem() != nullptr) {
          // The far end takes the events and hangs up.
          a->SetMark(kMarkLog, kMarkDone);
          b.fake.lines[a->Modem()].connected = false;
        }
      }
    }
    state.PauseTiming();
    sim_secs = UptimeSecs() - start;
    passes = n;
    b.Free();
    state.ResumeTiming();
  }
  state.counters["sim_s"] = sim_secs;
  state.counters["passes"] = double(passes);
}
BENCHMARK(BM_HundredCallsOnFourModems)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchPass(benchmark::State& state) {
  TBenchTree b;
  b.Build(4);
  auto* set = static_cast<TNodSet*>(b.tree.root->AddChild(TNodSet::StaticClass(), "Set", true));
  for (TNod* line : b.lines) set->AddMember(line);
  for (TNod* line : b.lines) b.fake.lines[line].ready = false;  // all busy
  TATActionTeleAlarmRTC* probe = b.Queue();
  for (auto _ : state) {
    for (TNod* line : b.lines) benchmark::DoNotOptimize(probe->AcceptsModem(line, set));
    benchmark::DoNotOptimize(probe->FindModem(TTestModemLine::StaticClass()));
  }
  b.Free();
}
BENCHMARK(BM_SearchPass);

}  // namespace
