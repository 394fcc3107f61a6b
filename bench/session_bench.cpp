// Web sessions: finding the request's session by id among N live sessions,
// as every request does. Side by side: the hash index of the session folder
// (FindSessionEntry), and the walk of the registry of live buffers that a
// session store kept only as buffers would need (every live TBuffer of the
// process is visited, pages and variables included). Also the cost of
// making and ending one session (a random id and token from the
// cryptographic source).
#include <benchmark/benchmark.h>

#include <vector>

#include "kernel/lib/buffer.h"
#include "tree/core/root.h"
#include "tree/values/variables.h"
#include "web/server/web_session.h"

namespace {

struct TSessionTree {
  TNodRootPtr root;
  TNodSessionFolder* folder = nullptr;
  std::vector<uint32_t> ids;
  // Other live buffers of a running station (pages, lists, records).
  std::vector<std::unique_ptr<TBuffer>> others;
};

TSessionTree& Tree(int sessions) {
  static TSessionTree tree;
  if (!tree.root) {
    RegisterVariableClasses();
    RegisterSessionClasses();
    tree.root = TNodRoot::CreateRoot();
    tree.folder = static_cast<TNodSessionFolder*>(
        tree.root->AddChild(TNodSessionFolder::StaticClass(), "Session", false));
    tree.root->ApplyAction(kActStart);
    for (int i = 0; i < 2000; ++i) tree.others.push_back(std::make_unique<TBuffer>(64, 64));
  }
  while (int(tree.ids.size()) < sessions)
    tree.ids.push_back(tree.folder->CreateSession(nullptr)->Id());
  while (int(tree.ids.size()) > sessions) {
    tree.folder->KillSession(tree.ids.back());
    tree.ids.pop_back();
  }
  return tree;
}

void BM_FindByHash(benchmark::State& state) {
  TSessionTree& tree = Tree(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindSessionEntry(tree.ids[i++ % tree.ids.size()]));
  }
}
BENCHMARK(BM_FindByHash)->Arg(10)->Arg(100)->Arg(1000);

void BM_FindByRegistryWalk(benchmark::State& state) {
  TSessionTree& tree = Tree(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    const uint32_t id = tree.ids[i++ % tree.ids.size()];
    TSessionItem* found = nullptr;
    for (TBuffer* b = TBufferRegistryHead(); b; b = static_cast<TBuffer*>(b->Next())) {
      auto* s = dynamic_cast<TSessionItem*>(b);
      if (s && s->Id() == id) {
        found = s;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindByRegistryWalk)->Arg(10)->Arg(100)->Arg(1000);

void BM_CreateAndEnd(benchmark::State& state) {
  TSessionTree& tree = Tree(10);
  for (auto _ : state) {
    TSessionItem* s = tree.folder->CreateSession(nullptr);
    tree.folder->KillSession(s->Id());
  }
}
BENCHMARK(BM_CreateAndEnd);

}  // namespace
