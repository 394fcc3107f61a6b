/*
 * Draws the status table, the section preamble and the command buttons of site and range pages,
 * and carries out what the buttons post. Drawing and acting are separate steps: a button only
 * carries a command code, and the action functions match that code and check the post again
 * through IePostAllowed. No state is kept here between the two.
 */
#include "remote/core/ie_site_pages.h"

#include "kernel/lib/dictionary.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/ie_site.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {


}  // namespace

bool IePostAllowed(TRessPage& page, const TNod& node) {
  // The page decided whether the post is genuine (page_access) while its
  // body was there; the resource page's buttons are an installer's, above
  // the node's own edit level.
  return page.Installer() && page.Tokened() && page.UserLevel() >= int(node.EditLevel()) &&
         page_access::MayView(page.Html, node);
}

void IeStatusSection(TRessPage& page, TNodRess& r) {
  page.Html.BeginFormTable(kLabelWidth, 0);
  page.Html.WriteTextRowId(kTextRessStatusColon, r.StatusValueText());
  page.Html.WriteRuleRow();
  page.Html.EndTable();
}

bool IeSectionPreamble(TRessPage& page, TNodRess& r) {
  // Set before the section is tested, so r is the page's node even when the result is false.
  page.Html.PageNode = &r;
  if (page.Section() == kIeSecStatus) {
    IeStatusSection(page, r);
    return false;
  }
  return page.Section() == kIeSecParameters && page.Installer();
}

void IeAddRangeButton(TRessPage& page, uint32_t icon, uint32_t caption_id) {
  if (page.Installer()) page.Html.AddTitleSubmitButton(icon, Lang(caption_id), kIeCmdAddRange);
}

void IeAddRangeAction(TRessPage& page, TNodRessIESite& site, uint8_t code, int32_t range_class) {
  // The button needs only an installer; the post must also carry the token and meet the site's
  // edit level.
  if (code != kIeCmdAddRange || !IePostAllowed(page, site)) return;
  // Without a folder resource the command is dropped silently.
  if (TNodFolderRessource* folder = TNodFolderRessource::Instance())
    folder->CreateByClassID(range_class, &site);
}

// ---------------------------------------------------------------------------
// The site's own buttons

void TNodRessIESite::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (!page.Installer()) return;
  THTMLBuffer& html = page.Html;
  html.AddTitleSubmitButton(kPicIEDeleteInvalid, GetLangText(kTextIEDeleteInvalid),
                            kIECmdDeleteInvalid);
  html.AddTitleSubmitButton(kPicIEResetStats, GetLangText(kTextIEResetStats), kIECmdResetStats);
  html.AddTitleSubmitButton(kPicIEExportAll, GetLangText(kTextIEExportAll), kIECmdExportAll);
  html.AddTitleSubmitButton(kPicIEImportAll, GetLangText(kTextIEImportAll), kIECmdImportAll);
}

bool TNodRessIESite::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base goes first: a code it claims never reaches the site's commands below.
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // The buttons act on every point: an installer's genuine post only.
  if (!IePostAllowed(page, *this)) return false;
  switch (code) {
    case kIECmdResetStats:
      ResetStatistics();
      break;
    case kIECmdDeleteInvalid:
      DeleteInvalidPoints();
      break;
    case kIECmdExportAll:
      ExportAll();
      break;
    case kIECmdImportAll:
      ImportAll();
      break;
    default:
      break;
  }
  // False comes back even after a command has run, so it does not mean that nothing was done.
  return false;
}
