/*
 * Lists the synoptic pages found below one folder node and carries out the list's commands. A
 * request enters at HtmlPage, which applies a move or duplicate link, then a posted deletion, then
 * the add button, and only afterwards builds the grid, so the rows show the changed tree. The grid
 * writes links whose page argument comes back to ItemCommand. Action keeps a file-wide pointer to
 * the running folder, and the page selector used by other pages walks the tree from there.
 */
#include "synoptics/pages/synoptic_folder.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/pages/synoptic_page.h"
#include "web/controls/grid.h"
#include "web/gui/gui_menu.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

TNodFolderSynoptique* g_folder = nullptr;

constexpr uint8_t kFlagsStylesFolder = 135;
constexpr uint32_t kPicDrag = 154593;
constexpr uint32_t kPicDuplicate = 15827;
constexpr uint32_t kPicMoveUp = 11574;
constexpr uint32_t kPicMoveDown = 11650;
constexpr uint8_t kButtonAdd = 13;
constexpr int32_t kGridPageSize = 30;

// These numbers travel in links and menu entries as the page argument. The grid and the menu
// registration write them, ItemCommand and HtmlPage test them, so both sides must change together.
enum : int32_t {
  kArgMoveUp = 1,
  kArgMoveDown = 2,
  kArgDuplicate = 5,
  kArgFirstPage = 4,
  kArgUrlExplorer = 6,
};

// The one is widened to 64 bits before the shift, so positions 32 to 63 work as well; Bit(8) is
// 256.
uint64_t Bit(int n) { return uint64_t(1) << n; }

// Fill stores rows as TNod pointers, so the void pointer has to go back through TNod before the
// downcast. Casting it straight to the derived class would rely on both having the same address.
TNodSynoptique* PageOf(void* row) { return static_cast<TNodSynoptique*>(static_cast<TNod*>(row)); }

// The link of a list action: "ITEM" and the session's token, without which
// the folder does nothing.
std::string ActionURL(const THTMLBuffer& page, const TNod& folder, const TNod& item, int32_t arg) {
  std::string q = QueryPair("ITEM", item.WebPath());
  if (page.SessionId != 0) q += QueryPair(kSessionTokenKey, page.SessionToken());
  return NodPathURL(page, &folder, arg) + "?" + q;
}

// Looks at direct children and skips those that are not actors, so the result can be lower than
// the number of children.
int32_t ActorCount(const TNod& page) {
  int32_t n = 0;
  for (TNod* c = page.FirstChild(); c != nullptr; c = c->NextSibling())
    if (c->IsA(TNodWebActeur::StaticClass())) ++n;
  return n;
}

// One grid with three layouts: two columns below level 3, three in the URL explorer, seven for the
// full list. WriteRow must write its cells in the same number and order as the constructor adds
// columns, or the cells slip under the wrong headings.
class THTMLGridFolderSynoptiqueGrid : public THTMLGrid {
 public:
  enum : int32_t { kFieldTools = 1, kFieldLegend = 2, kFieldAddress = 3, kFieldUrl = 4, kFieldEnd = 5 };

  THTMLGridFolderSynoptiqueGrid(THTMLBuffer* page, TNodFolderSynoptique* folder, bool url_explorer,
                                bool expert)
      : THTMLGrid(page, folder, nullptr, kGridPageSize, true, 0, 0),
        folder_(folder),
        url_explorer_(url_explorer),
        expert_(expert) {
    FullHeight = false;
    if (!expert_) {
      AddColumn(-2, 2, {}, false, false, kFieldTools);
      AddColumn(-100, 1, GetLangText(kTextActLegend), false, false, kFieldLegend);
      return;
    }
    AddColumn(-2, 2, {}, false, false, kFieldTools);
    AddColumn(-20, 1, GetLangText(kTextActLegend), false, false, kFieldLegend);
    if (!url_explorer_) AddColumn(-20, 1, GetLangText(kTextActAddress), false, false, kFieldAddress);
    AddColumn(-20, 1, GetLangText(kTextSynopticUrl), false, false, kFieldUrl);
    if (url_explorer_) return;
    AddColumn(-1, 2, GetLangText(kTextComponents), false, false, kFieldEnd);
    AddColumn(-1, 2, {}, false, false, kFieldEnd + 1);
    AddColumn(-1, 2, {}, false, false, kFieldEnd + 2);
  }

  // Walks the whole subtree, so pages nested below other pages get a row too. Viewing rights are
  // tested before the search text, and a page the user may not view is left out whatever the
  // search.
  void Fill() override {
    THTMLBuffer* page = Buffer();
    if (folder_ == nullptr || page == nullptr) return;
    const std::string search = SearchText();
    for (TNod* n = folder_->NextInTreeOfClass(folder_, TNodSynoptique::StaticClass());
         n != nullptr; n = n->NextInTreeOfClass(folder_, TNodSynoptique::StaticClass())) {
      auto* syn = NodCast<TNodSynoptique>(n);
      if (syn == nullptr || !syn->CanView(*page) || !Matches(*syn, search, page->UserLevel >= 3))
        continue;
      AddRow(static_cast<TNod*>(syn));
    }
  }

  void WriteRow(void* row, int32_t pos, int flag) override {
    (void)pos, (void)flag;
    THTMLBuffer* page = Buffer();
    TNodSynoptique* syn = PageOf(row);
    if (page == nullptr || syn == nullptr) return;
    WriteRowStart();
    // Tested before the explorer flag, as in the constructor, so a user below level 3 gets the
    // two-column row in the explorer as well.
    if (!expert_) {
      page->WriteToolLinkCell(syn, 0, "", syn->IconID(), syn->LabelID(), "");
      page->WriteTextCell(syn->GetCaption(), false);
      page->WriteMarkup("</tr>");
      return;
    }
    page->WriteMarkup("<td align=\"center\" nowrap>");
    if (url_explorer_) {
      page->WriteDragImage(syn->IconID(), syn->WebPath());
    } else {
      WriteActionImage(*page, ActionURL(*page, *folder_, *syn, kArgMoveUp), kPicMoveUp);
      WriteActionImage(*page, ActionURL(*page, *folder_, *syn, kArgMoveDown), kPicMoveDown);
      page->WriteNodLink(syn, 0, "", "", "", syn->IconID(), syn->LabelID());
    }
    page->WriteMarkup("</td>");
    // Three spaces for each level below the first, at most 20: a page three levels down gets 6,
    // one eight levels down would get 21 and is held at 20.
    const int indent = std::min(20, 3 * std::max(0, syn->LevelsBelow(folder_) - 1));
    page->WriteTextCell(std::string(size_t(indent), ' ') + syn->GetCaption(), false);
    if (!url_explorer_) page->WriteTextCell(syn->FullPath(), false);
    page->WriteMarkup("<td><table><tr><td>");
    page->WriteDragImage(kPicDrag, syn->WebPath());
    page->WriteMarkup("</td><td>");
    page->WriteText(syn->WebPath());
    page->WriteMarkup("</td></tr></table></td>");
    if (!url_explorer_) {
      page->WriteAlignedTextCell(IntToText(ActorCount(*syn)), 2, false);
      page->WriteMarkup("<td>");
      WriteActionImage(*page, ActionURL(*page, *folder_, *syn, kArgDuplicate), kPicDuplicate);
      page->WriteMarkup("</td>");
      page->WriteKillCell(syn, folder_, 0);
    }
    page->WriteMarkup("</tr>");
  }

 private:
  TNodFolderSynoptique* folder_;
  bool url_explorer_;
  bool expert_;

  // An empty search keeps the row. Otherwise the search covers what the layout displays: the
  // caption for everyone, the web path for level 3 and up, and the full path only where the
  // address column is present.
  bool Matches(TNodSynoptique& syn, const std::string& search, bool expert) const {
    if (search.empty()) return true;
    if (StrContainsText(search, syn.GetCaption())) return true;
    if (!expert) return false;
    if (!url_explorer_ && StrContainsText(search, syn.FullPath())) return true;
    return StrContainsText(search, syn.WebPath());
  }

  // The address arrives unescaped from ActionURL and is escaped here, where it enters the quoted
  // attribute.
  static void WriteActionImage(THTMLBuffer& page, const std::string& url, uint32_t picture) {
    page.WriteMarkup("<a href=\"" + HtmlAttrEscapeRaw(url) + "\">");
    page.WriteLibImage(picture);
    page.WriteMarkup("</a>");
  }
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodFolderSynoptique, TNodMajor)

TNodFolderSynoptique* SynopticFolder() { return g_folder; }

void TNodFolderSynoptique::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, 0, kPicSynoptic, kTextSynopticsFolder);
}

void TNodFolderSynoptique::Action(int action) {
  TNodMajor::Action(action);
  if (action == kActCreate) {
    g_folder = this;
    DeclareNamedChild(0, TNodFolderWebStyle::StaticClass(), kFlagsStylesFolder, "Styles");
  } else if (action == kActStop || action == kActRelease) {
    // The pointer is cleared only by the folder that holds it. If another folder was created later
    // and took it over, stopping the older one must not remove the newer.
    if (g_folder == this) g_folder = nullptr;
  }
}

// The checks come before the first change: the item must be a synoptic page within this folder,
// the argument one of the three, the user level high enough and the link accepted. A false return
// leaves the tree untouched.
bool TNodFolderSynoptique::ItemCommand(THTMLBuffer& page, int32_t arg) {
  auto* syn = NodCast<TNodSynoptique>(page.ItemNod(TNodSynoptique::StaticClass()));
  if (syn == nullptr || !syn->IsWithin(this)) return false;
  // Deleting is the posted "KILL" alone; a link never deletes.
  if (arg != kArgMoveUp && arg != kArgMoveDown && arg != kArgDuplicate) return false;
  if (page.UserLevel < 3 || page.UserLevel < syn->EditLevel() || !SynopticClickAllowed(page))
    return false;
  if (arg == kArgDuplicate) {
    TNod* parent = syn->Parent();
    // A duplicate needs the parent's edit level on top of the page's own, which was checked above.
    if (parent == nullptr || page.UserLevel < parent->EditLevel()) return false;
    const std::string name = UniqueTreeName("SYN_", 0, false, TNodSynoptique::StaticClass());
    // The copy of a page with identity "Pump" gets "Pump+", so the two can be told apart in the
    // list.
    if (auto* copy = NodCast<TNodSynoptique>(syn->Duplicate(name)))
      copy->SetChildText(kSynPropIdentity, syn->Identity() + "+");
    return true;
  }
  // A zero or negative "UpDown" still moves the page one step; 3 asks for three steps.
  const int count = std::max(1, int(page.GetQueryParamInt("UpDown")));
  syn->MoveAmongSiblingsTimes(arg == kArgMoveUp ? 1 : 2, count);
  return true;
}

void TNodFolderSynoptique::HtmlPage(THTMLBuffer& page) {
  int32_t arg = page.Arg;
  if (arg == kArgFirstPage) {
    if (TNod* first = FirstChildOfClass(TNodSynoptique::StaticClass())) {
      page.RenderNodPage(first, 0);
      return;
    }
    // With no synoptic page to show, the first-page entry answers with an empty page instead of
    // the list.
    page.Clear();
    page.BeginPage("", 0, false, kSynopticPageHeadKind);
    return;
  }
  if (ItemCommand(page, arg)) {
    arg = 0;
    page.Clear();
  }
  // Removed only now because ItemCommand reads both; "KILL" likewise has to stay until
  // KillQueryNod has run.
  page.DeleteQueryParam("ITEM");
  page.DeleteQueryParam(kSessionTokenKey);
  KillQueryNod(page);
  page.DeleteQueryParam("KILL");
  if (page.LastCommand() == kButtonAdd && page.UserLevel >= 3 && page.UserLevel >= EditLevel()) {
    const std::string name = UniqueTreeName("SYN_", 0, false, TNodSynoptique::StaticClass());
    AddChild(TNodSynoptique::StaticClass(), name, true);
  }
  page.DropNod(nullptr);
  const bool url_explorer = arg == kArgUrlExplorer;
  const bool expert = page.UserLevel >= 3;
  auto* grid = new THTMLGridFolderSynoptiqueGrid(&page, this, url_explorer, expert);
  grid->EnableSearch();
  page.Clear();
  page.SetCompact();
  // Prepared before the form is opened and rendered after it, so the rows land inside the form.
  grid->Prepare();
  uint64_t actions = Bit(8);
  // Bit 13 has the number of kButtonAdd, the command looked for above.
  if (expert && !url_explorer) actions |= Bit(13);
  page.BeginForm(GetLangText(url_explorer ? kTextUrlExplorer : kTextSynoptic), kPicSynoptic, false,
                 true, actions, page.Arg, this);
  grid->Render();
}

// ---- page selector ----------------------------------------------------------------------

void HtmlSynopticSelect(THTMLBuffer& page, TNod* node, bool only_visible) {
  TNodFolderSynoptique* folder = SynopticFolder();
  if (node == nullptr || folder == nullptr) return;
  const std::string value = node->AsText();
  if (!page.CanEdit) {
    // An empty value, or a path that leads to no synoptic page, is shown as three dashes.
    TNod* target = node->FindByPathOfClass(value, TNodSynoptique::StaticClass());
    page.WriteText(target != nullptr && !value.empty() ? target->GetCaption() : "---");
    return;
  }
  page.WriteMarkup("<select size=1 name=\"" + HtmlAttrEscapeRaw(node->FullPath()) + "\">");
  page.WriteMarkup(std::string("<option value=\"\"") + (value.empty() ? " selected" : "") + ">");
  page.WriteText("---");
  page.WriteMarkup("</option>");
  for (TNod* n = folder->NextInTreeOfClass(folder, TNodSynoptique::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodSynoptique::StaticClass())) {
    // The test is on the page's own boolean value, the one its HtmlPage checks before drawing.
    if (only_visible && !n->AsBoolean()) continue;
    const std::string path = n->FullPath();
    page.WriteMarkup("<option value=\"" + HtmlAttrEscapeRaw(path) + "\"" +
                     (path == value ? " selected" : "") + ">");
    page.WriteText(n->GetCaption());
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
}

void HtmlSynopticSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node, bool only_visible) {
  if (node == nullptr) return;
  page.BeginLabelImageRow(GetLangText(label_id), kPicSynoptic);
  HtmlSynopticSelect(page, node, only_visible);
  page.EndLabelImageRow();
}

void RegisterSynopticFolderMenuEntries(TNod& folder) {
  // Argument 4 makes HtmlPage render the first synoptic page; the 0 in the second entry draws the
  // list.
  RegisterGUIMenuItem(0x0100, 1, 1, int32_t(kTextSynoptic), &folder, kArgFirstPage, false, nullptr);
  RegisterGUIMenuItem(0x0200, 3, 0, int32_t(kTextSynoptic), &folder, 0, false, nullptr);
}
