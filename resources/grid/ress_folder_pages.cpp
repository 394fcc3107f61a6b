/*
 * Writes the pages of the resource folder and its sub-folders and carries out the commands posted
 * to them. The page argument drives it all: it selects the statistics, a status list or the folder
 * body, and it also carries the commands. The body runs the command before it builds the child
 * list, so the list already shows the result. Rights are checked where a command is applied,
 * whatever buttons the page had offered.
 */
#include "resources/grid/ress_folder_pages.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_folder_children.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/grid/ress_kinds.h"
#include "resources/models/ress_model.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_function_block.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/pages/tree_page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr std::string_view kModelPrefix = "M:";
constexpr int32_t kModelFolderArgCreate = 1;
constexpr uint16_t kStatisticsRefreshSecs = 60;
constexpr uint8_t kCmdDeleteFolder = 15;


std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool IsRessOrFolder(const TNod* n) {
  return n->IsA(TNodRess::StaticClass()) || n->IsA(TNodRessFolder::StaticClass());
}

// Only the kinds the add panel offers, and sub-folders, are created by id:
// the folder's own children (the customer resource, the share) and fixed
// classes are never made from a request.
bool CreatableClassId(int32_t id) {
  if (id == kClassIdRessFolder) return true;
  const auto& kinds = RessKindTable();
  return std::any_of(kinds.begin(), kinds.end(), [id](const TRessKind& k) { return k.ClassId == id; });
}

// A node moved here by path: a resource or sub-folder of the resource
// folder that is not fixed, that does not hold the target, and that the
// viewer may edit where it stands.
void MoveHere(THTMLBuffer& page, TNod& target, std::string_view path) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (page.ServedRoot == nullptr || folder == nullptr) return;
  TNod* n = page.ServedRoot->FindByPath(path);
  if (n == nullptr || n->IsFixed() || !IsRessOrFolder(n) || !n->IsWithin(folder) ||
      target.IsWithin(n) || n->Parent() == nullptr)
    return;
  // The viewer needs the edit level of the node and of the parent it leaves. The right to change
  // the target was already checked by HandleNodCommands.
  if (page.UserLevel < n->EditLevel() || page.UserLevel < n->Parent()->EditLevel()) return;
  n->MoveToParent(&target, false, {});
}

// The text takes one of three forms: a path starting with ":" moves an existing node here, "M:"
// and a name creates from that model, and anything else is read as a class id. Empty text, an
// unknown model or an id that CreatableClassId refuses creates nothing.
void CreateHere(THTMLBuffer& page, TNod& target, std::string_view what) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || what.empty()) return;
  if (what.front() == ':') {
    MoveHere(page, target, what);
  } else if (what.substr(0, kModelPrefix.size()) == kModelPrefix) {
    if (TNod* model = FindRessModel(what.substr(kModelPrefix.size())))
      RessMadeByRequest(page, MakeRessFromModel(*model, target));
  } else if (const int32_t id = TextToIntLoose(what); CreatableClassId(id)) {
    RessMadeByRequest(page, folder->CreateByClassID(id, &target));
  }
}

void ApplyItemCommand(THTMLBuffer& page, TNod& node, TNod& item) {
  switch (page.Arg) {
    case kRessArgMoveUp:
    case kRessArgMoveDown: {
      const int32_t steps = std::max(page.GetQueryParamInt("UpDown"), int32_t(1));
      item.MoveAmongSiblingsTimes(page.Arg == kRessArgMoveUp ? 1 : 2, steps);
      break;
    }
    case kRessArgCopy:
      if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
        // The copy needs a new name from the folder first; when none is given, nothing is
        // duplicated.
        const std::string name = folder->NextRessourceName();
        if (!name.empty()) item.Duplicate(name);
      }
      break;
    case kRessArgFree: item.DeleteLater(true); break;
  }
  (void)node;
}

// The sub-folder's own delete button (title action 15) of an installer.
bool DeleteSubFolder(THTMLBuffer& page, TNod& node) {
  // True means that the redirect is already written, so the caller must stop there. The level is
  // tested again here because hiding the delete button does not stop a request from being posted.
  if (page.UserLevel < kUserLevelInstaller || node.IsFixed() || node.Parent() == nullptr ||
      !set_pages::MayChange(page, node) || set_pages::PostedCommand(page) != kCmdDeleteFolder)
    return false;
  // The parent is taken before the deletion is requested, since the redirect goes to it.
  TNod* parent = node.Parent();
  node.DeleteLater(true);
  page.WriteRedirect(parent, 0, {});
  return true;
}

void AddCreateModelButton(THTMLBuffer& page, TNod& node) {
  // Without a models folder there is nowhere to create a model, so the button is left out.
  // Otherwise it opens that folder's page in a small window, with this folder's path as "NOD".
  TNod* models = ResourceModelFolder();
  if (models == nullptr) return;
  const std::string url = page.NodURL(models, kModelFolderArgCreate, "NOD=" + node.FullPath());
  page.AddTitleButton(kRessPicFolder, kRessTextCreateModel,
                      OpenSubWindowScript(JSEscapeUrl(url), "WMain", 750, 150, false, false));
}

int32_t CountResources(TNod& node) { return node.CountInTreeOfClass(TNodRess::StaticClass()); }

// Shared by both folder pages; sub adds what only a sub-folder has: the name field, the resource
// count, the model button and deletion. The order matters: commands first, then a possible
// deletion, which ends the page, then the posted label, and only then the output.
void WriteFolderBody(TNod& node, THTMLBuffer& page, bool sub) {
  HandleNodCommands(page, node);
  if (sub && DeleteSubFolder(page, node)) return;
  // The posted label is applied on the way (a tokened POST only).
  set_pages::ForEachPostedCommand(page, [](uint8_t, const std::string&) { return true; });
  auto* grid = new THTMLGridRessFolderChildren(&page, &node);  // freed with the page's controls
  grid->EnableSearch();
  page.Clear();
  // Each title action is one bit of the mask. Delete is added below only for an installer on a
  // sub-folder, so the top folder never offers it.
  uint64_t actions = ActionBit(kActionRefresh) | ActionBit(kActionCancel) | ActionBit(kActionEnable);
  if (sub) {
    AddCreateModelButton(page, node);
    if (page.UserLevel >= kUserLevelInstaller) actions |= ActionBit(kActionDelete);
  }
  // The top folder has no label of its own: its caption would be its path.
  const std::string title = node.CaptionNode() != nullptr
                                ? Lang(kTextRessFolder) + " " + Quoted(node.GetCaption())
                                : Lang(kTextRessFolder);
  page.BeginForm(title, node.IconID(), false, true, actions, page.Arg, &node);
  if (sub) {
    page.BeginFormTable(200, 23);
    page.WriteNodValueRow(kRessTextFolderName, 60, {}, !page.CanEdit, {}, {}, {}, &node, true,
                          false);
    page.WriteItalicTextRow(kRessTextResourceCount, IntToText(CountResources(node)));
    page.EndTable();
  }
  grid->Prepare();
  grid->Render();
}

}  // namespace

TNod* MakeRessFromModel(TNod& model, TNod& parent) { return CreateRessFromModel(&model, &parent); }

bool HandleNodCommands(THTMLBuffer& page, TNod& node) {
  // The test takes the command arguments as one unbroken range, from up (32) to create (36). A new
  // command outside it would be ignored.
  if (page.Arg < kRessArgMoveUp || page.Arg > kRessArgCreate) return false;
  if (page.Arg == kRessArgCreate) {
    std::string what;
    page.GetQueryParam("VODClass", what);
    // The parameter is removed once read, even when the viewer then turns out to have no right to
    // create.
    page.DeleteQueryParam("VODClass");
    if (set_pages::MayChange(page, node)) CreateHere(page, node, what);
  } else {
    std::string path;
    page.GetQueryParam("ITEM", path);
    page.DeleteQueryParam("ITEM");
    page.DeleteQueryParam("UpDown");
    // The item must pass the rights check for this page and must not be fixed; otherwise the
    // command is dropped without a message.
    TNod* item = set_pages::ChangeableItem(page, node, path, TNodMajor::StaticClass(), false);
    if (item != nullptr && !item->IsFixed()) ApplyItemCommand(page, node, *item);
  }
  // Set even when the command was refused. The folder body passes the argument on to its form,
  // which would otherwise carry the command a second time.
  page.Arg = kRessArgCommandDone;
  return true;
}

void WriteRessStatisticsPage(TNod& folder, THTMLBuffer& page) {
  page.Clear();
  page.RefreshSecs = kStatisticsRefreshSecs;
  page.BeginForm(Lang(kTextRessStatistics), folder.IconID(), false, true, 0, page.Arg, &folder);
  // The station reports no RAM figure: totals and shares show 0.
  constexpr int64_t kRamTotal = 0;
  // Dividing by a hundredth of the total avoids the product bytes * 100, which could overflow. A
  // total under 100, such as the 0 used here, makes the hundredth 0, and the result is then 0
  // instead of a division by zero.
  const auto percent = [](int64_t bytes) {
    const int64_t hundredth = kRamTotal / 100;
    return hundredth == 0 ? int64_t(0) : std::clamp(bytes / hundredth, int64_t(0), int64_t(100));
  };
  page.BeginFieldset(kRessTextRam, 0);
  page.BeginFormTable(200, 23);
  page.WriteItalicTextRow(kRessTextTotal, SizeToKoText(kRamTotal));
  page.WriteItalicTextRow(Lang(kTextRessFree),
                          SizeToKoText(0) + " (" + Int64ToText(percent(0)) + "%)");
  page.EndTable();
  page.EndFieldset();
  page.BeginFieldset(kRessTextUse, 0);
  page.BeginFormTable(200, 23);
  // The count of trace blocks is the one figure read from the tree; the sizes on this page are
  // constants.
  const int32_t traces = CountRessTraceBlocks(&folder);
  page.WriteItalicTextRow(Lang(kTextRessHistories) + " (" + IntToText(traces) + ")",
                          SizeToKoText(0) + " (" + Int64ToText(percent(0)) + "%)");
  page.EndTable();
  page.EndFieldset();
}

void WriteRessFolderPage(TNod& node, THTMLBuffer& page) {
  switch (page.Arg) {
    case kRessArgStatistics: WriteRessStatisticsPage(node, page); return;
    case kRessArgStatusGridSet:
    case kRessArgStatusGrid:
      // The status grid of every resource below the folder.
      page.Arg = kRessArgStatusGrid;
      HtmlRessStatusList(page, node, false);
      return;
    default: WriteFolderBody(node, page, false);
  }
}

void WriteRessSubFolderPage(TNod& node, THTMLBuffer& page) {
  // Here the list shows the direct children with their sub-folders, while the top folder's grid
  // goes through every resource below it.
  if (page.Arg == kRessArgStatusList) {
    HtmlRessStatusList(page, node, true);
    return;
  }
  WriteFolderBody(node, page, true);
}

// Only the top folder gets a navigation tree page; sub-folders get their own body page.
void RegisterRessFolderPages() {
  RegisterNodePage(TNodFolderRessource::StaticClass(), WriteRessFolderPage);
  RegisterNodePage(TNodRessFolder::StaticClass(), WriteRessSubFolderPage);
  RegisterNodeTreePage(TNodFolderRessource::StaticClass(), WriteRessFolderTreePage);
}
