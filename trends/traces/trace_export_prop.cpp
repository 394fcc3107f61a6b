#include "trends/traces/trace_export_prop.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "trends/traces/trace_blocks.h"
#include "trends/traces/trace_export.h"
#include "trends/traces/trace_ids.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropTraceExport, TNodPropVirtualBLOB)

namespace {

// The title-bar button's command: download the whole trace.
constexpr int kCmdDownload = 25;
// Lines the page shows at most.
constexpr uint32_t kPageLines = 2000;

// Text area content: the lines keep their blanks, TABs and line ends; only
// markup characters become entities.
std::string TextAreaText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace

void TNodPropTraceExport::Describe(TNodDescriptor& d) { TNodPropVirtualBLOB::Describe(d); }

void TNodPropTraceExport::HtmlPage(THTMLBuffer& page) {
  auto* block = NodCast<TNodFnctTrace>(Parent());
  if (block == nullptr) return;
  // Lines only for a property inside the served part of the tree that the
  // user may read.
  const bool readable = IsReadable() && page.ServedRoot != nullptr &&
                        (this == page.ServedRoot || IsWithin(page.ServedRoot)) &&
                        page.UserLevel >= ViewLevel();
  const std::string historical(GetLangText(kTextHistorical));
  if (page.LastCommand() == kCmdDownload && readable) {
    page.Clear();
    page.SetDownloadName(2, historical + "_" + block->Title(), true, "Txt");
    TraceExportText(*block, &page, 0, 0, 0, kTraceExportDMY);
    return;
  }
  const int32_t count = block->SampleCount();
  const std::string shown =
      uint32_t(count) > kPageLines ? IntToText(int32_t(kPageLines)) + "/" + IntToText(count)
                                   : IntToText(count);
  page.Clear();
  page.SetCompact();
  page.AddTitleSubmitButton(kPictureTraceExport, GetLangText(kTextTraceExportHint), kCmdDownload);
  page.BeginForm(historical + " \"" + block->Title() + "\" (" + shown + ")", block->IconID(), false,
                 true, 0, page.Arg, this);
  page.WriteMarkup(
      "<textarea cols=\"50\" rows=\"40\" style=\"background-color:transparent;\" readonly>");
  if (readable) {
    TBuffer lines;
    TraceExportText(*block, &lines, kPageLines, 0, 0, kTraceExportDMY);
    page.WriteMarkup(TextAreaText(lines.View()));
  }
  page.WriteMarkup("</textarea>");
}
