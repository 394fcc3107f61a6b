/*
 * Builds the journal's filter panel as small HTML trees and reads the chosen filters back into a
 * journal grid. On the way out, each tree asks the session for its key's current value, marks the
 * matching item as selected and gives its items links that carry a new value. On the way in, the
 * grid's filter reader takes the session keys of one list and sets the grid's item, group,
 * equipment, zone, state and date limits. The two directions share only the session keys and the
 * meaning of their values, so a value added to a tree must also be understood by the reader.
 */
#include "web/pages/journal_filters.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_links.h"
#include "tree/system/process_node.h"
#include "tree/system/station_texts.h"
#include "web/pages/journal_grid.h"
#include "web/pages/journal_pages.h"
#include "web/pages/journal_texts.h"
#include "web/pages/page_pictures.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"

namespace {

constexpr uint32_t kTextCancelFilters = 282283;
constexpr uint32_t kPicCancelFilters = 44656;
constexpr uint32_t kTextSites = 16201;
constexpr uint32_t kPicSites = 2247371;
constexpr uint32_t kPicGroups = 64587;
constexpr uint32_t kPicEquipment = 59919;
constexpr uint32_t kPicZones = 69388;
constexpr uint32_t kPicKind = 356586;
constexpr uint32_t kPicAcquired = 356443;
constexpr uint32_t kPicNotAcquired = 356145;
// The longest node-set path the grid keeps.
constexpr size_t kSetPathMax = 127;
// The end of an open date window.
constexpr uint32_t kJrnlDateOpenEnd = 1893455999u;

THTMLTree* NewTree(const TJrnlFilterPanel& panel, uint32_t caption) {
  // Rendered at once; freed with the page's controls.
  return new THTMLTree(&panel.Page, &panel.Journal, nullptr, Lang(caption), "WMain", false, false);
}

// A line break, four blanks and the label in bold italics.
void WriteLabel(const TJrnlFilterPanel& panel, uint32_t text) {
  panel.Page.WriteMarkup("<br>&nbsp;&nbsp;&nbsp;&nbsp;<b><i>");
  panel.Page.WriteText(Lang(text));
  panel.Page.WriteMarkup("</i></b>");
}

// A root item linking with key=root_value, and one child per choice.
struct TChoice {
  // Value must not be 0, because the root item already uses 0 for "no choice".
  uint32_t Text;
  uint32_t Picture;
  int32_t Value;
};
void ChoiceTree(const TJrnlFilterPanel& panel, std::string_view key, uint32_t caption,
                uint32_t picture, std::initializer_list<TChoice> choices) {
  // Selection compares text, not numbers: a stored "2" selects the choice whose Value is 2, while
  // an empty or "0" value selects the root.
  const std::string current = panel.Current(key);
  THTMLTree* tree = NewTree(panel, caption);
  TTreeItem* root = tree->AddItem(nullptr, Lang(caption), panel.Link(key, "0"), picture,
                                  current.empty() || current == "0", true, {}, 0);
  for (const TChoice& c : choices) {
    const std::string value = IntToText(c.Value);
    tree->AddItem(root, Lang(c.Text), panel.Link(key, value), c.Picture, current == value, false,
                  {}, 0);
  }
  tree->Render();
}

// One tree of the members of an attribute folder; groups only those the
// viewer's journal groups hold.
void MemberTree(const TJrnlFilterPanel& panel, TNodAttribFolder* folder, std::string_view key,
                uint32_t caption, uint32_t picture, const TJrnlMemberSet* allowed) {
  // An empty folder or an empty key gives no tree at all, so a caller can drop a tree by passing
  // an empty key.
  if (folder == nullptr || folder->MemberCount() < 1 || key.empty()) return;
  const std::string current = panel.Current(key);
  // The value of an item is the member's index in the folder. Index 0 is a real member, so the
  // root needs -1 for "no filter", unlike the choice trees, which use 0.
  THTMLTree* tree = NewTree(panel, caption);
  TTreeItem* root = tree->AddItem(nullptr, Lang(caption), panel.Link(key, "-1"), picture,
                                  current.empty() || current == "-1", true, {}, 0);
  for (int32_t m = 0; m < folder->MemberCount(); ++m) {
    // Skipped members keep their index: with members 0 to 3 and only 1 and 3 allowed, the links
    // carry 1 and 3, not 0 and 1.
    if (allowed != nullptr && !JrnlSetHas(*allowed, m)) continue;
    TNod* member = AttribMemberNode(folder, m);
    const std::string value = IntToText(m);
    tree->AddItem(root, AttribMemberCaption(folder, m), panel.Link(key, value),
                  member != nullptr ? THTMLTree::IconOf(member) : 0, current == value, false, {},
                  0);
  }
  tree->Render();
}

// The zones under folder, nested as they are.
void AddZones(const TJrnlFilterPanel& panel, THTMLTree& tree, TTreeItem* parent, TNod& folder,
              const std::string& current, std::string_view key) {
  // Depth-first, so each zone's children hang under its own item. A child that is not a zone is
  // skipped together with everything below it.
  for (TNod* z = folder.FirstChild(); z != nullptr; z = z->NextSibling()) {
    if (NodCast<TNodAttribZone>(z) == nullptr) continue;
    const std::string path = z->FullPath();
    TTreeItem* item = tree.AddItem(parent, z->GetCaption(), panel.Link(key, z->WebPath()),
                                   THTMLTree::IconOf(z), current == path, false, path, 0);
    AddZones(panel, tree, item, *z, current, key);
  }
}

}  // namespace

std::string TJrnlFilterPanel::Link(std::string_view key, std::string_view value) const {
  return Page.NodURL(&Journal, Arg, QueryPair(key, value));
}

std::string TJrnlFilterPanel::Current(std::string_view key) const {
  return Page.GetSessVarStr(key, {});
}

void JrnlCancelFiltersTree(const TJrnlFilterPanel& panel) {
  THTMLTree* tree = NewTree(panel, kTextCancelFilters);
  tree->AddItem(nullptr, Lang(kTextCancelFilters), panel.Link("JrnlClear", "1"),
                kPicCancelFilters, false, false, {}, 0);
  tree->Render();
}

// Adds to the caller's tree and leaves rendering to the caller. Selection is by node identity
// here, so the caller resolves the stored path to a node first and decides separately whether the
// top item is selected.
void JrnlSiteTreeItems(const TJrnlFilterPanel& panel, THTMLTree& tree, TTreeItem* parent,
                       bool root_selected, std::string_view key, const TNod* selected) {
  TNodProcess* process = ProcessNode();
  TNod* ress = process != nullptr ? process->PropertyNode(kProcFolderRess) : nullptr;
  if (ress == nullptr) return;
  TTreeItem* sites = tree.AddItem(parent, Lang(kTextSites), panel.Link(key, {}), kPicSites,
                                  root_selected, true, {}, 0);
  TNod* root = panel.Journal.Root();
  // The station's label; its identity while it has none.
  const std::string& label =
      StationTexts().Label().empty() ? StationTexts().Identity() : StationTexts().Label();
  // The station item is added even without a root node, with an empty link and path, because the
  // remote sites hang under it. The null test on selected keeps it from counting as selected when
  // both pointers are null.
  TTreeItem* station = tree.AddItem(
      sites, label, root != nullptr ? panel.Link(key, root->WebPath()) : std::string(),
      kPicSites, selected != nullptr && selected == root, true,
      root != nullptr ? root->FullPath() : std::string(), 0);
  ForEachJrnlRemoteSite([&](TNod& n) {
    tree.AddItem(station, n.GetCaption(), panel.Link(key, n.WebPath()), THTMLTree::IconOf(&n),
                 selected == &n, false, n.FullPath(), 0);
  });
}

void ForEachJrnlRemoteSite(const std::function<void(TNod&)>& fn) {
  TNodProcess* process = ProcessNode();
  TNod* ress = process != nullptr ? process->PropertyNode(kProcFolderRess) : nullptr;
  if (ress == nullptr) return;
  TJrnlLinks& links = JrnlLinks();
  // A node counts as a remote site when it is its own site; a node belonging to another site is
  // passed over. The walk continues from n after the callback, so fn must not remove or move that
  // node.
  for (TNod* n = ress->NextInTree(ress, false); n != nullptr; n = n->NextInTree(ress, false))
    if (links.RemoteSiteOf(n) == n) fn(*n);
}

void JrnlAttributeTrees(const TJrnlFilterPanel& panel, std::string_view group_key,
                        std::string_view zone_key, std::string_view equipment_key) {
  WriteLabel(panel, kTextAttributesFilter);
  const TJrnlMemberSet viewer = JournalViewerGroups(panel.Page);
  // Only the group tree is limited to the viewer's set; the equipment tree gets a null set and
  // lists every member.
  MemberTree(panel, TNodAttribFolderGroup::Instance(), group_key, kTextGroups, kPicGroups,
             &viewer);
  MemberTree(panel, TNodAttribFolderEquipment::Instance(), equipment_key, kTextJournalEquipment,
             kPicEquipment, nullptr);
  TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance();
  if (zones == nullptr || zones->FirstChild() == nullptr || zone_key.empty()) return;
  const std::string current = panel.Current(zone_key);
  THTMLTree* tree = NewTree(panel, kTextZones);
  // Zone values are paths, not indices, so the empty value stands for "no zone" here.
  TTreeItem* root = tree->AddItem(nullptr, Lang(kTextZones), panel.Link(zone_key, {}), kPicZones,
                                  current.empty(), true, {}, 0);
  AddZones(panel, *tree, root, *zones, current, zone_key);
  tree->Render();
}

void JrnlEventFilterTrees(const TJrnlFilterPanel& panel, std::string_view ack_key,
                          std::string_view broadcast_key, std::string_view files_key) {
  WriteLabel(panel, kTextEventsFilter);
  // Mind the order: the trees are drawn acknowledgement, files, broadcast, but the parameters come
  // as acknowledgement, broadcast, files. All three are string views, so swapped arguments would
  // still compile.
  ChoiceTree(panel, ack_key, kTextKind, kPicKind,
             {{kTextAcquired, kPicAcquired, 2}, {kTextNotAcquired, kPicNotAcquired, 1}});
  ChoiceTree(panel, files_key, kTextAttachedFiles, kPicAttachedFiles,
             {{kTextWith, kPicAttachedFiles, 1}, {kTextWithout, kPicAttachedFiles, 2}});
  ChoiceTree(panel, broadcast_key, kTextBroadcast, kPicBroadcast,
             {{kTextWith, kPicBroadcast, 1}, {kTextWithout, kPicBroadcast, 2}});
}

void JrnlDateTree(const TJrnlFilterPanel& panel, std::string_view date_key) {
  WriteLabel(panel, kTextDatesFilter);
  // Unset, the list shows the past 24 hours.
  std::string current = panel.Current(date_key);
  // This default must match the one ApplyFilterVars passes for the date key, or the panel would
  // mark a window other than the one applied. An explicit "0" is a choice of its own and selects
  // the root.
  if (current.empty()) current = "1";
  THTMLTree* tree = NewTree(panel, kTextDate);
  TTreeItem* root = tree->AddItem(nullptr, Lang(kTextDate), panel.Link(date_key, "0"),
                                  JrnlDateChoiceIcon(0), current == "0", true, {}, 0);
  for (int32_t n = 1; n <= kJrnlDateChoiceLast; ++n) {
    const std::string value = IntToText(n);
    tree->AddItem(root, Lang(JrnlDateChoiceText(n)), panel.Link(date_key, value),
                  JrnlDateChoiceIcon(n), current == value, false, {}, 0);
  }
  tree->Render();
}

int32_t JrnlByteVar(THTMLBuffer& page, std::string_view key, int32_t unset) {
  std::string text;
  if (!page.GetSessVar(key, {}, 255, text) || text.empty()) return unset;
  const int32_t value = TextToIntLoose(text);
  // The range test comes before callers narrow the result to a byte: 256 would otherwise wrap to
  // 0. With an unset value of 1, a stored "300" or "-5" gives 1.
  return value >= 0 && value <= 255 ? value : unset;
}

// Groups must already hold the viewer's groups and date_from_ its default start, since both are
// inputs here. View 1 reads the "JrnlEC" keys, every other view the "Jrnl" keys. A path that is
// empty or finds no node leaves the item and zone limits as they were.
void THTMLGridJrnl::ApplyFilterVars(THTMLBuffer& page, int view) {
  const std::string prefix = view == 1 ? "JrnlEC" : "Jrnl";
  auto var = [&](std::string_view name) { return prefix + std::string(name); };
  // The item: a node set, a remote site, or the station (any other node).
  const std::string item_path = page.GetSessVarStr(var("ItemSet"), {});
  if (TNod* item = page.ServedRoot != nullptr && !item_path.empty()
                       ? page.ServedRoot->FindByPath(item_path)
                       : nullptr) {
    if (JrnlLinks().IsNodeSet(item))
      SetPath = item->FullPath().substr(0, kSetPathMax);
    else if (JrnlLinks().RemoteSiteOf(item) == item)
      SitePath = item->FullPath();
    else
      SitePath = ":";
  }
  // A group narrows, never widens, the viewer's groups.
  const int32_t group = page.GetSessVarInt(var("Group"), -1);
  if (group >= 0) {
    // With viewer groups 1 and 4, choosing 4 leaves only 4, and choosing 2 leaves the empty set. A
    // negative value, the default, keeps all the viewer's groups.
    TJrnlMemberSet one{};
    JrnlSetInclude(one, group, true);
    Groups = JrnlSetIntersect(Groups, one);
  }
  const int32_t equipment = page.GetSessVarInt(var("Equipment"), -1);
  // Checked as 32 bits before the cast, so 65537 becomes -1 (no equipment) instead of wrapping to
  // 1.
  EquipmentIndex = int16_t(equipment >= 0 && equipment <= 999 ? equipment : -1);
  const std::string zone_path = page.GetSessVarStr(var("Zone"), {});
  TNod* zone = page.ServedRoot != nullptr && !zone_path.empty()
                   ? page.ServedRoot->FindByPath(zone_path)
                   : nullptr;
  // The path is taken from the node found, and only when that node is a zone, so a stored path to
  // any other kind of node sets no zone limit.
  if (NodCast<TNodAttribZone>(zone) != nullptr) ZonePath = zone->FullPath();
  AckFilter = JrnlByteVar(page, var("Ack"), 0);
  FilesFilter = uint8_t(JrnlByteVar(page, var("PJ"), 0));
  BroadcastFilter = uint8_t(JrnlByteVar(page, var("Diffusion"), 0));
  // The start passed in is the grid's own, so it stays in force if the chosen window sets none; an
  // end still 0 afterwards means the window is open.
  uint32_t from = date_from_, to = 0;
  JrnlDateRange(JrnlByteVar(page, var("Date"), 1), from, to);
  date_from_ = from;
  date_to_ = to != 0 ? to : kJrnlDateOpenEnd;
}
