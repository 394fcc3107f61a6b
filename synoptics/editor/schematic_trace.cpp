/*
 * Adds a trace block to a resource's folder of blocks from the resource's trace settings. The
 * checks that can refuse come before the first property is written, so a null result leaves no
 * half-set block. The input is linked last, and a source that can't be found leaves the block in
 * place but unlinked.
 */
#include "synoptics/editor/schematic_trace.h"

#include "kernel/lib/number_text.h"
#include "resources/ress_base.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"

namespace {

// The trace blocks' classes and properties (structure-file numbers).
constexpr int32_t kClassIdTraceDigital = 608;
constexpr int32_t kClassIdTraceAnalog = 609;
enum : int32_t {
  kTracePropTitle = 2,
  kTracePropStep = 5,
  kTracePropTop = 11,
  kTracePropChanged = 12,
  kTracePropIn = 15,
};

void SetProp(TNod& node, int32_t n, std::string_view text) {
  if (TNod* p = node.PropertyNode(n)) p->SetText(text);
}

}  // namespace

TNod* AddResourceTrace(TNodRess& ress) {
  TRessTraceSettings settings;
  if (!ress.TraceSettings(settings)) return nullptr;
  if (settings.Kind != 1 && settings.Kind != 2) return nullptr;
  TNod* fnct = ress.FnctFolder();
  if (fnct == nullptr) return nullptr;
  const TNodClass& cls =
      NodClassByID(settings.Kind == 1 ? kClassIdTraceDigital : kClassIdTraceAnalog);
  // The base class TNod stands for a number with no class behind it. A plain node would lack the
  // trace properties set below.
  if (&cls == &TNod::StaticClass()) return nullptr;
  int32_t counter = 0;
  const std::string name = fnct->NumberedChildName("F", 4, counter);
  if (name.empty()) return nullptr;
  TNod* block = fnct->AddChild(cls, name, true);
  if (block == nullptr) return nullptr;
  SetProp(*block, kTracePropTitle, ress.GetCaption());
  if (settings.PeriodMs > 0) SetProp(*block, kTracePropStep, IntToText(settings.PeriodMs));
  SetProp(*block, kTracePropChanged, settings.Sampling != 0 ? "1" : "0");
  SetProp(*block, kTracePropTop, IntToText(settings.Mode));
  auto* in = NodCast<TNodPropIOIn>(block->PropertyNode(kTracePropIn));
  TNodLinkRCplDyn* link = in != nullptr ? in->Link() : nullptr;
  TNod* source = settings.Path.empty() ? nullptr : ress.FindByPath(settings.Path);
  // The source is looked up from the resource, but the path is stored relative to the link node
  // that holds it.
  if (link != nullptr && source != nullptr) link->SetTargetPath(link->RelativePathTo(source));
  return block;
}
