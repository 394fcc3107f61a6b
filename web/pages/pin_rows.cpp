/*
 * Writes the table row for one pin, split by direction. An input gets its link editor and its
 * value; any other pin gets a nested table with caption, kind icon, connection picture and value.
 * The picture depends on a scan of the pin's subscribers, which looks for a reader inside a
 * resource. Nothing here changes a value; edits and deletions come back as later posts.
 */
#include "web/pages/pin_rows.h"

#include <string>

#include "kernel/lib/vod_record.h"
#include "tree/groups/groups_resources.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kPinValueWidth = 20;
// The connected-resources row.
constexpr uint32_t kPicConnected = 161009;
constexpr uint32_t kPicNotConnected = 160931;
constexpr uint32_t kTextSeeConnected = 90178;
// The page of a resource that lists the inputs wired to one of its outputs.
constexpr int32_t kArgConnectedInputs = 19;
constexpr int16_t kConnectedWidth = 700;
constexpr int16_t kConnectedHeight = 300;
// The kind icons shown beside a value.
constexpr int kKindIconRow = 1;


}  // namespace

bool PinConnectedToResources(TNod* pin, TNod*& resource) {
  resource = nullptr;
  const TNodClass* ress = ResourceClass();
  if (pin == nullptr || ress == nullptr) return false;
  resource = pin->AncestorOfClass(*ress);
  if (resource == nullptr) return false;
  // The pin itself holds the scan position, so it must be rewound first: an earlier scan may have
  // stopped midway, as this one does on its first match.
  pin->RestartSubscriberScan();
  TMethode method;
  while (pin->NextSubscriberOfClass(TNod::StaticClass(), method)) {
    // A subscriber that is not a node casts to null and is skipped; a reader in a plain folder
    // does not count either.
    auto* owner = dynamic_cast<TNod*>(static_cast<TObject*>(method.data));
    if (owner != nullptr && owner->AncestorOfClass(*ress) != nullptr) return true;
  }
  return false;
}

void HtmlConnectedResourcesRow(THTMLBuffer& page, TNod* pin) {
  if (pin == nullptr) return;
  page.BeginPlainTable(0, {});
  page.WriteMarkup("<tr><td>");
  page.WriteLabel(pin->GetCaption(), false, true);
  page.WriteMarkup("</td><td>");
  // The icon follows the pin's class, not its current value: an analog output shows 703, a digital
  // one 599.
  page.WriteLibImage(ValueKindIcon(kKindIconRow, NodClassValueKind(pin->Class())));
  page.WriteMarkup("</td><td>");
  TNod* resource = nullptr;
  if (PinConnectedToResources(pin, resource)) {
    // The URL holds only query-encoded text; it is escaped for the script's
    // string all the same.
    const std::string url =
        page.NodURL(resource, kArgConnectedInputs, QueryPair("ITEM", pin->FullPath()));
    page.WriteActionLibImage(OpenSubWindowScript(JSEscape(url, false), "WMain", kConnectedWidth,
                                                 kConnectedHeight, false, true),
                             0, true, kTextSeeConnected, kPicConnected);
  } else {
    page.WriteLibImage(kPicNotConnected);
  }
  page.WriteMarkup("</td><td>");
  page.WriteLabel(pin->AsText(), false, true);
  page.WriteMarkup("</td></tr>");
  page.EndTable();
}

void HtmlPinEditRow(THTMLBuffer& page, TNodPropIO* pin, bool deletable) {
  if (pin == nullptr) return;
  page.BeginTable(0, 0, 0, {});
  page.WriteMarkup("<tr>");
  // The delete cell posts back to PageNode, so without one it is left out even for a deletable
  // pin.
  if (deletable && page.CanEdit && page.PageNode != nullptr)
    page.WriteKillCell(pin, page.PageNode, page.Arg);
  if (auto* input = NodCast<TNodPropIOIn>(pin)) {
    page.WriteMarkup("<td>");
    page.WriteLabel(pin->GetCaption(), true, false);
    page.WriteMarkup("</td><td>");
    if (TNod* link = input->Link()) HtmlLinkEditor(page, link, true);
    page.WriteMarkup("</td><td>");
    // A wired input shows what its source delivers.
    page.WriteNodValue(pin, !input->IsLinked() && page_access::MaySet(page, *pin), kPinValueWidth);
    page.WriteMarkup("</td>");
  } else {
    page.WriteMarkup("<td>");
    // The call writes a complete table of its own, so it has to sit inside a cell.
    HtmlConnectedResourcesRow(page, pin);
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("</tr>");
  page.EndTable();
}
