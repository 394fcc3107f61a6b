// The graphic terminal resource's web page: the status section (the
// terminal's identity and the manual update, for installers) and the
// "Parameters" tab (its connection, what the menu offers, the home message
// and the delays).
#include <string>

#include "kernel/flash/flash_store.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "resources/ress_page.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_page_node.h"
#include "terminals/graphic/dolmec2_ress.h"
#include "terminals/graphic/sview_ids.h"
#include "terminals/graphic/vgp_driver.h"
#include "tree/core/root.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/flash_grid.h"
#include "web/toolkit/html_buffer.h"

namespace {

TNodFlashDisk* FlashStoreBelow(TNod* node) {
  if (node == nullptr) return nullptr;
  if (auto* store = NodCast<TNodFlashDisk>(node)) return store;
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (TNodFlashDisk* store = FlashStoreBelow(child)) return store;
  }
  return nullptr;
}

void InputRow(THTMLBuffer& html, uint32_t label, int32_t n, int32_t width) {
  html.WritePropInputRowId(label, n, width);
}

// A page's Refresh as an input row.
void RefreshRow(THTMLBuffer& html, uint32_t label, TNodDolmec2_Page* page) {
  if (page == nullptr) return;
  html.PageNode = page;
  html.WritePropInputRowId(label, kD2PagePropRefresh, 6);
}

}  // namespace

void TNodRessDolmec2::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextD2Parameters, this, kD2SecParameters, 0, {});
  // The screen views' tab while the terminal offers them.
  if (page.Installer() && PageEnabled(59))
    page.Html.WriteTabId(kTextD2Smartview, this, kD2SecSmartview, 0, {});
}

void TNodRessDolmec2::HtmlPageSection(TRessPage& page) {
  if (SectionIsOwnPage(page.Section())) {
    HtmlSViewPanel(page);
    return;
  }
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kD2SecStatus) {
    page.StatusRow(*this, true);
    // Rows of the section's own table.
    if (!page.Installer()) return;
    if (connected_) {
      html.WriteTextRowId(kTextD2Vid, VUISerialText(ident_.Serial));
      html.WriteTextRowId(kTextD2Release, ident_.Release);
    }
    if (needs_update_) html.WriteTextRowId(kTextD2UpdateRow, GetLangText(kTextD2NeedsUpdate));
    TFlashFileSelectOptions options;
    options.CaptionId = kTextD2Start;
    options.Button = kD2ActionUpdate;
    options.WithButton = connected_;
    options.Current = file_upd_;
    HTMLFlashFileSelect(html, FlashStoreBelow(Root()), kTextD2UpdateRow, kD2PropFileUpd, options);
    return;
  }
  if (page.Section() == kD2SecSmartview && page.Installer() && PageEnabled(59)) {
    HtmlSmartviewSection(page);
    return;
  }
  if (page.Section() != kD2SecParameters || !page.Installer()) return;
  html.BeginWideFormTable();
  html.WriteSectionRowId(kTextD2Communication);
  if (connexion_ != nullptr)
    HtmlConnexionSelect(html, kTextD2ConnectionRow, connexion_, TProtocolSet(1) << kProtocolVGP,
                        TNodConnexion::StaticClass(), 0, false);
  html.WriteSectionRowId(kTextD2Display);
  // What the main menu offers: the pages' own values and the ongoing events.
  html.WriteNodCheckBoxRow(GetLangText(kTextD2Journal), page.Editable(), PageNode(55));
  html.WriteNodCheckBoxRow(GetLangText(kTextD2Ongoing), page.Editable(),
                           PropertyNode(kD2PropPEnCours));
  html.WriteNodCheckBoxRow(GetLangText(kTextD2States), page.Editable(), PageNode(57));
  html.WriteNodCheckBoxRow(GetLangText(kTextD2Smartview), page.Editable(), PageNode(59));
  InputRow(html, kTextD2HomeMessage, kD2PropMessHome, 40);
  html.WriteSectionRowId(kTextD2Timing);
  InputRow(html, kTextD2InactivityDelay, kD2PropTimeOut, 6);
  InputRow(html, kTextD2Backlight, kD2PropTempoRetro, 6);
  InputRow(html, kTextD2SwitchOff, kD2PropTempoExtinc, 6);
  // The pages' redraw delays are properties of the pages' nodes.
  RefreshRow(html, kTextD2StatesRefresh, PageNode(57));
  RefreshRow(html, kTextD2Journal, PageNode(55));
  html.PageNode = this;
  html.EndTable();
}

bool TNodRessDolmec2::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // Starting a transfer to the terminal is an installer's work.
  if (code == kD2ActionUpdate && page.Installer()) ToggleUpdate();
  if (code == kD2ActionAddView) {
    std::string value;
    if (page.Html.IsPosted(kSVClassField, value, 8)) AddViewOfClass(page, value);
  }
  return false;
}
