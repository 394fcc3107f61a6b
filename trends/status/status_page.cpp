/*
 * Serves the status grid of the resource folder and the panel of small trees that filters it. A
 * click in the panel puts its choice in a session variable; each status page then copies the
 * choices to the variables the grid reads and builds the grid from them. The order within a status
 * page matters: number edits and acknowledgements come before the grid, so that it shows their
 * result, while the copy into a set and the export come after it, because they work on its rows.
 * The panel reads the same stored choices to mark its current items.
 */
#include "trends/status/status_page.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_folder_pages.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/system/process_node.h"
#include "tree/users/user.h"
#include "trends/status/status_filter.h"
#include "trends/status/status_grid.h"
#include "trends/status/status_pref.h"
#include "trends/status/status_user.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/pages/tree_page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/text_download.h"

namespace {

constexpr std::string_view kRefreshVar = "StatRefresh";
constexpr uint16_t kRefreshSecs = 30;
constexpr uint8_t kCmdExport = 25;
constexpr uint8_t kCmdRefresh = 26;
constexpr uint32_t kPicStatus = 352987;
constexpr uint32_t kPicExport = 20470;
constexpr uint32_t kPicAll = 353173;
constexpr uint32_t kPicSites = 2247371;
constexpr uint32_t kPicCancel = 44656;
constexpr uint32_t kPicSlide = 20752;
constexpr uint32_t kPicEquipment = 59919;
constexpr uint32_t kPicZones = 69388;
constexpr uint32_t kTextExportId = 22012;
constexpr uint32_t kTextNewSet = 280465;
constexpr uint32_t kTextSet = 22271;
constexpr uint32_t kTextSelectionOfStatus = 279852;
constexpr uint32_t kTextCancelFilters = 282283;
constexpr uint32_t kTextSelection = 62525;
constexpr uint32_t kTextAllStatus = 279961;
constexpr uint32_t kTextStatusRoot = 279765;
constexpr uint32_t kTextSites = 16201;
constexpr uint32_t kTextAllSites = 282212;
constexpr uint32_t kTextAttributesFilter = 282674;
constexpr uint32_t kTextEquipment = 15179;
constexpr uint32_t kTextZones = 14980;
constexpr uint32_t kTextStatusFilter = 282780;
constexpr uint32_t kTextAlarmsFilter = 282874;

// A node of the session's variable (a web or full path), within the served root.
TNod* SessNod(const THTMLBuffer& page, std::string_view name) {
  return page.GetSessVarNod(name, nullptr, TNod::StaticClass());
}

// The nodes that a panel choice may store as the root of the grid. Null and nodes of other classes
// are refused, even when the path in the query names an existing node.
bool IsPageListRoot(const TNod* n) {
  return n != nullptr && (n == TNodFolderRessource::Instance() || n->IsA(TNodSet::StaticClass()) ||
                          n->IsA(TNodRess::StaticClass()) || n->IsA(TNodRessFolder::StaticClass()));
}

// Makes the session and query name of a pair's choice. The index is not checked, so it must lie
// between 0 and kGRSPairCount - 1.
std::string PanelKey(int pair) { return std::string(kGRSFilterPairs[pair].Key) + "N"; }

// The pictures of the panel's two-choice trees, by pair.
struct TPairPictures {
  // Root is the picture of the item that lifts the filter (value 0); One and Two belong to the
  // values 1 and 2.
  uint32_t Root, One, Two;
};
// Indexed by the same pair number as kGRSFilterPairs, so a pair that is moved or added there needs
// the same change here.
constexpr TPairPictures kPairPictures[kGRSPairCount] = {
    {2228578, 353173, 353299}, {2228578, 355699, 355556}, {2228578, 353425, 353173},
    {2228578, 353425, 353173}, {356586, 356443, 356145},  {356586, 356443, 356145},
    {356586, 356443, 356145}};

// Posted "C_" + 8 digits: a resource number typed in the grid.
void ApplyNumberEdits(THTMLBuffer& page, TNodFolderRessource& folder) {
  if (page.UserLevel < 3 || !page_access::IsGenuinePost(page)) return;
  std::string name, value;
  // NextPair reads on from the current position, so the scan starts at the beginning and the
  // position is put back there afterwards for the next reader.
  page.Seek(0);
  while (page.NextPair(name, value)) {
    // Two letters and eight digits make 10 characters: "C_00000123" names the resource with id
    // 123. Other posted fields are passed over.
    if (name.size() != 10 || name.compare(0, 2, "C_") != 0) continue;
    const std::string digits = name.substr(2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    auto* r = NodCast<TNodRess>(folder.FindByID(TextToIntLoose(digits)));
    // A second level check for each resource: level 3 opens the editing as a whole, but a resource
    // may ask for more. An id that finds no resource is skipped too.
    if (r == nullptr || page.UserLevel < r->EditLevel()) continue;
    const std::string number = StrKeepNumberChars(value);
    const int32_t n = number.empty() ? -1 : TextToIntLoose(number);
    // An unchanged field writes nothing, so posting the form again does not touch the property.
    if (n == r->VNNumber()) continue;
    TVODRecord rec;
    // A number below 1 is stored as an empty label: clearing the field gives -1 and typing 0 gives
    // 0, and both remove the number, while "12" is stored as "12".
    MakeValueString(rec, n < 1 ? std::string() : number);
    r->SetProperty(kRessPropVNVarLabel, rec);
  }
  page.Seek(0);
}

void WriteExport(THTMLBuffer& page, THTMLGridRessStatus& grid) {
  TBuffer text;
  grid.ExportText(text);
  WriteTextDownload(page, "ETAT", true, "Txt", text.View());
}

// A title-bar prompt whose answer is posted with the session's token.
void AddCopyToSetButton(THTMLBuffer& page, TNodFolderRessource& folder) {
  TNodFolderSet* sets = TNodFolderSet::Instance();
  if (sets == nullptr) return;
  // A fresh element id serves as the function's name, so that it does not clash with other scripts
  // of the page.
  const std::string id = page.NewElementId();
  // The address ends with the equals sign because the script appends the typed title to it.
  const std::string url = NodPathURL(page, &folder, kGRSArgStatus) + "?GRSCopyToSet=";
  page.AddScriptLine(0, "function " + id + "(){");
  page.AddScriptLine(0, "var Mr=prompt(\"" + JSEscape(Lang(kTextNewSet), false) + "\",\"" +
                            JSEscape(Lang(kTextSet), false) + "\");");
  // An empty answer or a cancelled prompt sends nothing. The form is built at the click because
  // CopyToSet accepts only a genuine POST: the token goes as a hidden field and the title in the
  // address, encoded so that a character such as & does not end the parameter.
  page.AddScriptLine(0, "if (Mr){var f=document.createElement('form');f.method='post';f.action=\"" +
                            JSEscape(url, false) +
                            "\"+encodeURIComponent(Mr);var i=document.createElement('input');"
                            "i.type='hidden';i.name='" +
                            std::string(kSessionTokenKey) + "';i.value=\"" +
                            JSEscape(page.SessionToken(), false) +
                            "\";f.appendChild(i);document.body.appendChild(f);f.submit();}}");
  page.AddTitleButton(sets->IconID(), NodClassLabel(sets->Class()), id + "();");
}

// "GRSCopyToSet": a set of the listed rows; true when the page was answered.
bool CopyToSet(THTMLBuffer& page, THTMLGridRessStatus& grid) {
  std::string title;
  if (!page.GetQueryParam("GRSCopyToSet", title, 63)) return false;
  // The key goes before the checks, so a refused copy leaves nothing in the query and the caller
  // carries on with the normal status page.
  page.DeleteQueryParam("GRSCopyToSet");
  TNodFolderSet* sets = TNodFolderSet::Instance();
  if (sets == nullptr || page.UserLevel < 3 || !page_access::IsGenuinePost(page) || title.empty())
    return false;
  TPtrList nodes;
  // The row list counts from 1 and may be null. The grid must have been prepared, since its rows
  // become the members of the set.
  if (grid.Rows() != nullptr)
    for (int32_t i = 1; i <= grid.Rows()->Count(); ++i) nodes.Add(grid.Rows()->Item(i));
  TNodSet* set = sets->CreateSet(title, &nodes, false);
  if (set == nullptr) return false;
  page.Clear();
  // The next status page shows the set: the panel's choice too, since
  // every status page applies the panel's choices.
  page.SetSessVarNod("ItemSet", set);
  page.SetSessVarNod("GRSItemSetN", set);
  // A root and a class are alternative selections, so the class choice is dropped here just as
  // GRSStorePanelKeys drops it when it stores a root.
  page.DeleteSessVar("GRSVODClassN");
  page.BeginPage("", 0, false, 3);
  page.ReloadChoiceFrame({}, {}, true, {});
  return true;
}

// Button 19: one level up from the stored resource.
void GoUp(THTMLBuffer& page, TNodFolderRessource& folder) {
  // Reads the root that the previous page left in the session. This must happen before
  // GRSApplyPanelVars, which overwrites or deletes the variable.
  TNod* n = SessNod(page, "ItemSet");
  // Parents that are not resources are passed over, so the step leads to the nearest resource
  // above and not to a folder in between.
  TNod* up = n != nullptr ? n->Parent() : nullptr;
  while (up != nullptr && !up->IsA(TNodRess::StaticClass())) up = up->Parent();
  // With nothing stored or no resource above, the way up ends at the folder. The result goes into
  // the query because the session variable is rewritten by the copy of the panel's choices that
  // follows.
  page.SetQueryParam("ItemSet", (up != nullptr ? up : &folder)->FullPath());
}

}  // namespace

// Each target variable is written or deleted on every call, so a filter that is no longer chosen
// in the panel cannot survive from an earlier page.
void GRSApplyPanelVars(THTMLBuffer& page) {
  const auto copy = [&](std::string_view from, std::string_view to, std::string_view def,
                        bool node) {
    std::string value;
    const bool has = page.GetSessVar(from, {}, 255, value);
    // A node choice has no default text: without a path its target is deleted, which leaves the
    // grid without a stored root or zone.
    if (node) {
      if (has && !value.empty())
        page.SetSessVar(to, value);
      else
        page.DeleteSessVar(to);
      return;
    }
    page.SetSessVar(to, has && !value.empty() ? value : std::string(def));
  };
  copy("GRSItemSetN", "ItemSet", {}, true);
  copy("GRSVODClassN", "VODClass", "0", false);
  // The default is -1 and not 0, because 0 is the index of the first equipment member.
  copy("GRSEquipmentN", "GRSEquipment", "-1", false);
  copy("GRSItemZoneN", "ItemZone", {}, true);
  copy("GRSOptionN", "GRSOption", "0", false);
  for (int i = 0; i < kGRSPairCount; ++i) copy(PanelKey(i), kGRSFilterPairs[i].Key, "0", false);
}

// Only the keys present in the query change anything. A link carries the choice of one tree, so
// the choices made in the others stay and the filters combine.
void GRSStorePanelKeys(THTMLBuffer& page) {
  if (page.HasQueryParam("GRSItemSetN")) {
    // The path is read as text as well as resolved to a node: a null node alone would not tell an
    // empty path, which clears the choice, from one that leads nowhere.
    const std::string path = page.GetQueryParamStr("GRSItemSetN");
    TNod* n = page.QueryParamNod("GRSItemSetN", TNod::StaticClass());
    bool stored = false;
    if (path.empty()) {
      page.DeleteSessVar("GRSItemSetN");
    } else if (IsPageListRoot(n)) {
      page.SetSessVarNod("GRSItemSetN", n);
      stored = true;
    }
    // Root and class exclude each other. The link for all sites sends an empty path with a class
    // id, so the root is deleted and the class stored; a link to one set sends a path only, so the
    // set is stored and the class deleted.
    if (stored) {
      page.DeleteSessVar("GRSVODClassN");
    } else if (page.HasQueryParam("GRSVODClassN") && (path.empty() || n == nullptr)) {
      const int32_t id = page.GetQueryParamInt("GRSVODClassN");
      if (id != 0)
        page.SetSessVarInt("GRSVODClassN", id);
      else
        page.DeleteSessVar("GRSVODClassN");
    }
  }
  if (page.HasQueryParam("GRSEquipmentN")) {
    const int32_t e = page.GetQueryParamInt("GRSEquipmentN");
    // A negative index means no equipment filter, and is kept as a missing variable.
    if (e < 0)
      page.DeleteSessVar("GRSEquipmentN");
    else
      page.SetSessVarInt("GRSEquipmentN", int16_t(e));
  }
  if (page.HasQueryParam("GRSItemZoneN")) {
    TNod* zone = page.QueryParamNod("GRSItemZoneN", TNodAttribZone::StaticClass());
    // An empty path clears the zone, but a path that leads to no zone leaves the stored one as it
    // was.
    if (zone != nullptr)
      page.SetSessVarNod("GRSItemZoneN", zone);
    else if (page.GetQueryParamStr("GRSItemZoneN").empty())
      page.DeleteSessVar("GRSItemZoneN");
  }
  // The stored word is the starting point, so pairs absent from the query keep their bits. It is
  // clamped before it is narrowed: 70000 becomes 65535 instead of wrapping to 4464.
  uint16_t word = uint16_t(std::clamp(page.GetSessVarInt("GRSOptionN", 0), 0, 65535));
  for (int i = 0; i < kGRSPairCount; ++i) {
    const std::string key = PanelKey(i);
    if (!page.HasQueryParam(key)) continue;
    const int32_t value = std::clamp(page.GetQueryParamInt(key), 0, 255);
    // The value is kept twice: by itself, so that FilterTree can mark the chosen item, and folded
    // into the filter word.
    page.SetSessVarInt(key, value);
    word = GRSApplyPair(word, i, value);
  }
  page.SetSessVarInt("GRSOptionN", word);
}

void GRSStatusPage(TNodFolderRessource& folder, THTMLBuffer& page) {
  // A request that came with the store argument goes on as a status page, for the code that reads
  // the argument from here on.
  page.Arg = kGRSArgStatus;
  // Numbers are changed before the grid exists, so its rows already show the new ones.
  if (page.HasPostedValues()) ApplyNumberEdits(page, folder);
  const uint8_t cmd = set_pages::PostedCommand(page);
  // Must come before GRSApplyPanelVars, as GoUp starts from the root of the previous page.
  if (cmd == kActionBack) GoUp(page, folder);
  GRSApplyPanelVars(page);
  TAttribSet view, command;
  if (TNodUser* user = UserOf(page)) {
    user->GetViewGroups(view);
    user->GetCmdGroups(command);
  }
  // Applied before the grid is made, so that the flags show the acknowledged state.
  THTMLGridRessStatus::ApplyPageAck(page, command);
  // Freed with the page's controls.
  auto* grid = new THTMLGridRessStatus(&page, &folder, command, view, true, 0, nullptr);
  auto* pref = NodCast<TNodPropGridPref>(folder.PropertyNode(kRessFolderPropPrefGRS));
  // The column choice goes in before Prepare. Without a preference node the grid keeps the columns
  // it has.
  if (pref != nullptr) grid->ApplyPrefs(pref);
  // The set copy and the export below read the rows, and the form reads Root and Title, so the
  // grid has to be prepared by now.
  grid->Prepare();
  if (CopyToSet(page, *grid)) return;
  if (cmd == kCmdExport) {
    WriteExport(page, *grid);
    return;
  }
  // The command flips the stored state, which is off at first. It does so before the toggle is
  // written below, since that is given the same variable.
  if (cmd == kCmdRefresh) page.SetSessVarBool(kRefreshVar, !page.GetSessVarBool(kRefreshVar, false));
  page.Clear();
  // The same level that CopyToSet demands, so the button is not offered to a viewer whose copy
  // would be refused.
  if (page.UserLevel >= 3) {
    AddCopyToSetButton(page, folder);
    if (pref != nullptr)
      page.AddTitleButton(pref->IconID(), NodClassLabel(pref->Class()),
                          page.WindowOpenScript(pref, 0, false, 500, 300, "PrefGRS", {}));
  }
  page.AddTitleSubmitButton(kPicExport, Lang(kTextExportId), kCmdExport);
  page.WriteAutoRefreshToggle(kRefreshVar, kRefreshSecs, kCmdRefresh);
  uint64_t actions = ActionBit(kActionRefresh);
  // The way up is offered only while the grid shows something other than the whole folder.
  if (grid->Root != &folder) actions |= ActionBit(kActionBack);
  const TNodProcess* process = ProcessNode();
  if (process != nullptr && process->Option(kProcOptVumoNet) && page.UserLevel >= 3)
    actions |= ActionBit(kActionEnable);
  page.BeginForm(grid->Title, kPicStatus, false, true, actions, kGRSArgStatus, &folder);
  grid->RowHeight = 26;
  grid->Render();
}

namespace {

// The query goes to the store argument, so that following the link keeps the choice and then shows
// the filtered grid.
std::string PanelLink(const THTMLBuffer& page, const TNod& folder, std::string_view query) {
  return NodPathURL(page, &folder, kGRSArgStore) + "?" + std::string(query);
}

THTMLTree* NewPanelTree(THTMLBuffer& page, TNodFolderRessource& folder, std::string_view name) {
  return new THTMLTree(&page, &folder, nullptr, name, "WMain", false, false);
}

void Label(THTMLBuffer& page, uint32_t text_id) {
  page.WriteMarkup("<br>&nbsp;&nbsp;&nbsp;&nbsp;");
  page.WriteLabel(Lang(text_id), true, true);
}

void SelectionTree(THTMLBuffer& page, TNodFolderRessource& folder) {
  THTMLTree* tree = NewPanelTree(page, folder, Lang(kTextSelection));
  TNod* chosen = SessNod(page, "GRSItemSetN");
  const int32_t class_id = page.GetSessVarInt("GRSVODClassN", 0);
  // Marked only while neither a root nor a class is chosen, and its link clears both. The next
  // item differs in that it stores the folder itself as the root.
  tree->AddItem(
      nullptr, Lang(kTextAllStatus),
      PanelLink(page, folder, QueryPair("GRSItemSetN", "") + QueryPairInt("GRSVODClassN", 0)),
      kPicAll, chosen == nullptr && class_id == 0, false, {}, 0);
  tree->AddItem(
      nullptr, Lang(kTextStatusRoot),
      PanelLink(page, folder,
                QueryPair("GRSItemSetN", folder.WebPath()) + QueryPairInt("GRSVODClassN", 0)),
      kPicAll, chosen == &folder, false, {}, 0);
  if (TNodFolderSet* sets = TNodFolderSet::Instance()) {
    // Walks the whole tree under the sets folder and lists what it finds at one level. The links
    // need no class key, because storing a root drops the class.
    for (TNod* n = sets->NextInTreeOfClass(sets, TNodSet::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(sets, TNodSet::StaticClass()))
      tree->AddItem(nullptr, n->GetCaption(),
                    PanelLink(page, folder, QueryPair("GRSItemSetN", n->WebPath())),
                    THTMLTree::IconOf(n), chosen == n, false, n->FullPath(), 0);
  }
  // The remote sites, once one exists.
  const TNodClass* site_class = RegisteredClassOf(kClassIdRessIESiteBase);
  // The class is looked up by its id and may not be registered; the branch of the sites is then
  // left out, as it is when there is no site.
  TNod* first = site_class != nullptr ? folder.NextInTreeOfClass(&folder, *site_class) : nullptr;
  if (first != nullptr) {
    // The heading acts like the item for all states, clearing root and class, but is never marked
    // itself, so only one item shows as current.
    TTreeItem* sites = tree->AddItem(
        nullptr, Lang(kTextSites),
        PanelLink(page, folder, QueryPair("GRSItemSetN", "") + QueryPairInt("GRSVODClassN", 0)),
        kPicSites, false, true, {}, 0);
    // The empty path beside the class id makes GRSStorePanelKeys delete the root and store the
    // class.
    tree->AddItem(sites, Lang(kTextAllSites),
                  PanelLink(page, folder,
                            QueryPair("GRSItemSetN", "") +
                                QueryPairInt("GRSVODClassN", kClassIdRessIESiteBase)),
                  kPicSites, class_id == kClassIdRessIESiteBase, false, {}, 0);
    for (TNod* n = first; n != nullptr; n = n->NextInTreeOfClass(&folder, *site_class))
      tree->AddItem(sites, n->GetCaption(),
                    PanelLink(page, folder, QueryPair("GRSItemSetN", n->WebPath())),
                    THTMLTree::IconOf(n), chosen == n, false, n->FullPath(), 0);
  }
  tree->Render();
}

void AttributeTrees(THTMLBuffer& page, TNodFolderRessource& folder) {
  TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
  TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance();
  const bool has_equipment = equipment != nullptr && equipment->MemberCount() > 0;
  const bool has_zones = zones != nullptr && zones->FirstChildOfClass(TNodAttribZone::StaticClass());
  // Returns before the label is written, so that no heading stands over an empty space.
  if (!has_equipment && !has_zones) return;
  Label(page, kTextAttributesFilter);
  if (has_equipment) {
    THTMLTree* tree = NewPanelTree(page, folder, Lang(kTextEquipment));
    // Member numbers start at 0, so -1 stands for no choice and marks the root item.
    const int32_t current = page.GetSessVarInt("GRSEquipmentN", -1);
    TTreeItem* root = tree->AddItem(nullptr, Lang(kTextEquipment),
                                    PanelLink(page, folder, QueryPairInt("GRSEquipmentN", -1)),
                                    kPicEquipment, current < 0, true, {}, 0);
    for (int32_t m = 0; m < equipment->MemberCount(); ++m) {
      // A member may have no node of its own; it then gets the general equipment picture.
      TNod* member = AttribMemberNode(equipment, m);
      tree->AddItem(root, AttribMemberCaption(equipment, m),
                    PanelLink(page, folder, QueryPairInt("GRSEquipmentN", m)),
                    member != nullptr ? THTMLTree::IconOf(member) : kPicEquipment, current == m,
                    false, {}, 0);
    }
    tree->Render();
  }
  if (has_zones) {
    THTMLTree* tree = NewPanelTree(page, folder, Lang(kTextZones));
    TNod* current = page.GetSessVarNod("GRSItemZoneN", nullptr, TNodAttribZone::StaticClass());
    TTreeItem* root = tree->AddItem(nullptr, Lang(kTextZones),
                                    PanelLink(page, folder, QueryPair("GRSItemZoneN", "")),
                                    kPicZones, current == nullptr, true, {}, 0);
    // Zones nest: each under its parent zone's item.
    std::function<void(TTreeItem*, TNod*)> add = [&](TTreeItem* parent, TNod* under) {
      // Takes only the direct child zones and calls itself for each, so a zone appears once, at
      // its own depth. With zone B inside zone A, A's item is added first and then becomes the
      // parent of B's.
      for (TNod* z = under->FirstChildOfClass(TNodAttribZone::StaticClass()); z != nullptr;
           z = z->NextSiblingOfClass(TNodAttribZone::StaticClass())) {
        TTreeItem* item =
            tree->AddItem(parent, z->GetCaption(),
                          PanelLink(page, folder, QueryPair("GRSItemZoneN", z->WebPath())),
                          THTMLTree::IconOf(z), z == current, false, z->FullPath(), 0);
        add(item, z);
      }
    };
    add(root, zones);
    tree->Render();
  }
}

// Builds the three-way choice of one pair: the root item sends 0 for no filter, the items below it
// 1 and 2. A stored value above 2 marks none of them.
void FilterTree(THTMLBuffer& page, TNodFolderRessource& folder, int pair) {
  const TGRSFilterPair& p = kGRSFilterPairs[pair];
  const std::string key = PanelKey(pair);
  const int32_t current = page.GetSessVarInt(key, 0);
  THTMLTree* tree = NewPanelTree(page, folder, Lang(p.Caption));
  TTreeItem* root =
      tree->AddItem(nullptr, Lang(p.Caption), PanelLink(page, folder, QueryPairInt(key, 0)),
                    kPairPictures[pair].Root, current == 0, true, {}, 0);
  tree->AddItem(root, Lang(p.Text1), PanelLink(page, folder, QueryPairInt(key, 1)),
                kPairPictures[pair].One, current == 1, false, {}, 0);
  tree->AddItem(root, Lang(p.Text2), PanelLink(page, folder, QueryPairInt(key, 2)),
                kPairPictures[pair].Two, current == 2, false, {}, 0);
  tree->Render();
}

void StatusFilterTrees(THTMLBuffer& page, TNodFolderRessource& folder) {
  // The flag works once: it is removed as soon as it is seen, and the grid's variables are set
  // back to the panel's choices.
  if (page.GetSessVarBool("ZoneEtat", false)) {
    page.DeleteSessVar("ZoneEtat");
    GRSApplyPanelVars(page);
  }
  Label(page, kTextStatusFilter);
  // The pairs before kGRSPairAlarm stand under the status label and the rest under the alarm
  // label, so the order of kGRSFilterPairs decides the heading of a pair.
  for (int i = 0; i < kGRSPairAlarm; ++i) FilterTree(page, folder, i);
  Label(page, kTextAlarmsFilter);
  for (int i = kGRSPairAlarm; i < kGRSPairCount; ++i) FilterTree(page, folder, i);
}

}  // namespace

void GRSFilterPanel(TNodFolderRessource& folder, THTMLBuffer& page) {
  // The qualified call runs the Clear of the base buffer and bypasses any that the page class
  // defines.
  page.TBuffer::Clear();
  page.BeginSlidePanel(0, 0, 0);
  page.BeginSlide(kTextSelectionOfStatus, kPicSlide, true, 0, true);
  THTMLTree* cancel = NewPanelTree(page, folder, Lang(kTextCancelFilters));
  // Leads to the status argument, not the store one: WriteFolderPage handles the clearing key for
  // both, and there is no choice to store.
  cancel->AddItem(nullptr, Lang(kTextCancelFilters),
                  NodPathURL(page, &folder, kGRSArgStatus) + "?" + QueryPairInt("GRSClear", 1),
                  kPicCancel, false, false, {}, 0);
  cancel->Render();
  page.WriteMarkup("<br>");
  SelectionTree(page, folder);
  AttributeTrees(page, folder);
  StatusFilterTrees(page, folder);
  page.EndSlide();
  page.EndSlidePanel();
}

namespace {

void ClearPanel(THTMLBuffer& page) {
  // Only the panel's own variables are deleted. The status page that follows copies them, and the
  // missing ones turn the grid's variables back to their defaults.
  for (std::string_view name : {"GRSItemSetN", "GRSVODClassN", "GRSEquipmentN", "GRSItemZoneN",
                                "GRSOptionN"})
    page.DeleteSessVar(name);
  for (int i = 0; i < kGRSPairCount; ++i) page.DeleteSessVar(PanelKey(i));
}

void WriteFolderPage(TNod& node, THTMLBuffer& page) {
  auto* folder = NodCast<TNodFolderRessource>(&node);
  // This function stands in for the folder's own page writer, so each argument it does not serve
  // has to be handed on to that writer.
  if (folder == nullptr || (page.Arg != kGRSArgStatus && page.Arg != kGRSArgStore)) {
    WriteRessFolderPage(node, page);
    return;
  }
  // Removing the key also tells whether it was there. The clearing comes before the store below,
  // so a request that carries both starts from no filter and then gets its new choice.
  if (page.DeleteQueryParam("GRSClear")) ClearPanel(page);
  page.DeleteQueryParam("GRSApply");
  if (page.Arg == kGRSArgStore) GRSStorePanelKeys(page);
  GRSStatusPage(*folder, page);
}

std::string WriteFolderTreePage(TNod& node, THTMLBuffer& page) {
  auto* folder = NodCast<TNodFolderRessource>(&node);
  // The panel belongs to the status argument alone; with another argument the folder's own tree
  // page is written.
  if (folder != nullptr && page.Arg == kGRSArgStatus) {
    GRSFilterPanel(*folder, page);
    return {};
  }
  return WriteRessFolderTreePage(node, page);
}

}  // namespace

void RegisterStatusPages() {
  RegisterNodePage(TNodFolderRessource::StaticClass(), WriteFolderPage);
  RegisterNodeTreePage(TNodFolderRessource::StaticClass(), WriteFolderTreePage);
}
