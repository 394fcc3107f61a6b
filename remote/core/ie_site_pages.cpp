#include "remote/core/ie_site_pages.h"

#include "kernel/lib/dictionary.h"
#include "remote/core/ie_site.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kLabelWidth = 300;

}  // namespace

void IeStatusSection(TRessPage& page, TNodRess& r) {
  page.Html.BeginFormTable(kLabelWidth, 0);
  page.Html.WriteTextRowId(kTextRessStatusColon, r.StatusValueText());
  page.Html.WriteRuleRow();
  page.Html.EndTable();
}

bool IeSectionPreamble(TRessPage& page, TNodRess& r) {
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
  if (code != kIeCmdAddRange || !page.Installer()) return;
  if (TNodFolderRessource* folder = TNodFolderRessource::Instance())
    folder->CreateByClassID(range_class, &site);
}
