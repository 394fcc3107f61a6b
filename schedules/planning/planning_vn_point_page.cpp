// The remote yearly planning point's pages: the planning's year editor on
// section 11, its day types on section 38. Edits are taken only from a
// tokened POST of a user the page writes editors for.
#include "kernel/lib/dictionary.h"
#include "remote/core/remote_ids.h"
#include "remote/core/vn_ids.h"
#include "remote/core/vn_site.h"
#include "resources/pages/ress_pages.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_page_post.h"
#include "schedules/planning/planning_ress.h"
#include "schedules/planning/planning_vn_point.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kSecYear = 11;
constexpr int32_t kSecDayTypes = 38;
constexpr int32_t kSecParameters = 13;
constexpr uint32_t kTextDays = 102560;       // "Days"
constexpr uint32_t kTextYears = 102518;      // "Years"
constexpr int32_t kNumberWidth = 50;

bool PlanningSection(int32_t s) {
  return s == kSecYear || s == kSecDayTypes;
}

}  // namespace

// Calls TNodRess directly, passing over the tabs of the class between, so that section 11 gets the
// years' label. The parameters tab is written for installers only, as is the row behind it.
void TNodRessVNPA::HtmlPageTabs(TRessPage& page) {
  // The point's tabs, its statistics tab showing the years.
  TNodRess::HtmlPageTabs(page);
  THTMLBuffer& html = page.Html;
  html.WriteTabId(kTextYears, this, kSecYear, 0, {});
  if (page.Installer()) html.WriteTabId(kTextIEParameters, this, kSecParameters, 0, {});
  html.WriteTabId(kTextDays, this, kSecDayTypes, 0, {});
}

void TNodRessVNPA::HtmlPageSection(TRessPage& page) {
  TNodPlanningYear* year = Planning();
  const int32_t s = page.Section();
  // Comes before the check of the planning, since the address row needs none and must show even
  // when the child is missing.
  if (s == kSecParameters) {
    // The remote planning's resource number.
    TNodRess::HtmlPageSection(page);
    TNod* address = AddressProperty();
    TNod* number = address != nullptr ? address->PropertyNode(kVNAddressPropAddress) : nullptr;
    if (!page.Installer() || number == nullptr) return;
    THTMLBuffer& html = page.Html;
    // The row is written with the address as page node. The buffer is shared with the rest of the
    // page, so the old node must be put back; a return between the two assignments would leave the
    // address in place.
    TNod* saved = html.PageNode;
    html.PageNode = address;
    html.WriteSectionRowId(kTextVNAddressSection);
    html.WriteNodValueRowId(kTextVNPALabel, kNumberWidth, {}, 0, false, number,
                            page.Editable() && page_access::MaySet(html, *number), false);
    html.PageNode = saved;
    return;
  }
  // Any other section, or a point without its planning, falls back to the import/export page.
  if (year == nullptr || !PlanningSection(s)) {
    TNodRessImportExport_::HtmlPageSection(page);
    return;
  }
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (s == kSecDayTypes) {
    PlanningDayTypeRows(page, *year);
    return;
  }
  html.WriteMarkup("<tr><td colspan=\"2\">");
  year->HtmlEditor(html, 0, page.Editable(), false, page.Editable());
  html.WriteMarkup("</td></tr>\r\n");
}

// The base goes first, and true from it ends the handling. Values posted to the planning still
// give false, so a caller can't tell from the result that something was stored.
bool TNodRessVNPA::HandleToggleAction(TRessPage& page) {
  if (TNodRessImportExport_::HandleToggleAction(page)) return true;
  TNodPlanningYear* year = Planning();
  if (year == nullptr || !PlanningSection(page.Section()) || !page.Html.HasPostedValues() ||
      !MayChange(page))
    return false;
  year->HandlePost(page.Html, page.Section());
  return false;
}

// Here the section comes from the button's argument, not from the page. The results of the two
// calls are not looked at: with fifteen day types already there, an add leaves the count as it is.
bool TNodRessVNPA::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessImportExport_::HandleFormAction(page, argument, code)) return true;
  TNodPlanningYear* year = Planning();
  if (year == nullptr || !PlanningSection(argument) || page.UserLevel() < 2 || !MayChange(page))
    return false;
  if (code == kButtonAddDayType) year->AddOrRemoveDayType({}, true);
  if (code == kButtonRemoveDayType) year->AddOrRemoveDayType({}, false);
  return false;
}
