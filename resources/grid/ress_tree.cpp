// The resource folder's navigation tree and its tree page: the list of
// resources and the panel that adds resources, sub-folders and resources
// made from models.
#include "resources/grid/ress_tree.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_folder_pages.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/grid/ress_kinds.h"
#include "resources/models/ress_model.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/system/system_node.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Posted fields of the page: (0, n).
constexpr uint16_t kFieldKinds = 1;
constexpr uint16_t kFieldModels = 2;
// These numbers tie each tree's field key to the case in ReadPosted that handles it, so both sides
// must change together.
constexpr uint16_t kFieldResources = 3;
// Page arguments of the models folder's commands named in its item menus.
constexpr int32_t kModelArgExport = 2;
constexpr int32_t kModelArgExportAll = 5;
constexpr int32_t kModelArgImport = 3;
constexpr uint8_t kItemNotRunning = kTreeGrey;

// context: the page the tree is written into (its request's session
// prefixes the links).
void AfterAdd(void* context, TNod* node, TTreeItem* item) {
  // Nodes that are not resources keep the item as the tree made it.
  TNodRess* r = NodCast<TNodRess>(node);
  const auto* page = static_cast<const THTMLBuffer*>(context);
  if (r == nullptr || page == nullptr) return;
  TNod* view = r->PropertyNode(kRessPropView);
  // The link opens the resource's view property when that is a node of its own, otherwise the
  // resource itself.
  item->Link = NodPathURL(*page, view != nullptr && view != r ? view : r, 0);
  // The bit is added with an "or", so that style bits already set on the item stay.
  if (!r->Running()) item->Style |= kItemNotRunning;
}

// A node waiting to be deleted still hangs in the tree, but is no longer listed.
bool Shown(void*, TNod* node) { return !node->DeletePending(); }

// What this request created or chose: the posted commands of the tree page.
struct TTreeChoice {
  // The node to show as selected. A later command of the same request may replace it, within the
  // limits set by the created flag.
  TNod* chosen = nullptr;
  // Once true, a model or a plain selection posted later in the same request is ignored, so the
  // new node stays the chosen one.
  bool created = false;
};

void AddKind(THTMLBuffer& page, TNodFolderRessource& folder, std::string_view value,
             TTreeChoice& choice) {
  // The value is the decimal class id that FillRessKindTree gave the item. As it comes from the
  // request, it is accepted only if the folder class or the kind table offers it: "78" is refused
  // because that id is left out of the table.
  const int32_t id = TextToIntLoose(value);
  bool offered = id == kClassIdRessFolder;
  for (const TRessKind& k : RessKindTable()) offered = offered || k.ClassId == id;
  if (!offered) return;
  const TNodClass& cls = NodClassByID(id);
  // Folders are made by the folder's own method, which takes no class, and return before the
  // RessMadeByRequest step that other resources go through.
  if (cls.InheritsFrom(TNodRessFolder::StaticClass())) {
    if (TNod* made = folder.CreateFolder(nullptr)) choice.chosen = made, choice.created = true;
    return;
  }
  TNod* made = folder.CreateRessource(cls, nullptr);
  if (made == nullptr) return;
  choice.chosen = made, choice.created = true;
  RessMadeByRequest(page, made);
}

void AddFromModel(THTMLBuffer& page, TNodFolderRessource& folder, std::string_view value,
                  TTreeChoice& choice) {
  // A single form posts the inputs of all the trees, so a kind and a model can arrive together; a
  // kind created first wins and the model is passed over.
  if (choice.created) return;
  TNod* models = ResourceModelFolder();
  if (models == nullptr) return;
  std::string_view name = value;
  // Takes off the mark that WriteAddSlide puts before the name: "M:Pump" looks up "Pump". A value
  // without the mark is used as it stands.
  if (name.substr(0, 2) == "M:") name.remove_prefix(2);
  TNod* model = FindRessModel(name);
  if (model == nullptr) return;
  TNod* made = MakeRessFromModel(*model, folder);
  if (made == nullptr) return;
  choice.chosen = made, choice.created = true;
  RessMadeByRequest(page, made);
}

void Dropped(THTMLBuffer& page, TNodFolderRessource& folder, std::string_view value,
             TTreeChoice& choice) {
  // The value has two forms: with a '^' it describes a node dragged to another place, without one
  // it is the path of the item that was selected.
  if (value.find('^') != std::string_view::npos) {
    TreeDropMoveNod(page, value);
    // The resource is looked for at its new path first. If none is there, field 1 of the value is
    // tried as a path, so a selection is still possible when the node is not at the new place.
    TNod* moved = page.ServedRoot->FindByPath(TreeDropNewPath(value));
    if (moved == nullptr || !moved->IsA(TNodRess::StaticClass()))
      moved = page.ServedRoot->FindByPath(StrField(value, 1, '^'));
    // Only a node inside this folder can become the selection, since this page's tree does not
    // show others.
    if (moved != nullptr && moved->IsWithin(&folder)) choice.chosen = moved;
    return;
  }
  if (choice.created) return;
  TNod* n = page.ServedRoot->FindByPath(value);
  if (n != nullptr && n->IsWithin(&folder) && n->IsA(TNodRess::StaticClass())) choice.chosen = n;
}

void ReadPosted(THTMLBuffer& page, TNodFolderRessource& folder, TTreeChoice& choice) {
  // The root is tested here for all handlers, because Dropped uses it without a test of its own.
  if (page.ServedRoot == nullptr || !set_pages::MayChange(page, folder)) return;
  set_pages::ForEachPostedCommand(page, [&](uint8_t code, const std::string& value) {
    // The field codes belong to the command being visited, so they are read inside the callback.
    // Keys whose first number is not 0 are not from this page's trees and are passed over.
    if (code != kCmdFieldKey || page.FieldCodeA != 0) return true;
    switch (page.FieldCodeB) {
      case kFieldKinds:
        AddKind(page, folder, value, choice);
        break;
      case kFieldModels:
        AddFromModel(page, folder, value, choice);
        break;
      case kFieldResources: Dropped(page, folder, value, choice); break;
    }
    return true;
  });
}

// Returns a JavaScript expression, not a finished menu text: args[0] stays outside the quotes and
// is filled in by the browser. The words are escaped because they stand inside its string
// literals. With args[0] equal to "X" and the English word, the last entry becomes
// "|c>X-2>Export".
std::string ModelItemMenu() {
  const std::string w_delete = JSEscape(Lang(kTextDelete), false);
  const std::string w_rename = JSEscape(std::string(kRessTextRename), false);
  const std::string w_export = JSEscape(Lang(kTextExport), false);
  return "\"|d>\"+args[0]+\">" + w_delete + "|s>\"+args[0]+\">" + w_rename +
         ">550,90|c>\"+args[0]+\"-" + IntToText(kModelArgExport) + ">" + w_export + "\"";
}

// Built like the item menu, but for the tree's top item: with args[0] equal to "X" it gives
// "|c>X-5>Export|s>X-3>Import>550,90" in English.
std::string ModelRootMenu() {
  const std::string w_export = JSEscape(Lang(kTextExport), false);
  const std::string w_import = JSEscape(Lang(kTextRessImport), false);
  return "\"|c>\"+args[0]+\"-" + IntToText(kModelArgExportAll) + ">" + w_export + "|s>\"+args[0]+\"-" +
         IntToText(kModelArgImport) + ">" + w_import + ">550,90\"";
}

void WriteResourcesSlide(THTMLBuffer& page, TNodFolderRessource& folder, const TNod* chosen) {
  auto* tree = new THTMLTreeRess(&page, &folder, nullptr, FieldKey(0, kFieldResources), "WMain",
                                 false, page.CanEdit);
  const std::string root_caption =
      Lang(kTextRessResources) + " (" + CardinalToText(folder.TotalCount()) + ")";
  // The root item is the selected one only when no resource is chosen.
  TTreeItem* root =
      tree->AddItem(nullptr, root_caption, NodPathURL(page, &folder, kRessArgTreeRoot),
                    kRessPicFolder, chosen == nullptr, true, folder.FullPath(), 0);
  tree->AddRessItems(root, &folder, chosen);
  tree->Render();
}

void WriteAddSlide(THTMLBuffer& page, TNodFolderRessource& folder) {
  auto* kinds = new THTMLTree(&page, &folder, nullptr, FieldKey(0, kFieldKinds), {}, false, false);
  FillRessKindTree(*kinds);
  kinds->Render();
  auto* models =
      new THTMLTree(&page, &folder, nullptr, FieldKey(0, kFieldModels), {}, false, false);
  TNod* model_folder = ResourceModelFolder();
  // Without a models folder the top item is still written, with an empty link and key, and has no
  // children.
  TTreeItem* top = models->AddItem(
      nullptr, kRessTextModels, model_folder != nullptr ? NodPathURL(page, model_folder, 0) : "",
      kRessPicFolder, false, false, model_folder != nullptr ? model_folder->FullPath() : "", 0);
  if (model_folder != nullptr)
    for (TNod* m = model_folder->FirstChild(); m != nullptr; m = m->NextSibling())
      models->AddItem(top, m->GetCaption(), {}, THTMLTree::IconOf(m), false, false,
                      "M:" + m->GetName().Str(), 0);
  models->ContextMenuScript = ModelItemMenu();
  models->RootContextMenuScript = ModelRootMenu();
  models->Render();
  page.WriteMarkup("<div style=\"text-align:center;margin:4px\"><input type=\"submit\" id=\"RessAdd\" value=\"");
  page.WriteText(Lang(kTextAdd));
  page.WriteMarkup("\"></div>");
}

}  // namespace

void THTMLTreeRess::AddRessItems(TTreeItem* parent, TNod* folder, const TNod* chosen) {
  // The page goes along as the context because AfterAdd needs it to build links; with a null page
  // the items would keep the links and style the tree gave them.
  AddNodBranch(parent, folder, true, &AfterAdd, Buffer(), &Shown, nullptr, chosen,
               TNodRessFolder::StaticClass(), &TNodRess::StaticClass());
}

std::string WriteRessFolderTreePage(TNod& node, THTMLBuffer& page) {
  TNodFolderRessource* folder = NodCast<TNodFolderRessource>(&node);
  if (folder == nullptr) return {};
  TTreeChoice choice;
  // Posted commands run before anything is written, so the tree and the count in its caption
  // already include what this request created or moved.
  ReadPosted(page, *folder, choice);
  if (choice.chosen == nullptr) {
    // The page's own item is only a fallback for a request that chose nothing, and counts only if
    // it lies within this folder.
    TNod* item = page.ItemNod(TNodRess::StaticClass());
    if (item != nullptr && item->IsWithin(folder)) choice.chosen = item;
  }
  page.TBuffer::Clear();
  // The menu's choice frame is one form that posts back to this page with
  // the session's token: the trees' inputs and the Add button are in it.
  page.BeginSlidePanel(0, 0, 0);
  page.BeginSlideText(kRessTextResourcesList, kRessPicFolder, true, 0, true);
  WriteResourcesSlide(page, *folder, choice.chosen);
  page.EndSlide();
  // The panel for adding needs both the page's edit state and the right to change this folder;
  // otherwise only the list is written.
  if (page.CanEdit && page_access::MayChange(page, *folder)) {
    page.BeginSlideText(kRessTextAddResource, kRessPicFolder, true, 0, false);
    WriteAddSlide(page, *folder);
    page.EndSlide();
  }
  page.EndSlidePanel();
  // The result tells the caller whether a node ended up chosen: "#" if so, an empty string if not.
  return choice.chosen != nullptr ? "#" : std::string();
}
