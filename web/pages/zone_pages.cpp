#include "web/pages/zone_pages.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "tree/groups/groups_hooks.h"
#include "tree/groups/zone.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

using namespace set_pages;

namespace {

constexpr uint32_t kTextZones = 14954;
constexpr uint32_t kTextPath = 54630;
constexpr uint32_t kTextStatus = 8132;
constexpr uint32_t kTextLinks = 17643;
constexpr uint32_t kTextRemoveLinks = 56696;
constexpr uint32_t kTextAddLink = 56864;
constexpr uint32_t kTextDelete = 16749;
constexpr uint32_t kTextAdd = 16846;
constexpr uint8_t kCmdRemoveLinks = 5;
constexpr uint8_t kCmdAddLinks = 6;
constexpr uint8_t kCmdNewZone = 13;
constexpr uint8_t kCmdBack = 19;
constexpr uint32_t kTextLegend = 6981;
constexpr uint32_t kTextParameters = 10179;
constexpr uint32_t kTextStartup = 56465;
constexpr uint32_t kTextCancelKeys = 56564;
constexpr int32_t kFieldState = 1;
constexpr int32_t kFieldCaption = 2;
constexpr uint32_t kPicNew = 2222830;
constexpr int32_t kArgZoneStates = 4;
constexpr int32_t kZonesPerPage = 20;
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
  page.BeginForm(Lang(kTextZones), folder.IconID(), false, true, 0, page.Arg, &folder);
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
    if (zone == nullptr || page.UserLevel < zone->ViewLevel() || !page.ItemOnPage()) continue;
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

}  // namespace

// ---- the zone grid --------------------------------------------------------------

THTMLGridZone::THTMLGridZone(TNodFolderAttribZone* folder, TGridActorContext* context,
                             int32_t rows_per_page, int32_t filter)
    : THTMLGrid(folder, context, rows_per_page, true, 0, 0), Filter(filter), folder_(folder) {
  AddColumn(1, 2, "", false, false, kFieldState);
  AddColumn(-100, 1, Lang(kTextLegend), false, false, kFieldCaption);
}

void THTMLGridZone::Fill() {
  if (folder_ == nullptr) return;
  const THTMLBuffer* page = Buffer();
  const TNodClass& cls = TNodAttribZone::StaticClass();
  NeedRowList(folder_->CountInTreeOfClass(cls));
  for (TNod* n = folder_->NextInTreeOfClass(folder_, cls); n != nullptr;
       n = n->NextInTreeOfClass(folder_, cls)) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(n);
    if (zone == nullptr || (page != nullptr && page->UserLevel < zone->ViewLevel())) continue;
    const bool pass = Filter == 1   ? zone->AlarmIS()
                      : Filter == 2 ? zone->Alarm()
                      : Filter == 3 ? zone->AlarmOS()
                                    : true;
    if (pass) AddRow(zone);
  }
}

std::string THTMLGridZone::GetCellText(void* row, int32_t field_id) {
  const TNodAttribZone* zone = static_cast<const TNodAttribZone*>(row);
  return field_id == kFieldCaption ? zone->GetCaption() : std::string();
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
  const bool edit = editable && page.CanEdit && page.UserLevel >= alias->EditLevel();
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
  const std::string item = TakeListItem(page, 3);
  if (page.Arg >= 1 && page.Arg <= 3) {
    if (TNod* zone = ChangeableItem(page, *folder, item, TNodAttribZone::StaticClass(), true)) {
      if (page.Arg == 1) zone->MoveAmongSiblings(1);
      if (page.Arg == 2) zone->MoveAmongSiblings(2);
      if (page.Arg == 3) zone->DeleteLater(true);
    }
    page.Arg = 0;
  }
  const uint8_t cmd = MayChange(page, *folder) ? PostedCommand(page) : 0;
  if (cmd == kCmdNewZone)
    folder->AddChild(TNodAttribZone::StaticClass(),
                     folder->UniqueTreeName("Z_", 0, false, TNodAttribZone::StaticClass()), true);

  page.Clear();
  page.SetCompact();
  const bool editor = page.CanEdit && page.UserLevel >= kUserLevelInstaller;
  if (editor) page.AddTitleSubmitButton(kPicNew, {}, kCmdNewZone);
  page.BeginForm(Lang(kTextZones), folder->IconID(), false, true, 0, page.Arg, folder);
  page.WriteMarkup("<table class=\"grid\" width=\"100%\"><tr><th></th><th>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextPath));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextStatus));
  page.WriteMarkup("</th>");
  if (editor) page.WriteMarkup("<th></th>");
  page.WriteMarkup("</tr>\r");
  for (TNod* n = folder->NextInTreeOfClass(folder, TNodAttribZone::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodAttribZone::StaticClass())) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(n);
    if (zone == nullptr || page.UserLevel < zone->ViewLevel()) continue;
    page.WriteMarkup("<tr>");
    page.WriteToolLinkCell(zone, 0, {}, zone->IconID(), zone->LabelID(), {});
    page.WriteMarkup("<td>");
    page.WriteText(zone->Title());
    page.WriteMarkup("</td><td>");
    page.WriteText(zone->GetCaption());
    page.WriteMarkup("</td><td>");
    page.WriteLibImageHint(zone->IconID(), GetLangText(zone->LabelID()));
    page.WriteMarkup("</td>");
    if (editor) page.WriteKillCell(zone, folder, 3);
    page.WriteMarkup("</tr>\r");
  }
  page.WriteMarkup("</table>");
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
    page.WriteNodCheckBoxRow(Lang(kTextStartup), page.CanEdit, zone);
    // Cancelling keys means something only where the key access runs.
    if (GroupsHooks().cancel_zone_keys) page.WritePropLinkedRowId(kTextCancelKeys, kZonePropCancelKey, 0);
    page.EndTitledFrame();
  } else {
    page.BeginFormTable(200, 0);
    page.WriteTextRowId(kTextLegend, zone->Title());
    page.EndTable();
  }
  page.EndIconPanel();
}

void RegisterZonePages() {
  RegisterNodePage(TNodFolderAttribZone::StaticClass(), WriteZoneFolderPage);
  RegisterNodePage(TNodAttribZone::StaticClass(), WriteZonePage);
}
