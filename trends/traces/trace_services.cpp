/*
 * Adapts the trace blocks to two service interfaces, one for the web service and one for the
 * formula functions. Each method casts the plain node to a trace block and passes the work on to
 * the block or to the export functions.
 */
#include "trends/traces/trace_services.h"

#include "logic/formula/eval_services.h"
#include "resources/ress_base.h"
#include "trends/traces/trace_blocks.h"
#include "trends/traces/trace_export.h"
#include "web/service/web_service.h"

namespace {

class TTraceWebService final : public TWebServiceTraces {
 public:
  bool IsTrace(const TNod& node) const override { return IsTraceBlock(node); }
  int32_t SampleCount(TNod& trace) override {
    auto* block = NodCast<TNodFnctTrace>(&trace);
    return block != nullptr ? block->SampleCount() : 0;
  }
  std::string SiteCaption(TNod& trace) override {
    if (!trace.IsA(TNodFnctTraceIE::StaticClass())) return {};
    TNod* site = trace.AncestorOfClass(TNodRess::StaticClass());
    return site != nullptr ? site->GetCaption() : std::string();
  }
  void Export(TNod& trace, const TWebServiceRequest& request, THTMLBuffer& page) override {
    if (auto* block = NodCast<TNodFnctTrace>(&trace)) WriteTraceDocument(*block, request, page);
  }
};

class TTraceEvalService final : public TEvalTraceService {
 public:
  // The end comes before the start here, the reverse of TraceExportText. An empty trace still
  // returns true with count 0; count is left alone for another kind of node.
  bool ExportTrace(TNod& node, TBuffer& out, int date_format, uint32_t end, uint32_t start,
                   uint32_t& count) override {
    auto* block = NodCast<TNodFnctTrace>(&node);
    if (block == nullptr) return false;
    count = uint32_t(TraceExportText(*block, &out, 0, int32_t(start), int32_t(end), date_format));
    return true;
  }
};

// Static objects, because InstallTraceServices hands out their bare addresses.
TTraceWebService g_web;
TTraceEvalService g_eval;

}  // namespace

bool IsTraceBlock(const TNod& node) { return node.IsA(TNodFnctTrace::StaticClass()); }

void InstallTraceServices(bool on) {
  SetWebServiceTraces(on ? &g_web : nullptr);
  SetEvalTraceService(on ? &g_eval : nullptr);
}
