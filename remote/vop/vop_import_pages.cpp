/*
 * Shows a web page with two tabs: the import sites, or the points below them. HtmlPage checks the
 * user's rights, picks one grid by the tab number and draws it. Each grid's Fill walks the
 * resource tree and adds the nodes that match the search text, and WriteRow turns one such node
 * into a table row. The rows are the tree's own nodes passed as untyped pointers, so WriteRow must
 * cast to the type its own Fill added.
 */
#include "remote/vop/vop_import_pages.h"

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/date_formats.h"
#include "remote/core/html_cell.h"
#include "remote/core/remote_ids.h"
#include "remote/core/tele_site.h"
#include "remote/core/tele_site_ids.h"
#include "remote/vop/vop_cell_align.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_import_texts.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_folder.h"
#include "tree/users/user_levels.h"
#include "web/pages/attrib_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

// Ties the legend column to CompareRows and GetCellText; columns with 0 get no order and no text
// from them.
constexpr int32_t kFieldCaption = 1;
constexpr const char* kGreyCell = "<td style=\"background-color:#D0D0D0\">";

// Every VOP import site below the resource folder, depth first.
template <class F>
void ForEachSite(F&& f) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  const TNodClass& cls = TNodRessIESiteTeleVOPImport::StaticClass();
  for (TNod* n = folder->NextInTreeOfClass(folder, cls); n != nullptr;
       n = n->NextInTreeOfClass(folder, cls))
    f(*NodCast<TNodRessIESiteTeleVOPImport>(n));
}

bool HasText(std::string_view text, std::string_view search) {
  // Both sides go to upper case, so "pump" finds "Pump 2".
  return StrUpper(text).find(StrUpper(search)) != std::string::npos;
}

// 0 stands for no date and shows as an empty cell; a search text then finds nothing in it.
std::string DateText(int32_t t) { return t == 0 ? std::string() : FormatSecs(t, kShownDateFormat); }

TNodRessIESiteTeleVOPImport* SiteOf(TNod* point) {
  // Climbs from the parent, so the nearest site above the point wins, however many folders lie
  // between.
  for (TNod* n = point->Parent(); n != nullptr; n = n->Parent()) {
    if (auto* site = NodCast<TNodRessIESiteTeleVOPImport>(n)) return site;
  }
  return nullptr;
}

void PictureCell(THTMLBuffer& page, bool shown, uint32_t picture) {
  // The cell is written even without its picture, or the cells after it would move one column to
  // the left.
  page.WriteMarkup("<td align=\"center\">");
  if (shown) page.WriteLibImage(picture);
  page.WriteMarkup("</td>");
}

}  // namespace

// ---- the sites ------------------------------------------------------------------

THTMLGridVOPImportSite::THTMLGridVOPImportSite(THTMLBuffer* page, TNod* node)
    : THTMLGrid(page, node, nullptr, 0, true, 0, 0) {
  // The order and number of columns must match the cells WriteRow puts out: six here, the first
  // for the menu link.
  AddColumn(1, kCentre, "", false, false, 0);
  AddColumn(1, kLeft, Lang(kTextVOPDate), false, false, 0);
  AddColumn(-20, kLeft, Lang(kTextTeleSite), false, false, 0);
  AddColumn(-20, kLeft, Lang(kTextTeleStatus), false, false, 0);
  AddColumn(-20, kLeft, Lang(kTextVOPConnectionCol), false, false, 0);
  AddColumn(1, kRight, Lang(kTextVOPTransaction), false, false, 0);
  // Names the four columns that Fill searches; the transaction count is not one of them. Change
  // both together.
  SearchCols = Lang(kTextVOPDate) + ", " + Lang(kTextTeleSite) + ", " + Lang(kTextTeleStatus) +
               ", " + Lang(kTextVOPConnectionCol);
}

void THTMLGridVOPImportSite::Fill() {
  const std::string search = SearchText();
  ForEachSite([&](TNodRessIESiteTeleVOPImport& site) {
    // A site is left out only when none of the four texts matches. The date is searched as shown,
    // so part of a printed date will do.
    if (!search.empty() && !HasText(DateText(site.DateExchange()), search) &&
        !HasText(site.SiteCaption(), search) && !HasText(site.StatusValueText(), search) &&
        !HasText(site.ConnexionText(), search))
      return;
    AddRow(&site);
  });
}

void THTMLGridVOPImportSite::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  auto* site = static_cast<TNodRessIESiteTeleVOPImport*>(row);
  if (page == nullptr || site == nullptr) return;
  WriteRowStart();
  page->WriteMarkup(kGreyCell);
  WriteMenuNodeLink(*page, nullptr, site);
  page->WriteMarkup("</td>");
  Cell(*page, DateText(site->DateExchange()));
  Cell(*page, site->SiteCaption());
  Cell(*page, site->StatusValueText());
  Cell(*page, site->ConnexionText());
  page->WriteMarkup("<td align=\"right\">");
  page->WriteText(std::to_string(site->CountExchange()));
  page->WriteMarkup("</td></tr>");
}

// ---- the points -----------------------------------------------------------------

THTMLGridVOPImportItem::THTMLGridVOPImportItem(THTMLBuffer* page, TNod* node)
    : THTMLGrid(page, node, nullptr, 0, false, 0, 0) {
  // Ten columns, to be matched by ten cells in WriteRow, the last three of them pictures.
  AddColumn(1, kCentre, "", false, false, 0);
  AddColumn(-13, kLeft, Lang(kTextVOPDate), false, false, 0);
  AddColumn(-20, kLeft, Lang(kTextTeleSite), false, false, 0);
  AddColumn(-20, kLeft, Lang(kTextVOPLegend), true, true, kFieldCaption);
  AddColumn(-8, kLeft, Lang(kTextVOPImportedValue), false, false, 0);
  AddColumn(-8, kLeft, Lang(kTextVOPExportedValue), false, false, 0);
  AddColumn(1, kLeft, Lang(kTextVOPAddress), false, false, 0);
  AddColumn(-2, kCentre, "W", false, false, 0);
  AddColumn(-2, kCentre, "R", false, false, 0);
  AddColumn(-2, kCentre, "?", false, false, 0);
  // Must stay in step with the three texts Fill compares; values and addresses are shown but not
  // searched.
  SearchCols = Lang(kTextVOPDate) + ", " + Lang(kTextTeleSite) + ", " + Lang(kTextVOPLegend);
}

void THTMLGridVOPImportItem::Fill() {
  const std::string search = SearchText();
  const TNodClass& cls = TNodRessImportExport_::StaticClass();
  ForEachSite([&](TNodRessIESiteTeleVOPImport& site) {
    for (TNod* n = site.NextInTreeOfClass(&site, cls); n != nullptr;
         n = n->NextInTreeOfClass(&site, cls)) {
      auto* point = NodCast<TNodRessImportExport_>(n);
      if (!search.empty() && !HasText(DateText(point->ChangeStamp()), search) &&
          !HasText(site.GetCaption(), search) && !HasText(point->GetCaption(), search))
        continue;
      AddRow(point);
    }
  });
}

int THTMLGridVOPImportItem::CompareRows(void* a, void* b, int32_t field_id) {
  if (field_id != kFieldCaption) return 0;
  return CompareTextLocale(static_cast<TNod*>(a)->GetCaption(), static_cast<TNod*>(b)->GetCaption());
}

std::string THTMLGridVOPImportItem::GetCellText(void* row, int32_t field_id) {
  return field_id == kFieldCaption ? static_cast<TNod*>(row)->GetCaption() : std::string();
}

void THTMLGridVOPImportItem::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  auto* point = static_cast<TNodRessImportExport_*>(row);
  if (page == nullptr || point == nullptr) return;
  WriteRowStart();
  page->WriteMarkup(kGreyCell);
  WriteMenuNodeLink(*page, nullptr, point);
  page->WriteMarkup("</td>");
  Cell(*page, DateText(point->ChangeStamp()));
  // Looked up from the point, because the row carries only the point and not the site Fill found
  // it under.
  const TNodRessIESiteTeleVOPImport* site = SiteOf(point);
  Cell(*page, site != nullptr ? site->GetCaption() : std::string());
  Cell(*page, point->GetCaption());
  Cell(*page, point->ImportValueText());
  Cell(*page, point->ExportValueText());
  // The cast gives null for a point whose address is of another kind, and the cell stays empty.
  const auto* address = dynamic_cast<const TNodPropIEAddressVOP*>(point->AddressProperty());
  Cell(*page, address != nullptr ? address->VariableAddress() : std::string());
  // A point of kind both gets both pictures: W is left out only for import, R only for export.
  PictureCell(*page, point->Kind() != kIEKindImport, kPictureIEExport);
  PictureCell(*page, point->Kind() != kIEKindExport, kPictureIEImport);
  PictureCell(*page, point->Fault(), kPicRessFault);
  page->WriteMarkup("</tr>");
}

// ---- the page -----------------------------------------------------------------

void TNodVOPImport::HtmlPage(THTMLBuffer& page) {
  // Tested before anything is cleared or written: both the installer level and the view right are
  // needed, else the page is left as it was.
  if (page.UserLevel < kUserLevelInstaller || !page_access::MayView(page, *this)) return;
  const int32_t tab = page.Arg;
  std::unique_ptr<THTMLGrid> grid;
  // 0 is the site list; any other number gives the points.
  if (tab == 0) {
    grid = std::make_unique<THTMLGridVOPImportSite>(&page, this);
  } else {
    grid = std::make_unique<THTMLGridVOPImportItem>(&page, this);
  }
  // The search box reads the posted body before the page empties it.
  grid->EnableSearch();
  page.Clear();
  page.SetCompact();
  page.BeginForm(Lang(kTextVOPSubscription), IconID(), false, true, 0, tab, this);
  page.BeginTabBar();
  // The 0 and 1 given to the two tabs must agree with the tab test that picks the grid above.
  page.WriteTabId(kTextVOPSiteList, this, 0, 0, {});
  page.WriteTabId(kTextVOPSubscriptionList, this, 1, 0, {});
  page.EndTabBar();
  grid->Prepare();
  grid->Render();
}
