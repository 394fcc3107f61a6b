// The remote yearly planning point's pages: the planning's year editor on
// section 11, its day types on section 38. Edits are taken only from a
// tokened POST of a user the page writes editors for.
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_pages.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ress.h"
#include "schedules/planning/planning_vn_point.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kSecYear = 11;
constexpr int32_t kSecDayTypes = 38;
constexpr uint32_t kTextDays = 102560;  // "Days"
constexpr uint8_t kButtonAddDayType = 27;
constexpr uint8_t kButtonRemoveDayType = 28;

bool PlanningSection(int32_t s) {
  return s == kSecYear || s == kSecDayTypes;
}

bool MayChange(TRessPage& page) {
  return page.Editable() && page_access::IsGenuinePost(page.Html);
}

}  // namespace

void TNodRessVNPA::HtmlPageTabs(TRessPage& page) {
  TNodRessImportExport_::HtmlPageTabs(page);
  page.Html.WriteTabId(kTextDays, this, kSecDayTypes, 0, {});
}

void TNodRessVNPA::HtmlPageSection(TRessPage& page) {
  TNodPlanningYear* year = Planning();
  const int32_t s = page.Section();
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

bool TNodRessVNPA::HandleToggleAction(TRessPage& page) {
  if (TNodRessImportExport_::HandleToggleAction(page)) return true;
  TNodPlanningYear* year = Planning();
  if (year == nullptr || !PlanningSection(page.Section()) || !page.Html.HasPostedValues() ||
      !MayChange(page))
    return false;
  year->HandlePost(page.Html, page.Section());
  return false;
}

bool TNodRessVNPA::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessImportExport_::HandleFormAction(page, argument, code)) return true;
  TNodPlanningYear* year = Planning();
  if (year == nullptr || !PlanningSection(argument) || page.UserLevel() < 2 || !MayChange(page))
    return false;
  if (code == kButtonAddDayType) year->AddOrRemoveDayType({}, true);
  if (code == kButtonRemoveDayType) year->AddOrRemoveDayType({}, false);
  return false;
}
