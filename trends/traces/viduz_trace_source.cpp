/*
 * Answers the VidUZ server from the live tree: one call lists the trace blocks below the resource
 * folder, the other reads samples of the block with a given id. Both search the folder anew, so no
 * block pointer is kept between calls. Reading samples moves the trace's single walk, so it must
 * finish before another reader of that trace starts.
 */
#include "trends/traces/viduz_trace_source.h"

#include <string>
#include <vector>

#include "kernel/lib/number_text.h"
#include "remote/viduz/viduz_server.h"
#include "resources/ress_folder.h"
#include "trends/traces/trace_blocks.h"

namespace {

class TTraceReader final : public TVidUZTraceSource {
 public:
  void Blocks(std::vector<TBlock>& out) override {
    out.clear();
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (folder == nullptr) return;
    for (TNod* n = folder->NextInTreeOfClass(folder, TNodFnctTrace::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(folder, TNodFnctTrace::StaticClass())) {
      auto* block = NodCast<TNodFnctTrace>(n);
      if (block == nullptr) continue;
      TBlock b;
      b.Id = block->Id();
      // Without a trace to ask, the block's own kind decides.
      b.Digital = block->Trace() != nullptr ? block->Trace()->IsDigital()
                                            : block->Kind() == kTraceKindDigital;
      b.Mode = NodCast<TNodFnctTraceAcq>(n) != nullptr;
      b.Title = block->Title().substr(0, 63);
      b.Source = b.Title;
      out.push_back(std::move(b));
    }
  }

  // The first n samples of the window from start to the newest, as T?
  // reads them one after the other: a collecting station asks again from
  // the last one it got, so taking the newest n would skip the older ones.
  bool Samples(int32_t id, uint32_t start, int32_t n, int32_t& held,
               std::vector<TSample>& out) override {
    out.clear();
    TNodFnctTrace* block = Find(id);
    if (block == nullptr) return false;
    // Set before the early returns, so a request for no samples still learns the count. Only an
    // unknown id gives false.
    held = block->SampleCount();
    TTrace* trace = block->Trace();
    if (n <= 0 || trace == nullptr || trace->Count() == 0) return true;
    // The window leaves out a sample at start itself. With start past the newest sample the walk
    // still yields that newest one.
    if (!trace->SelectTimeRange(int32_t(start), block->LastSampleTime(), false, false)) return true;
    const bool digital = trace->IsDigital();
    // The 13 bytes of an analog record also hold a digital one of 6.
    uint8_t rec[kTraceRecordAnalog];
    while (int32_t(out.size()) < n) {
      TSample s;
      if (digital) {
        if (!trace->ReadDigital(rec)) break;
        s.Value = rec[5] != 0 ? "1" : "0";
      } else {
        // A text trace is neither kind, so it ends here without samples.
        if (!trace->IsAnalog() || !trace->ReadAnalog(rec)) break;
        s.Value = FloatToTextTrim(TraceRecordAnalog(rec));
      }
      s.Time = uint32_t(TraceRecordTime(rec));
      out.push_back(std::move(s));
    }
    return true;
  }

 private:
  static TNodFnctTrace* Find(int32_t id) {
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (folder == nullptr) return nullptr;
    for (TNod* n = folder->NextInTreeOfClass(folder, TNodFnctTrace::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(folder, TNodFnctTrace::StaticClass())) {
      auto* block = NodCast<TNodFnctTrace>(n);
      if (block != nullptr && block->Id() == id) return block;
    }
    return nullptr;
  }
};

}  // namespace

void InstallVidUZTraceSource(bool on) {
  // Static, so the pointer given to the server stays valid until it is removed.
  static TTraceReader reader;
  SetVidUZTraceSource(on ? &reader : nullptr);
}
