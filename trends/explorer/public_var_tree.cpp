/*
 * Builds the tree from which a node, resource kind or class is chosen, one top-level branch per
 * requested flag. The constructor does all the work: it tests the flags in a fixed order, which is
 * also the order of the branches, and each helper appends items through the base class's AddItem
 * or AddNodTree. Folders are found through global accessors, and a branch whose folder does not
 * exist is left out. Resources get their own recursive walk, because pins and traces deep inside
 * them are listed flat under the resource; most other branches hand their nodes to AddNodTree.
 */
#include "trends/explorer/public_var_tree.h"

#include <map>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/grid/ress_kinds.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_function_block.h"
#include "synoptics/pages/synoptic_folder.h"
#include "tree/core/class_registry.h"
#include "tree/groups/groups_resources.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/system/process_node.h"
#include "tree/system/system_node.h"
#include "tree/users/user_folder.h"
#include "tree/values/pins.h"

namespace {

constexpr uint32_t kTreeExplorerText = 3685;
constexpr uint32_t kTreeRessourceText = 8654;
constexpr uint32_t kTreeHistoriesText = 9286;
constexpr uint32_t kTreeUsersText = 8024;
constexpr uint32_t kTreeSynopticsText = 9065;
constexpr uint32_t kTreeSystemText = 3054;
constexpr uint32_t kTreeNetworkText = 9338;
constexpr uint32_t kTreeSetsText = 22310;
constexpr uint32_t kTreeCustomGraphText = 304648;
constexpr uint32_t kTreeOthersText = 2835;
constexpr uint32_t kPicRessource = 353173;
constexpr uint32_t kPicHistories = 2214128;
constexpr uint32_t kPicCustomGraph = 2609948;
constexpr uint32_t kPicClassRoot = 4272;
constexpr uint32_t kPicNoIcon = 4201;
// Looked up in the class registry at run time, so the custom graph branch is absent while no class
// is registered under this id.
constexpr int32_t kClassIdGraphPrep = 432;
constexpr int32_t kClassIdNodFolderAttrib = 0;
// Drawing style of items that only group others: they appear in italics, while selectable items
// pass 0.
constexpr uint8_t kContainer = kTreeItalic;

// Nil without a process node or without that property, so callers need a single test.
TNod* ProcessChild(int32_t n) {
  TNodProcess* process = ProcessNode();
  return process != nullptr ? process->PropertyNode(n) : nullptr;
}

bool IsPin(const TNod* n) { return n->IsA(TNodPropIO::StaticClass()); }

}  // namespace

// The pin and trace flags have no branch of their own; they only take effect inside the resource
// branch. Flags 0x4 or 0x8 without 0x1 or 0x2 therefore add nothing.
THTMLPublicVarTree::THTMLPublicVarTree(THTMLBuffer* page, TNod* node, int32_t class_id,
                                       uint32_t flags, TGridActorContext* context)
    : THTMLTree(page, node, context, Lang(kTreeExplorerText), {}, false, false) {
  if (flags & (kPVTResources | kPVTResourceFolders)) AddResourceBranch(class_id, flags);
  if (flags & kPVTHistories) AddHistories();
  if (flags & kPVTGroups) AddMemberFolder(TNodAttribFolderGroup::Instance(), TNod::StaticClass());
  if (flags & kPVTClasses) AddMemberFolder(TNodAttribFolderClass::Instance(), TNod::StaticClass());
  if (flags & kPVTEquipment)
    AddMemberFolder(TNodAttribFolderEquipment::Instance(), TNod::StaticClass());
  // The zone folder is shown only when one of its children really is a zone; the three folders
  // before it are content with a child of any class.
  if (flags & kPVTZones) AddMemberFolder(TNodFolderAttribZone::Instance(), TNodAttribZone::StaticClass());
  if (flags & kPVTUsers) AddChildrenBranch(kTreeUsersText, TNodFolderUser::Instance(), nullptr, nullptr, nullptr);
  if (flags & kPVTSynoptics)
    AddChildrenBranch(kTreeSynopticsText, SynopticFolder(), nullptr, nullptr, nullptr);
  // The folder holding the groups and the user folder are skipped because other flags offer their
  // contents. They stay out even when those flags are not set.
  if (flags & kPVTSystem) {
    TNodSystem* system = SystemNode();
    const TNod* attributes = TNodAttribFolderGroup::Instance() != nullptr
                                 ? TNodAttribFolderGroup::Instance()->Parent()
                                 : nullptr;
    AddChildrenBranch(kTreeSystemText, system, attributes, TNodFolderUser::Instance(), nullptr);
  }
  if (flags & kPVTNetwork) {
    TNod* root = Node() != nullptr ? static_cast<TNod*>(Node()->Root()) : nullptr;
    AddChildrenBranch(kTreeNetworkText, root != nullptr ? root->PropertyNode(1) : nullptr, nullptr,
                      nullptr, nullptr);
  }
  if (flags & kPVTSets) AddChildrenBranch(kTreeSetsText, TNodFolderSet::Instance(), nullptr, nullptr, nullptr);
  // Needs both the graph folder and the preparation class; otherwise not even the heading is
  // written. The class is passed to AddNodTree as the filter on what is offered.
  if (flags & kPVTCustomGraph) {
    TNod* graphs = ProcessChild(kProcFolderGraph);
    const TNodClass* prep = RegisteredClassOf(kClassIdGraphPrep);
    if (graphs != nullptr && prep != nullptr) {
      TTreeItem* root = AddItem(nullptr, Lang(kTreeCustomGraphText), {}, kPicCustomGraph, false, false,
                                {}, kContainer);
      for (TNod* c = graphs->FirstChild(); c != nullptr; c = c->NextSibling())
        AddNodTree(root, c, true, 0, *prep);
    }
  }
  // The remaining children of the process node: the synoptic, resource and set folders are skipped
  // as they have branches of their own.
  if (flags & kPVTOthers)
    AddChildrenBranch(kTreeOthersText, ProcessNode(), SynopticFolder(), TNodFolderRessource::Instance(),
                      TNodFolderSet::Instance());
  if (flags & kPVTKinds) FillRessKindTree(*this);
  if (flags & kPVTClassTree) AddClassTree();
  (void)kClassIdNodFolderAttrib;
}

// The heading has the folder's path as key, so the resource folder itself can be chosen whichever
// of the two flags is set.
void THTMLPublicVarTree::AddResourceBranch(int32_t class_id, uint32_t flags) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  // An id of 0 and an id without a registered class end alike, with every resource offered.
  const TNodClass* cls = class_id != 0 ? RegisteredClassOf(class_id) : nullptr;
  if (cls == nullptr) cls = &TNodRess::StaticClass();
  TTreeItem* root =
      AddItem(nullptr, Lang(kTreeRessourceText), {}, kPicRessource, false, true, folder->FullPath(), 0);
  AddRessChain(root, folder->FirstChild(), *cls, flags);
}

// Handles one chain of siblings and calls itself for the children of each item. It shares those
// children with ScanChildren: folders and resources of the class get items here, and whatever else
// there is gets searched there for pins and traces.
void THTMLPublicVarTree::AddRessChain(TTreeItem* parent, TNod* first, const TNodClass& cls,
                                      uint32_t flags) {
  for (TNod* n = first; n != nullptr; n = n->NextSibling()) {
    const bool folder = n->IsA(TNodRessFolder::StaticClass());
    if (!folder && !n->IsA(cls)) continue;
    // Folders and resources are judged by separate flags. With 0x1 alone a folder is an italic
    // heading without a key and a resource carries its path; with 0x2 alone it is the other way
    // round.
    const bool selectable = folder ? (flags & kPVTResourceFolders) != 0 : (flags & kPVTResources) != 0;
    TTreeItem* item = AddItem(parent, n->GetCaption(), {}, IconOf(n), false, false,
                              selectable ? n->FullPath() : std::string(), selectable ? 0 : kContainer);
    if (item == nullptr) return;
    // Comes before the recursion so that an item's own pins and traces stand above its nested
    // resources.
    ScanChildren(item, n, cls, flags);
    AddRessChain(item, n->FirstChild(), cls, flags);
  }
}

// The pins and traces inside a resource, however deep, up to its own
// resources and folders (those get items of their own).
void THTMLPublicVarTree::ScanChildren(TTreeItem* item, TNod* node, const TNodClass& cls,
                                      uint32_t flags) {
  for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
    // The same test by which AddRessChain takes a node; if the two differed, nodes would be listed
    // twice or their pins under the wrong resource.
    if (c->IsA(cls) || c->IsA(TNodRessFolder::StaticClass())) continue;
    // A trace block ends the descent even when traces are not wanted, so nothing inside it is ever
    // listed.
    if (RessTraceBlockOf(c) != nullptr) {
      if (flags & kPVTTraces) AddItem(item, c->GetCaption(), {}, IconOf(c), false, false, c->FullPath(), 0);
      continue;
    }
    // A pin that is not published fails this test and is searched like any other node: it is not
    // offered, but something below it may be.
    if (IsPin(c) && (c->Flags() & kNodPublished) != 0) {
      if (flags & kPVTPins) AddItem(item, c->GetCaption(), {}, IconOf(c), false, false, c->FullPath(), 0);
      continue;
    }
    // Passes on the same item, so finds from any depth hang directly under the resource, without
    // the nodes in between.
    ScanChildren(item, c, cls, flags);
  }
}

// Lists the trace blocks below the resource folder, grouped by the resource that holds them.
// Blocks outside a resource are passed over.
void THTMLPublicVarTree::AddHistories() {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  TTreeItem* root =
      AddItem(nullptr, Lang(kTreeHistoriesText), {}, kPicHistories, false, false, folder->FullPath(), 0);
  TNod* last = nullptr;
  TTreeItem* group = nullptr;
  for (TNod* t = NextRessTraceBlock(folder, folder); t != nullptr; t = NextRessTraceBlock(t, folder)) {
    TNod* r = t->AncestorOfClass(TNodRess::StaticClass());
    if (r == nullptr) continue;
    // Only the previous resource is remembered: blocks of A, A, B give two groups, but A, B, A
    // would give three. The grouping relies on the walk returning a resource's blocks one after
    // another.
    if (r != last) {
      group = AddItem(root, r->GetCaption(), {}, IconOf(r), false, false, {}, kContainer);
      last = r;
    }
    AddItem(group, t->GetCaption(), {}, IconOf(t), false, false, t->FullPath(), 0);
  }
}

// The heading is written before the children are looked at, so it stays even if none is offered. A
// nil skip argument matches no child, which lets callers pass folders that may not exist.
void THTMLPublicVarTree::AddChildrenBranch(uint32_t caption, TNod* folder, const TNod* skip1,
                                           const TNod* skip2, const TNod* skip3) {
  if (folder == nullptr) return;
  TTreeItem* root = AddItem(nullptr, Lang(caption), {}, IconOf(folder), false, false, {}, kContainer);
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c == skip1 || c == skip2 || c == skip3) continue;
    AddNodTree(root, c, true, 0, TNod::StaticClass());
  }
}

// Unlike AddChildrenBranch this makes the folder itself the top-level node, and leaves it out when
// it has no child of the member class. That class decides only whether the folder appears, not
// what is offered below it.
void THTMLPublicVarTree::AddMemberFolder(TNod* folder, const TNodClass& member) {
  if (folder == nullptr) return;
  bool any = false;
  for (TNod* c = folder->FirstChild(); c != nullptr && !any; c = c->NextSibling())
    any = c->IsA(member) && c != folder;
  if (!any) return;
  AddNodTree(nullptr, folder, true, 0, TNod::StaticClass());
}

// Works in three steps: collect the labelled classes, find each one's parent among them, then
// create the items. Each class is listed once, under its lowest id.
void THTMLPublicVarTree::AddClassTree() {
  struct TEntry {
    int32_t Id;
    const TNodClass* Cls;
    int32_t Parent;
  };
  std::vector<TEntry> entries;
  std::map<const TNodClass*, int32_t> id_of;
  for (int32_t id = 1; id <= 1024; ++id) {
    // These two ids are never listed; a class derived from one goes under the next listed
    // ancestor.
    if (id == 67 || id == 68) continue;
    const TNodClass* cls = RegisteredClassOf(id);
    if (cls == nullptr || cls->Descriptor().Label == 0 || id_of.count(cls)) continue;
    id_of[cls] = id;
    entries.push_back({id, cls, 0});
  }
  // Takes the nearest ancestor that is listed, not the direct base. If C derives from B and B from
  // A, and B has no label, C is placed under A. Parent stays 0, which no entry uses as id, when no
  // ancestor is listed.
  for (TEntry& e : entries)
    for (const TNodClass* p = e.Cls->Parent(); p != nullptr; p = p->Parent())
      if (auto it = id_of.find(p); it != id_of.end()) {
        e.Parent = it->second;
        break;
      }
  TTreeItem* root = AddItem(nullptr, "Nod", {}, kPicClassRoot, false, true, {}, 0);
  std::map<int32_t, TTreeItem*> items;
  // Parents come before their children only when their ids are lower:
  // place in passes until every class found its parent's item.
  std::vector<bool> placed(entries.size(), false);
  // Ends with every class placed: a parent is always a listed ancestor, so each pass can place at
  // least one of those left. The last pass finds nothing to do and stops the loop.
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (placed[i]) continue;
      const TEntry& e = entries[i];
      TTreeItem* parent = root;
      if (e.Parent != 0) {
        auto it = items.find(e.Parent);
        if (it == items.end()) continue;
        parent = it->second;
      }
      const uint32_t icon = e.Cls->Descriptor().Icon != 0 ? e.Cls->Descriptor().Icon : kPicNoIcon;
      // The key is the class id padded to four places; the highest id, 1024, still fits.
      const std::string id4 = IntToTextPadded(e.Id, 4);
      items[e.Id] = AddItem(parent, "[" + id4 + "] " + NodClassLabel(*e.Cls), {}, icon, false,
                            false, id4, 0);
      placed[i] = true;
      progress = true;
    }
  }
}
