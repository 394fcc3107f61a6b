#include "web/pages/pin_rows.h"

#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kPinValueWidth = 20;

bool MayEditPin(const THTMLBuffer& page, const TNodPropIO& pin) {
  return page.CanEdit && pin.IsSettable() && page.UserLevel >= pin.EditLevel();
}

}  // namespace

void HtmlPinEditRow(TNodPropIO* pin, bool deletable) {
  THTMLBuffer* page = CurrentPageBuffer();
  if (page == nullptr || pin == nullptr) return;
  page->BeginTable(0, 0, 0, {});
  page->WriteMarkup("<tr>");
  if (deletable && page->CanEdit && page->PageNode != nullptr)
    page->WriteKillCell(pin, page->PageNode, page->Arg);
  if (auto* input = NodCast<TNodPropIOIn>(pin)) {
    page->WriteMarkup("<td>");
    page->WriteLabel(pin->GetCaption(), true, false);
    page->WriteMarkup("</td><td>");
    if (TNod* link = input->Link()) HtmlLinkEditor(link, true);
    page->WriteMarkup("</td><td>");
    // A wired input shows what its source delivers.
    page->WriteNodValue(pin, !input->IsLinked() && MayEditPin(*page, *pin), kPinValueWidth);
    page->WriteMarkup("</td>");
  } else {
    page->WriteMarkup("<td>");
    page->WriteLibImage(pin->IconID());
    page->WriteMarkup("</td><td>");
    page->WriteLabel(pin->GetCaption(), true, false);
    page->WriteMarkup("</td><td>");
    page->WriteNodValue(pin, false, kPinValueWidth);
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</tr>");
  page->EndTable();
}
