// VOP:
// - the records of a ReadVOD of a 10,000-node sub-tree (full records), as
//   the session builds its RepVOD;
// and the publication:
// - a value written into the 100,000-entry ring (items: entries);
// - PushLast on a full ring: the item's waiting entry found through the
//   ring's per-node index, beside the backward search through the ring
//   that older stations make (the same answer; here the item's entry is the
//   oldest, the search's worst case);
// - push texts built and acknowledged from a publication of 100 items, each
//   changed once per round (items: lines pushed);
// - the memory of one ring;
// and the import:
// - a push of 1,000 value lines applied to a site of 1,000 points (items:
//   lines), the points found through one index of the site's addresses per
//   push, beside the walk of the site's addresses per line that older
//   stations make (items: look-ups; the whole import is 1,000 of them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_access.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_link.h"
#include "remote/vop/vop_message.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_ring.h"
#include "tree/values/variables.h"

namespace {

TNod* Fake(uintptr_t n) { return reinterpret_cast<TNod*>(0x1000 + n * 16); }

TVOPRingEntry Value(TNod* node, int32_t v) {
  TVOPRingEntry e;
  e.Used = 1;
  e.Type = 4;
  e.Node = node;
  e.Number.Long = v;
  return e;
}

// A ring with 99,999 entries waiting, the oldest of them item 0's.
TVOPRing& FullRing() {
  static TVOPRing ring = [] {
    TVOPRing r;
    r.Append(Value(Fake(0), 0));
    for (int32_t i = 1; i < 99999; ++i) r.Append(Value(Fake(1 + i % 1000), i));
    return r;
  }();
  return ring;
}

void BM_RingAppend(benchmark::State& state) {
  TVOPRing ring;
  int32_t v = 0;
  for (auto _ : state) {
    ring.Append(Value(Fake(uintptr_t(v % 1000)), v));
    ++v;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingAppend);

void BM_PushLastByIndex(benchmark::State& state) {
  TVOPRing& ring = FullRing();
  for (auto _ : state) benchmark::DoNotOptimize(ring.WaitingEntryOf(Fake(0)));
}
BENCHMARK(BM_PushLastByIndex);

void BM_PushLastBySearch(benchmark::State& state) {
  TVOPRing& ring = FullRing();
  for (auto _ : state) {
    const TVOPRingEntry* found = nullptr;
    for (uint32_t i = ring.WriteIndex(); i != ring.LastSent();) {
      i = i == 0 ? ring.Size() - 1 : i - 1;
      if (ring.At(i).Used && ring.At(i).Node == Fake(0)) {
        found = &ring.At(i);
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PushLastBySearch);

void BM_PushRound(benchmark::State& state) {
  TBenchStation station;
  TNod* plant = station.root->AddChild(TNodFolder::StaticClass(), "Plant", true);
  std::vector<TNodVarLong*> items;
  RegisterVOPPublicationClasses();
  auto* pub = NodCast<TNodRessVOPExport>(
      station.folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
  pub->SetBoolean(true);
  for (int i = 0; i < 400; ++i) station.Pass();
  for (int i = 0; i < 100; ++i) {
    auto* v = NodCast<TNodVarLong>(
        plant->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true));
    pub->AddItem(v);
    items.push_back(v);
  }
  std::string text;
  int32_t round = 0;
  int64_t lines = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    ++round;
    for (TNodVarLong* v : items) v->SetLong(round);
    while (pub->BuildPush(text)) {
      for (char c : text) lines += c == '\r';
      --lines;  // the header
      bytes = std::max(bytes, text.size());
      pub->PushDone(0);
    }
  }
  state.SetItemsProcessed(lines);
  state.counters["largest_push"] = double(bytes);
}
BENCHMARK(BM_PushRound);

void BM_ReadVODRecords(benchmark::State& state) {
  TBenchStation station;
  TNod* top = station.root->AddChild(TNodFolder::StaticClass(), "Plant", true);
  for (int f = 0; f < 100; ++f) {
    TNod* folder = top->AddChild(TNodFolder::StaticClass(), "F" + std::to_string(f), true);
    for (int i = 0; i < 99; ++i)
      folder->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true)->SetLong(i);
  }
  size_t bytes = 0;
  for (auto _ : state) {
    TVOD stream;
    VOPSubTreeRecords(*top, kVOPFullRecords, kVOPMessageMaxDefault, stream);
    bytes = stream.Count();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.counters["reply_bytes"] = double(bytes);
}
BENCHMARK(BM_ReadVODRecords);

void BM_RingMemory(benchmark::State& state) {
  for (auto _ : state) {
    TVOPRing ring;
    benchmark::DoNotOptimize(ring.Size());
  }
  state.counters["ring_MB"] = double(sizeof(TVOPRingEntry)) * kVOPRingSize / 1e6;
  state.counters["entry_bytes"] = double(sizeof(TVOPRingEntry));
}
BENCHMARK(BM_RingMemory);

// A station with the import and a site of 1,000 integer points made by a
// first push of their lines.
struct TImportBench {
  TBenchStation station;
  TNodVOPImport* import = nullptr;
  TBuffer text;
  TImportBench() {
    import = NodCast<TNodVOPImport>(
        station.root->AddChild(TNodVOPImport::StaticClass(), "VOPImport", true));
    Lines(0);
    Push();
  }
  void Lines(int32_t round) {
    std::string t = "BENCH-B\t\t2C\t0\tFalse\t\r";
    for (int i = 0; i < 1000; ++i)
      t += "20260301100000\t:Plant.V" + std::to_string(i) + "\tV" + std::to_string(i) +
           "\tV4.R.\t" + std::to_string(round + i) + "\r";
    text.SetStr(t);
  }
  void Push() {
    TVODRecord rec;
    MakeValueBLOB(rec, &text);
    TVOPPushFrom from;
    from.UserLevel = 4;
    import->ReceivePush(from, rec);
  }
};

void BM_Import1000Lines(benchmark::State& state) {
  TImportBench bench;
  int32_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Lines(++round);
    state.ResumeTiming();
    bench.Push();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Import1000Lines);

void BM_ImportLookUpByWalk(benchmark::State& state) {
  TImportBench bench;
  TNod* site = TNodVOPImport::FindSiteByCaption("BENCH-B");
  const TNodClass& cls = TNodPropIEAddressVOP::StaticClass();
  int i = 0;
  for (auto _ : state) {
    const std::string name = ":Plant.V" + std::to_string(i++ % 1000);
    TNod* found = nullptr;
    for (TNod* n = site->NextInTreeOfClass(site, cls); n != nullptr && found == nullptr;
         n = n->NextInTreeOfClass(site, cls)) {
      if (StrSameText(NodCast<TNodPropIEAddressVOP>(n)->VariableAddress(), name))
        found = n->Parent();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImportLookUpByWalk);

}  // namespace
