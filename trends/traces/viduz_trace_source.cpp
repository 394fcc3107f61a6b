#include "trends/traces/viduz_trace_source.h"

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "remote/viduz/viduz_server.h"
#include "resources/ress_folder.h"
#include "trends/traces/trace_blocks.h"
#include "trends/traces/trace_export.h"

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
      b.Digital = block->Trace() != nullptr ? block->Trace()->IsDigital()
                                            : block->Kind() == kTraceKindDigital;
      b.Mode = NodCast<TNodFnctTraceAcq>(n) != nullptr;
      b.Title = block->Title().substr(0, 63);
      b.Source = b.Title;
      out.push_back(std::move(b));
    }
  }

  bool Samples(int32_t id, uint32_t start, int32_t n, int32_t& held,
               std::vector<TSample>& out) override {
    out.clear();
    TNodFnctTrace* block = Find(id);
    if (block == nullptr) return false;
    held = block->SampleCount();
    if (n <= 0) return true;
    TBuffer text;
    TraceExportText(*block, &text, uint32_t(n), int32_t(start), 0, kTraceExportYMDHMS);
    std::string_view rest = text.View();
    while (!rest.empty()) {
      const size_t end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
      const size_t tab = line.find('\t');
      if (tab == std::string_view::npos) continue;
      TSample s;
      s.Time = uint32_t(ParseSecs(line.substr(0, tab), kTraceExportYMDHMS));
      const std::string_view value = line.substr(tab + 1);
      if (value == "True" || value == "False") {
        s.Value = value == "True" ? "1" : "0";
      } else {
        s.Value = std::string(value);
      }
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
  static TTraceReader reader;
  SetVidUZTraceSource(on ? &reader : nullptr);
}
