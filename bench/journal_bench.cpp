// The journal at its largest ring (10,000 events):
// - adding an event to a full ring (every add overwrites the oldest), with
//   the duplicate test through the ring's index, against the same add with
//   the duplicate test done as a walk over every slot;
// - building the "Jrnl.BIN" image that a save writes (the newest 1,000
//   records with their node paths, padded, CRC-32), and one of all 10,000
//   records, against copying the ring's records as raw memory with the same
//   CRC: the least a save could cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_file.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/values_registry.h"

namespace {

struct TStation {
  TNodRootPtr root;
  TNodJrnlRAM* journal = nullptr;
  TNod* source = nullptr;
  int64_t counter = 0;

  TStation() {
    RegisterTreeValuesClasses();
    RegisterTreeJournalClasses();
    ClockTick();
    root = TNodRoot::CreateRoot();
    root->SetStationURL("http://127.0.0.1");
    TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    journal = static_cast<TNodJrnlRAM*>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
    TNod* ress = brix->AddChild(TNodFolder::StaticClass(), "RESS", false);
    source = ress->AddChild(TNodFolder::StaticClass(), "Ress0001", false);
    root->AssignMissingIDs();
    journal->SetChildLong(kJrnlPropEventMax, kJrnlCapacityMax);
    root->RunTasks();
    root->RunTasks();
    while (journal->Ring().HeldCount() < kJrnlCapacityMax) Add();
  }

  JrnlEvent Next() {
    JrnlEvent ev;
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.SourceLegend = "Boiler pump";
    ev.StatusText = "Alarm " + std::to_string(++counter);
    return ev;
  }
  int32_t Add() {
    JrnlEvent ev = Next();
    return journal->AddEvent(source, ev);
  }
};

TStation& Station() {
  static TStation station;
  return station;
}

void BM_AddEvent_FullRing_Indexed(benchmark::State& state) {
  TStation& st = Station();
  for (auto _ : state) {
    if (st.Add() == 0) state.SkipWithError("event refused");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddEvent_FullRing_Indexed);

// The duplicate test as a walk over every slot, then the same store.
bool DuplicateByWalk(const TJrnlRing& ring, const JrnlEvent& ev) {
  for (int32_t i = 1; i <= ring.Capacity(); ++i) {
    const JrnlEvent& s = ring.At(i);
    if (s.EventID != 0 && s.OriginDate == ev.OriginDate && s.SourceNod == ev.SourceNod &&
        s.OriginSite.View() == ev.OriginSite.View() && s.SourceURL.View() == ev.SourceURL.View() &&
        s.StatusText.View() == ev.StatusText.View()) {
      return true;
    }
  }
  return false;
}

void BM_AddEvent_FullRing_SlotWalk(benchmark::State& state) {
  TStation& st = Station();
  for (auto _ : state) {
    JrnlEvent ev = st.Next();
    ev.OriginDate = uint32_t(LocalNow());
    ev.SourceURL = st.source->PrefixedWebPath();
    ev.OriginSite = "Station";
    ev.SourceNod = st.source->NodId();
    if (DuplicateByWalk(st.journal->Ring(), ev) || st.journal->StoreEvent(ev) == 0) {
      state.SkipWithError("event refused");
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddEvent_FullRing_SlotWalk);

void BM_FileImage_Save1000(benchmark::State& state) {
  TStation& st = Station();
  for (auto _ : state) {
    std::unique_ptr<TBuffer> image = st.journal->BuildFileImage(kJrnlFileMostRecords, true);
    if (image == nullptr || image->Count() != 1954256u) state.SkipWithError("no image");
    benchmark::DoNotOptimize(image->Data());
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * 1954256);
}
BENCHMARK(BM_FileImage_Save1000)->Unit(benchmark::kMillisecond);

void BM_FileImage_All10000(benchmark::State& state) {
  TStation& st = Station();
  const uint32_t size = kJrnlFileHeaderBytes + uint32_t(kJrnlCapacityMax) * kJrnlFileRecordBytes;
  for (auto _ : state) {
    std::unique_ptr<TBuffer> image = st.journal->BuildFileImage(0, false);
    if (image == nullptr || image->Count() != size) state.SkipWithError("no image");
    benchmark::DoNotOptimize(image->Data());
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * size);
}
BENCHMARK(BM_FileImage_All10000)->Unit(benchmark::kMillisecond);

// Raw memory of the 10,000 in-memory records and a CRC: no layout, no paths.
void BM_RawRecordCopy_All10000(benchmark::State& state) {
  TStation& st = Station();
  const TJrnlRing& ring = st.journal->Ring();
  const uint32_t size = uint32_t(ring.Capacity()) * sizeof(JrnlEvent);
  for (auto _ : state) {
    TBuffer out(size, 0);
    out.SetLength(size, false);
    std::memcpy(out.Data(), &ring.At(1), size);
    benchmark::DoNotOptimize(Crc32Update(kCrc32Start, out.Data(), out.Count()));
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * size);
}
BENCHMARK(BM_RawRecordCopy_All10000)->Unit(benchmark::kMillisecond);

}  // namespace
