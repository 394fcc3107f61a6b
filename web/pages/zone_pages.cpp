#include "web/pages/zone_pages.h"

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/zone.h"
#include "tree/groups/zone_keys.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "web/gui/gui_menu.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

using namespace set_pages;

namespace {

constexpr uint32_t kTextPath = 54630;
constexpr uint32_t kTextZoneFolder = 54528;
constexpr uint32_t kTextLinks = 17643;
constexpr uint32_t kTextRemoveLinks = 56696;
constexpr uint32_t kTextAddLink = 56864;
constexpr uint8_t kCmdRemoveLinks = 5;
constexpr uint8_t kCmdAddLinks = 6;
constexpr uint8_t kCmdNewZone = 13;
constexpr uint32_t kTextCancelKeys = 56564;
constexpr int32_t kFieldState = 1;
constexpr int32_t kZoneFieldCaption = 2;
constexpr int32_t kArgZoneStates = 4;
constexpr int32_t kZonesPerPage = 20;
// The list's background (palette colour).
constexpr int kListColour = 24;
// The field numbers of the list's drag cells: the folder's row is (0, 1),
// the zone rows (0, 2) on.
constexpr uint16_t kZoneDropFieldA = 0;
// The resource status grid of the resources folder.
constexpr int32_t kArgResourceStatus = 65;

// The status grid filters that the zone state page clears, so that the
// grid it links to shows the zone alone.
constexpr const char* kStatusFilters[] = {
    "ItemSet",          "VODClass",         "GRSEquipment",    "ItemZone",
    "GRSOption",        "GRSFilterEtat",    "GRSFilterWitness", "GRSFilterFault",
    "GRSFilterAManu",   "GRSFilterAlarm",   "GRSFilterActive", "GRSFilterAck"};

// The zone state page: every zone with its state, each linking to the
// resource status grid filtered on it.
void WriteZoneStates(THTMLBuffer& page, TNodFolderAttribZone& folder) {
  for (const char* name : kStatusFilters) page.DeleteSessVar(name);
  page.SetSessVarBool("ZoneEtat", true);
  page.BeginForm(Lang(kTextZone), folder.IconID(), false, true, 0, page.Arg, &folder);
  page.WriteMarkup("<table class=\"grid\" width=\"100%\"><tr><th width=\"1px\"></th><th>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</th><th width=\"200px\">");
  page.WriteText(Lang(kTextStatus));
  page.WriteMarkup("</th></tr>\r");
  const TNodClass& cls = TNodAttribZone::StaticClass();
  page.SetupPaging(folder.CountInTreeOfClass(cls), kZonesPerPage);
  TNod* ress = GroupsResourcesFolder();
  for (TNod* n = folder.NextInTreeOfClass(&folder, cls); n != nullptr;
       n = n->NextInTreeOfClass(&folder, cls)) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(n);
    if (zone == nullptr || !page_access::MayView(page, *zone) || !page.ItemOnPage()) continue;
    page.WriteMarkup("<tr>");
    if (ress != nullptr)
      page.WriteToolLinkCell(ress, kArgResourceStatus, {}, zone->IconID(), zone->LabelID(),
                             QueryPair("ItemZone", zone->FullPath()) + QueryPair("ItemSet", {}) +
                                 QueryPair("VODClass", "0"));
    else
      page.WriteMarkup("<td></td>");
    page.WriteMarkup("<td>");
    page.WriteText(zone->GetCaption());
    page.WriteMarkup("</td><td align=\"center\">");
    page.WriteLibImageHint(zone->IconID(), GetLangText(zone->LabelID()));
    page.WriteMarkup("</td></tr>\r");
  }
  page.WritePagerRow();
  page.WriteMarkup("</table>");
}

// The list's rows are 21 pixels high and fill the window less 75 pixels
// (title and pager); without a reported window height a page holds 20.
constexpr int32_t kZoneRowHeight = 21;
constexpr int32_t kZoneListMargin = 75;

int32_t ZoneListRowsPerPage(const THTMLBuffer& page) {
  if (page.WindowHeight == 0) return kZonesPerPage;
  return THTMLBuffer::RowsForHeight(int32_t(page.WindowHeight) - kZoneListMargin, kZoneRowHeight);
}

// A zone dropped on the folder's row or on another zone's icon (the page
// script posts "|WDDV=dragged;target" in the context list) moves under it:
// only a zone of this folder, onto the folder or a zone outside its own
// subtree, by a tokened POST of a viewer who may edit both. The zone is
// given back when it lies under the target afterwards.
TNodAttribZone* TakeDroppedZone(THTMLBuffer& page, TNodFolderAttribZone& folder) {
  std::string drop;
  if (!page.GetContextParam("WDDV", drop)) return nullptr;
  const std::string from = StrField(drop, 1, ';');
  const std::string to = StrField(drop, 2, ';');
  // The rows carry full paths; nothing else is taken for a zone.
  if (from.empty() || to.empty() || from[0] != ':' || to[0] != ':') return nullptr;
  TNodAttribZone* zone = NodCast<TNodAttribZone>(VisibleNode(page, from));
  TNod* target = VisibleNode(page, to);
  if (zone == nullptr || target == nullptr || !zone->IsWithin(&folder)) return nullptr;
  if (target != &folder && NodCast<TNodAttribZone>(target) == nullptr) return nullptr;
  if (!target->IsWithin(&folder) || target == zone || target->IsWithin(zone)) return nullptr;
  if (!MayChange(page, *zone) || !MayChange(page, *target)) return nullptr;
  if (target != zone->Parent()) zone->MoveToParent(target, false, {});
  return zone->Parent() == target ? zone : nullptr;
}

}  // namespace

// ---- the zone grid --------------------------------------------------------------

THTMLGridZone::THTMLGridZone(THTMLBuffer* page, TNodFolderAttribZone* folder,
                             TGridActorContext* context, int32_t rows_per_page, int32_t filter)
    : THTMLGrid(page, folder, context, rows_per_page, true, 0, 0), Filter(filter), folder_(folder) {
  AddColumn(1, 2, "", false, false, kFieldState);
  AddColumn(-100, 1, Lang(kTextLegend), false, false, kZoneFieldCaption);
}

void THTMLGridZone::Fill() {
  if (folder_ == nullptr) return;
  const THTMLBuffer* page = Buffer();
  const TNodClass& cls = TNodAttribZone::StaticClass();
  NeedRowList(folder_->CountInTreeOfClass(cls));
  for (TNod* n = folder_->NextInTreeOfClass(folder_, cls); n != nullptr;
       n = n->NextInTreeOfClass(folder_, cls)) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(n);
    if (zone == nullptr || (page != nullptr && !page_access::MayView(*page, *zone))) continue;
    const bool pass = Filter == 1   ? zone->AlarmIS()
                      : Filter == 2 ? zone->Alarm()
                      : Filter == 3 ? zone->AlarmOS()
                                    : true;
    if (pass) AddRow(zone);
  }
}

std::string THTMLGridZone::GetCellText(void* row, int32_t field_id) {
  const TNodAttribZone* zone = static_cast<const TNodAttribZone*>(row);
  return field_id == kZoneFieldCaption ? zone->GetCaption() : std::string();
}

void THTMLGridZone::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNodAttribZone* zone = static_cast<TNodAttribZone*>(row);
  if (page == nullptr || zone == nullptr) return;
  WriteRowStart();
  page->WriteMarkup("<td align=\"center\">");
  page->WriteLibImageHint(zone->IconID(), GetLangText(zone->LabelID()));
  page->WriteMarkup("</td><td>");
  page->WriteText(zone->GetCaption());
  page->WriteMarkup("</td></tr>");
}

// ---- the zone choice ------------------------------------------------------------

void HtmlZoneSelectRow(THTMLBuffer& page, TNodFolderAttribZone* folder, TNod* alias,
                       bool editable, uint32_t label_id, bool as_label_row, bool close_row) {
  if (alias == nullptr) return;
  const std::string label =
      label_id != 0 ? Lang(label_id) : folder != nullptr ? folder->GetCaption() : std::string();
  TNodAttribZone* target = NodCast<TNodAttribZone>(NodResolveAlias(alias));
  // The choice is offered only where the alias may be written.
  const bool edit = editable && page.CanEdit && page_access::MayChange(page, *alias);
  BeginChoiceRow(page, label, as_label_row);
  if (edit) {
    page.BeginSelect(1, 0, false, {}, false, alias->FullPath());
    page.WriteOption({}, "---", {}, target == nullptr);
    const TNodClass& cls = TNodAttribZone::StaticClass();
    for (TNod* n = folder != nullptr ? folder->NextInTreeOfClass(folder, cls) : nullptr;
         n != nullptr; n = n->NextInTreeOfClass(folder, cls))
      page.WriteOption(n->FullPath(), n->GetCaption(), {}, n == target);
    page.EndSelect();
  } else if (target != nullptr) {
    page.WriteText(target->GetCaption());
  }
  page.WriteMarkup("</td><td>");
  if (target != nullptr)
    WriteMenuNodeLink(page, folder, target);
  else
    page.WriteLibImage(TNodAttribZone::StaticClass().Descriptor().Icon);
  EndChoiceRow(page, as_label_row, close_row);
}

void WriteZoneFolderPage(TNod& node, THTMLBuffer& page) {
  TNodFolderAttribZone* folder = NodCast<TNodFolderAttribZone>(&node);
  if (folder == nullptr) return;
  if (page.Arg == kArgZoneStates) {
    page.Clear();
    WriteZoneStates(page, *folder);
    return;
  }
  const TNodClass& cls = TNodAttribZone::StaticClass();
  // The zone the choice frame is to show after a change; changed tells
  // that one was made (a freed zone leaves none to show).
  TNod* current = nullptr;
  bool changed = false;
  const std::string item = TakeListItem(page, 3);
  if (page.Arg >= 1 && page.Arg <= 3) {
    if (TNod* zone = ChangeableItem(page, *folder, item, cls, true)) {
      if (page.Arg == 1) zone->MoveAmongSiblings(1);
      if (page.Arg == 2) zone->MoveAmongSiblings(2);
      if (page.Arg == 3) zone->DeleteLater(true);
      current = page.Arg == 3 ? nullptr : zone;
      changed = true;
    }
    page.Arg = 0;
  }
  if (TNodAttribZone* dropped = TakeDroppedZone(page, *folder)) {
    current = dropped;
    changed = true;
  }
  const uint8_t cmd = MayChange(page, *folder) ? PostedCommand(page) : 0;
  if (cmd == kCmdNewZone) {
    current = folder->AddChild(cls, folder->UniqueTreeName("Z_", 0, false, cls), true);
    changed = changed || current != nullptr;
  }

  // The zones the viewer sees, in depth-first order.
  std::vector<TNodAttribZone*> zones;
  for (TNod* n = folder->NextInTreeOfClass(folder, cls); n != nullptr;
       n = n->NextInTreeOfClass(folder, cls)) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(n);
    if (zone != nullptr && page_access::MayView(page, *zone)) zones.push_back(zone);
  }

  page.Clear();
  if (changed)
    page.ReloadChoiceFrame(current != nullptr ? current->GetCaption() : std::string(),
                           current != nullptr ? current->FullPath() : std::string(), false, {});
  page.SetCompact();
  const bool editor = page.CanEdit && page.UserLevel >= kUserLevelInstaller;
  if (editor) page.AddTitleSubmitButton(kPicNew, {}, kCmdNewZone);
  page.BeginForm(Lang(kTextZone), folder->IconID(), false, true, 0, page.Arg, folder);
  // Rows of 21 pixels fill the window; the drop row counts as one of them.
  page.SetupPaging(int32_t(zones.size()) + (editor ? 1 : 0), ZoneListRowsPerPage(page));
  const int columns = editor ? 6 : 4;
  // The table takes the window's height below the title, which its filler
  // row fills under the rows.
  page.BeginFullHeightTable(kListColour, 0, false, {});
  page.WriteMarkup("<tr>");
  page.WriteMarkup(editor ? "<th width=\"1%\"></th><th width=\"1%\"></th><th>"
                          : "<th width=\"1%\"></th><th>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextPath));
  page.WriteMarkup(editor ? "</th><th width=\"1%\">" : "</th><th width=\"20%\">");
  page.WriteText(Lang(kTextStatus));
  page.WriteMarkup("</th>");
  if (editor) page.WriteMarkup("<th width=\"1%\"></th>");
  page.WriteMarkup("</tr>\r");
  // Editors drop zones on the folder's row (back to the top level) or on
  // another zone's icon.
  if (editor && page.ItemOnPage()) {
    page.WriteMarkup("<tr height=\"" + IntToText(kZoneRowHeight) + "px\">");
    HtmlDragNodCells(page, kZoneDropFieldA, 1, folder, kTextZoneFolder);
    page.WriteMarkup("</tr>\r");
  }
  int32_t row = 0;
  for (TNodAttribZone* zone : zones) {
    ++row;
    if (!page.ItemOnPage()) continue;
    page.WriteMarkup("<tr height=\"" + IntToText(kZoneRowHeight) + "px\">");
    if (editor) {
      HtmlNodRowCells(page, kZoneDropFieldA, uint16_t(row + 1), zone, false, {}, 0, 0, 0, 0, folder,
                      zone->Title());
    } else {
      page.WriteToolLinkCell(zone, 0, {}, zone->IconID(), zone->LabelID(), {});
      page.WriteMarkup("<td>");
      page.WriteText(zone->Title());
      page.WriteMarkup("</td>");
    }
    page.WriteMarkup("<td>");
    page.WriteText(zone->GetCaption());
    page.WriteMarkup("</td><td align=\"center\">");
    page.WriteLibImageHint(zone->IconID(), GetLangText(zone->LabelID()));
    page.WriteMarkup("</td>");
    if (editor) page.WriteKillCell(zone, folder, 3);
    page.WriteMarkup("</tr>\r");
  }
  // The filler takes the height the rows leave; the pager closes the table.
  HtmlTrOpen(page, "height:100%;");
  page.WriteMarkup("<td colspan=\"" + IntToText(columns) + "\"></td></tr>\r");
  page.WritePagerRow();
  page.EndTable();
}

void WriteZonePage(TNod& node, THTMLBuffer& page) {
  TNodAttribZone* zone = NodCast<TNodAttribZone>(&node);
  if (zone == nullptr) return;
  const bool may_change = MayChange(page, node) && page.UserLevel >= kUserLevelInstaller;
  TNod* shown = nullptr;
  ForEachPostedCommand(page, [&](uint8_t code, const std::string&) {
    shown = code == kCmdBack ? TNodFolderAttribZone::Instance()
                             : NeighbourOfClass(*zone, TNodAttribZone::StaticClass(), code);
    if ((code == kCmdRemoveLinks || code == kCmdAddLinks) && may_change)
      TNodAttribZone::SetServiceLinks(zone, code == kCmdRemoveLinks);
    return shown == nullptr;
  });
  if (shown != nullptr) {
    page.WriteRedirect(shown, 0, {});
    return;
  }
  page.Clear();
  page.BeginForm(ObjectTitle(*zone), zone->IconID(), false, true, 0, page.Arg, zone);
  page.BeginIconPanel(kPictureZone);
  if (page.UserLevel >= kUserLevelInstaller) {
    page.BeginTitledFrame(kTextParameters, 0);
    page.WritePropInputRowId(kTextLegend, kZonePropTitle, int32_t(kZoneTitleMax));
    page.EndTitledFrame();
    page.BeginTitledFrame(kTextLinks, 0);
    if (page.CanEdit) {
      page.WriteButtonRow(Lang(kTextRemoveLinks), Lang(kTextDelete), 0, kCmdRemoveLinks);
      page.WriteButtonRow(Lang(kTextAddLink), Lang(kTextAdd), 0, kCmdAddLinks);
    }
    page.WriteNodCheckBoxRow(Lang(kTextZoneStartup), page.CanEdit, zone);
    // Cancelling keys means something only where the key access runs.
    if (ZoneKeys() != nullptr) page.WritePropLinkedRowId(kTextCancelKeys, kZonePropCancelKey, 0);
    page.EndTitledFrame();
  } else {
    page.BeginFormTable(200, 0);
    page.WriteTextRowId(kTextLegend, zone->Title());
    page.EndTable();
  }
  page.EndIconPanel();
}

namespace {

// The zones' entry opens the zone states.
void RegisterZoneFolderMenuEntries(TNod& folder) {
  RegisterGUIMenuItem(0x0100, 1, 2, kTextZones, &folder, kArgZoneStates, false, nullptr);
}

}  // namespace

void RegisterZonePages() {
  AddGUIMenuEntries(TNodFolderAttribZone::StaticClass(), &RegisterZoneFolderMenuEntries);
  RegisterNodePage(TNodFolderAttribZone::StaticClass(), WriteZoneFolderPage);
  RegisterNodePage(TNodAttribZone::StaticClass(), WriteZonePage);
}
