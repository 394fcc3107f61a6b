// Link delivery: a value change travelling down a chain of linked variables
// (each a typed alias whose link subscribes to the previous one), against a
// chain of std::function observers that copy the same value, which is what a
// program without the node tree would write. Also the cost of a scheduler
// pass over aliases waiting for a path that does not exist yet.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kernel/lib/clock.h"
#include "tree/core/root.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/values_registry.h"

namespace {

constexpr int kChain = 100;

// A started tree on a manual clock.
class TBenchTree {
 public:
  TBenchTree() {
    RegisterTreeValuesClasses();
    KernelClock().SetSource(&clock_);
    ClockTick();
    root_ = TNodRoot::CreateRoot();
    Pass();
  }
  ~TBenchTree() {
    root_.reset();
    KernelClock().SetSource(nullptr);
  }
  void Pass() {
    clock_.Advance(10);
    ClockTick();
    root_->RunTasks();
  }
  TNodRoot* Root() { return root_.get(); }

 private:
  TManualClockSource clock_;
  TNodRootPtr root_;
};

// N0 a variable, N1..Nn aliases of the class, each linked to the one before.
TNod* BuildChain(TBenchTree& tree, const TNodClass& alias_class, int length, TNod** last) {
  TNod* head = tree.Root()->AddChild(TNodVarLong::StaticClass(), "N0", true);
  TNod* prev = head;
  for (int i = 1; i <= length; ++i) {
    TNod* alias = tree.Root()->AddChild(alias_class, "N" + std::to_string(i), true);
    alias->PropertyNode(1)->SetText(":" + prev->GetName().Str());
    prev = alias;
  }
  tree.Pass();
  tree.Pass();
  *last = prev;
  return head;
}

void BM_LinkChainDelivery(benchmark::State& state) {
  TBenchTree tree;
  TNod* last = nullptr;
  TNod* head = BuildChain(tree, TNodAliasLong::StaticClass(), kChain, &last);
  int32_t v = 0;
  for (auto _ : state) {
    head->SetLong(++v);
    benchmark::DoNotOptimize(last);
  }
  if (last->AsLong() != v) state.SkipWithError("the chain did not deliver");
  state.SetItemsProcessed(state.iterations() * kChain);
  state.SetLabel("value notifications");
}
BENCHMARK(BM_LinkChainDelivery);

// The same with complementing Boolean aliases whose "Not" is set.
void BM_LinkChainComplement(benchmark::State& state) {
  TBenchTree tree;
  TNod* head = tree.Root()->AddChild(TNodVarBoolean::StaticClass(), "N0", true);
  TNod* prev = head;
  for (int i = 1; i <= kChain; ++i) {
    TNod* alias =
        tree.Root()->AddChild(TNodAliasBooleanCPL::StaticClass(), "N" + std::to_string(i), true);
    TNod* link = alias->PropertyNode(1);
    link->SetText(":" + prev->GetName().Str());
    link->SetChildBoolean(1, true);
    prev = alias;
  }
  tree.Pass();
  tree.Pass();
  bool b = false;
  for (auto _ : state) {
    b = !b;
    head->SetBoolean(b);
  }
  // An even chain of complements gives the value back.
  if (prev->AsBoolean() != b) state.SkipWithError("the chain did not deliver");
  state.SetItemsProcessed(state.iterations() * kChain);
  state.SetLabel("value notifications");
}
BENCHMARK(BM_LinkChainComplement);

// One output pin feeding 100 input pins of 100 blocks.
void BM_PinFanOut(benchmark::State& state) {
  TBenchTree tree;
  TNod* src = tree.Root()->AddChild(TNodFolder::StaticClass(), "Src", true);
  TNodPropIO* out =
      NodDeclarePinNamed(src, 1, TNodPropIOOutAnalog::StaticClass(), "Out", true, true, 0);
  std::vector<TNodPropIOInAnalog*> ins;
  for (int i = 0; i < kChain; ++i) {
    TNod* block = tree.Root()->AddChild(TNodFolder::StaticClass(), "B" + std::to_string(i), true);
    auto* in = static_cast<TNodPropIOInAnalog*>(
        NodDeclarePinNamed(block, 1, TNodPropIOInAnalog::StaticClass(), "In", true, true, 0));
    in->Link()->SetText(":Src.Out");
    ins.push_back(in);
  }
  tree.Pass();
  double v = 0;
  for (auto _ : state) out->SetDouble(++v);
  if (ins.back()->Value() != v) state.SkipWithError("the pins did not deliver");
  state.SetItemsProcessed(state.iterations() * kChain);
  state.SetLabel("value notifications");
}
BENCHMARK(BM_PinFanOut);

// What a program without the tree would write: each cell holds a value and
// a list of observers; setting a changed value calls them, and each observer
// converts and stores the value in the next cell.
struct TCell {
  std::variant<int32_t, double, std::string> value;
  std::vector<std::function<void(const TCell&)>> observers;
  void Set(const std::variant<int32_t, double, std::string>& v) {
    if (v == value) return;
    value = v;
    for (auto& observer : observers) observer(*this);
  }
};

void BM_StdFunctionChain(benchmark::State& state) {
  std::vector<std::unique_ptr<TCell>> cells;
  for (int i = 0; i <= kChain; ++i) cells.push_back(std::make_unique<TCell>());
  for (int i = 1; i <= kChain; ++i) {
    TCell* next = cells[size_t(i)].get();
    cells[size_t(i) - 1]->observers.push_back(
        [next](const TCell& from) { next->Set(std::get<int32_t>(from.value)); });
  }
  int32_t v = 0;
  for (auto _ : state) cells.front()->Set(++v);
  if (std::get<int32_t>(cells.back()->value) != v) state.SkipWithError("no delivery");
  state.SetItemsProcessed(state.iterations() * kChain);
  state.SetLabel("value notifications");
}
BENCHMARK(BM_StdFunctionChain);

// A scheduler pass over 10,000 aliases waiting for a missing path: without a
// change of the tree each costs one comparison; after a change each looks
// its path up once.
void BM_PendingAliasPass(benchmark::State& state) {
  const bool tree_changes = state.range(0) != 0;
  TBenchTree tree;
  TNod* folder = tree.Root()->AddChild(TNodFolder::StaticClass(), "F", true);
  for (int i = 0; i < 10000; ++i) {
    TNod* alias = folder->AddChild(TNodAlias::StaticClass(), "A" + std::to_string(i), true);
    alias->SetText(":Missing.Node" + std::to_string(i));
  }
  tree.Pass();
  for (auto _ : state) {
    if (tree_changes) {
      state.PauseTiming();
      TNod::Free(tree.Root()->AddChild(TNodFolder::StaticClass(), "Other", true));
      state.ResumeTiming();
    }
    tree.Pass();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetLabel(tree_changes ? "aliases, tree changed" : "aliases, tree unchanged");
}
BENCHMARK(BM_PendingAliasPass)->Arg(0)->Arg(1);

}  // namespace
