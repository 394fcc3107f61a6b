// Trace blocks published by a push publication (vop_publication.h): one
// entry per recorded sample, its text "yyyymmddhhmmss|value" with the
// sample's time in UTC.
#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/ie_site.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_push_text.h"
#include "resources/ress_folder.h"
#include "resources/ress_function_block.h"
#include "tree/system/station_texts.h"

namespace {

// Trace lines carry the type digit of a digital (1) or an analog (6) trace.
constexpr uint8_t kTraceTypeDigital = 1;
constexpr uint8_t kTraceTypeAnalog = 6;

const TNodRess* OwningResource(TNod* node) {
  for (TNod* n = node != nullptr ? node->Parent() : nullptr; n != nullptr; n = n->Parent()) {
    if (const auto* r = NodCast<TNodRess>(n)) return r;
  }
  return nullptr;
}

}  // namespace

void TNodRessVOPExport::AddTrace(TNod* node, const TRessTraceBlock& block) {
  TRessTraceSample sample;
  if (!block.NewestSample(sample)) return;
  TVOPRingEntry entry;
  entry.Used = 1;
  entry.Kind = kVOPEntryTrace;
  entry.Type = sample.Digital ? kTraceTypeDigital : kTraceTypeAnalog;
  entry.Node = node;
  // A block without a sample is still listed (its caption makes the peer's
  // block); its line carries no sample.
  if (sample.Time > 0) {
    entry.Time = LocalToUTC(sample.Time);
    entry.SetText(VOPDateText(entry.Time) + "|" + sample.Value);
  } else {
    entry.Time = UTCNow();
  }
  ring_->Append(entry);
}

std::string TNodRessVOPExport::TracePushLine(const TVOPRingEntry& e) const {
  if (e.Node == nullptr) return {};
  std::string caption = e.Node->GetCaption();
  if (trace_ident_ext_) {
    if (const TNodRess* r = OwningResource(e.Node)) caption = r->GetCaption() + "." + caption;
  }
  std::string line = VOPDateText(e.Time) + '\t' + e.Node->FullPath() + '\t';
  line += VOPBlankControls(caption) + '\t';
  line += VOPKindColumn('T', e.Type, e.Node->IsSettable(), e.Node->IsReadable(), e.Flag != 0);
  line += '\t';
  line += VOPBlankControls(e.TextView());
  return line;
}

std::string TNodRessVOPExport::TraceGetLine(const TVOPRingEntry& e) const {
  if (e.Node == nullptr) return {};
  // The date; the address: the resources folder, the nearest site's
  // caption (else the station's identity), "Var." and the second field of
  // the block's title; then the sample as "value|date".
  const TNodFolderRessource* folder = TNodFolderRessource::Instance();
  const auto* site =
      NodCast<TNodRessIESite>(e.Node->AncestorOfClass(TNodRessIESite::StaticClass()));
  const std::string where = site != nullptr ? site->GetCaption() : StationTexts().Identity();
  std::string line = VOPDateText(e.Time) + '\t';
  line += (folder != nullptr ? folder->FullPath() : std::string()) + "." + where + ".Var." +
          StrField(e.Node->GetCaption(), 2, '|');
  const std::string_view text = e.TextView();
  line += '\t' + VOPBlankControls(StrField(text, 2, '|') + "|" + StrField(text, 1, '|'));
  return line;
}

bool TNodRessVOPExport::ListsItem(TNod* item) const {
  // Trace blocks when a build or the traces are asked, the other items when
  // a build or the values are.
  const bool build = requests_[kPubReqBuild] == kPubReqListing;
  if (RessTraceBlockOf(item) != nullptr) return build || requests_[kPubReqTraces] == kPubReqListing;
  return build || requests_[kPubReqValues] == kPubReqListing;
}
