// The push publication's pages: the status row, and the "Parameters" tab of
// installers.
#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/lang_text.h"
#include "links/core/connexion.h"
#include "remote/vop/remote_vop_texts.h"
#include "remote/vop/vop_driver.h"
#include "remote/vop/vop_import_texts.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_publication_folder.h"
#include "web/toolkit/html_text.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

// The section number is part of the page address (the path followed by "-13" for the parameters),
// so changing one changes the address of its page.
constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr TLangText kTextParametersTab{99461};  // "Paramètres"
constexpr TLangText kTextStatusColon{137365}; // "Etat:"
constexpr std::string_view kLoginKey = "VOPPUBLOGIN";
constexpr uint32_t kPicLinks = 162420;  // the preferences' window picture
// A set with one bit, at the position given by the protocol number. The cast comes before the
// shift so that the shift is done in the set's own type.
constexpr TProtocolSet kVOPProtocols = TProtocolSet(1) << kProtocolVOPNumber;

// Writes one labelled row for property n, and no row at all, label included, when the property
// does not exist.
void ValueRow(TRessPage& page, TNod& owner, int32_t n, uint32_t label, int32_t width) {
  TNod* prop = owner.PropertyNode(n);
  if (prop == nullptr) return;
  page.Html.BeginLabelRow(GetLangText(label), 0);
  page.Html.WriteNodValue(prop, page.Editable(), width);
  page.Html.EndLabelRow();
}

}  // namespace

void TNodRessVOPExport::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  TNodVOPExport* folder = TNodVOPExport::Instance();
  if (!page.Installer() || folder == nullptr) return;
  // The page belongs to the folder, not to this publication, so ITEM carries the path of the
  // publication it was opened from.
  const std::string url = page.Html.NodURL(folder, 0, "ITEM=" + WebPath());
  page.Html.AddTitleButton(kPicLinks, Lang(kTextVOPLinksList),
                           "window.open('" + JSEscape(url, false) +
                               "','VOPExport','width=1000,height=700,resizable=yes').focus();");
}

void TNodRessVOPExport::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Leaving the tab out does not stop a request for section 13, so HtmlPageSection tests for an
  // installer again.
  if (page.Installer()) page.Html.WriteTab(kTextParametersTab, this, kSecParameters, 0, {});
}

void TNodRessVOPExport::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  // The status row needs no installer level, so it is handled before that test.
  if (page.Section() == kSecStatus) {
    page.Html.BeginLabelRow(kTextStatusColon, 0);
    page.Html.WriteText(StatusValueText());
    page.Html.EndLabelRow();
    return;
  }
  if (page.Section() != kSecParameters || !page.Installer()) return;
  // Without an alias node the connection selector is left out and the rows below are still
  // written.
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kPubPropPushCnx))) {
    HtmlConnexionSelect(page.Html, kTextVOPConnection, alias, kVOPProtocols,
                        TNodConnexion::StaticClass(), 0, false);
  }
  ValueRow(page, *this, kPubPropPushAutoStart, kTextVOPAutoStart, 0);
  ValueRow(page, *this, kPubPropPushWatchDog, kTextVOPWatchDog, 6);
  ValueRow(page, *this, kPubPropPushJrnl, kTextVOPPublishJournal, 0);
  ValueRow(page, *this, kPubPropPushRoute, kTextVOPPublishRouted, 0);
  ValueRow(page, *this, kPubPropPushOnCnx, kTextVOPPublishOnConnect, 0);
  ValueRow(page, *this, kPubPropPushLast, kTextVOPPublishLast, 0);
  ValueRow(page, *this, kPubPropTraceIdentExt, kTextVOPExtendedNames, 0);
  // Never the stored credential: an empty field keeps it.
  if (page.Editable())
    page.Html.WriteInputRow(GetLangText(kTextVOPPublicationLogin), kLoginKey, true, 30, {});
  page.Html.WriteSectionRowId(kTextVOPIdentitySection);
  ValueRow(page, *this, kPubPropPushIdentity, kTextVOPForceIdentity, 30);
  page.Html.WriteTextRowId(kTextVOPIdentityPublished, PublishedIdentity());
}

bool TNodRessVOPExport::HandleToggleAction(TRessPage& page) {
  // The credential: only an installer's tokened post on the parameters tab,
  // whoever else may post there; an empty field keeps the stored one.
  THTMLBuffer& html = page.Html;
  std::string login;
  // Its own condition beside the one check: installers on the parameters tab.
  if (page.Section() == kSecParameters && page.Installer() &&
      page_access::MayPostChange(html, *this) && html.IsPosted(kLoginKey, login, 127) &&
      !login.empty()) {
    login_ = login;
  }
  // Blanks the local copy whether or not it was accepted; login_ holds its own. The base class
  // then handles the post in both cases, and its result is the one returned.
  std::fill(login.begin(), login.end(), '\0');
  return TNodRess::HandleToggleAction(page);
}
