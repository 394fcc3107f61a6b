// The pages of the menu actor's entries: the entry folder's structure list
// (add, move, duplicate, delete, open an entry) and an entry's property
// page.
#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/editor/editor_ids.h"
#include "synoptics/editor/editor_common.h"
#include "synoptics/editor/menu_actor.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// The row of the folder itself counts as one of these rows.
constexpr int kRowsPerPage = 12;
using editor_common::kPanelColour;

enum : int32_t {
  kFolderArgDelete = 1,
  kFolderArgUp = 2,
  kFolderArgDown = 3,
  kFolderArgDuplicate = 4,
  kFolderArgOpen = 5,
};

using editor_common::Bit;
using editor_common::Text;
using editor_common::TokenQuery;

// Indexed by an entry's kind, from 0 to 2, in the list and on the entry's page, so the order here
// has to follow the kinds' numbers.
constexpr uint32_t kKindTexts[] = {kTextItemSeparator, kTextItemHyperLink, kTextItemVariable};

// Menus are laid out by installers (level 3), on top of the right to change
// the menu folder itself.
bool MayChange(const TNod& folder, THTMLBuffer& page) {
  return page.UserLevel >= kUserLevelInstaller && page_access::MayChange(page, folder);
}

// The list's change of one entry (arguments 1 to 4). Moving and
// duplicating are links carrying the session's token; deleting is a POST
// with the token.
TNod* EntryCommand(TNodWebActMenuFolderItem& folder, THTMLBuffer& page, TNod* e) {
  // The return value is the entry to go on with: the same one when the change is refused or the
  // entry only moves, the copy after a duplication, and null after a deletion, because e must not
  // be used any more then.
  const int32_t arg = page.Arg;
  if (!MayChange(folder, page)) return e;
  if (arg == kFolderArgDelete) {
    if (!page_access::IsGenuinePost(page)) return e;
    e->Parent()->DeleteChild(e);
    return nullptr;
  }
  if (!SynopticClickAllowed(page)) return e;
  if (arg == kFolderArgUp || arg == kFolderArgDown) {
    e->MoveAmongSiblings(arg == kFolderArgUp ? 1 : 2);
    return e;
  }
  const std::string name =
      folder.UniqueTreeName("ITEM_", 0, false, TNod::StaticClass());
  TNod* copy = e->Duplicate(name);
  return copy != nullptr ? copy : e;
}

// Turns the row key in "ITEM" back into an entry by its place in the list. The second number of
// the key is the row: row 1 is the folder, so the first entry is row 2 and is looked up as number
// 1, and row 13 gives entry 12. A key that does not parse, or a row below 2, gives null.
TNodWebActMenuItem* EntryByRowKey(TNodWebActMenuFolderItem& folder, const THTMLBuffer& page) {
  uint16_t a = 0, b = 0;
  if (!ParseFieldKey(page.GetQueryParamStr("ITEM"), a, b) || b < 2) return nullptr;
  return static_cast<TNodWebActMenuItem*>(
      folder.NthInTreeOfClass(TNodWebActMenuItem::StaticClass(), int32_t(b) - 1));
}

// EntryCommand accepts a deletion only as a genuine POST, which a plain link cannot send. The
// click on the picture therefore builds a form in the browser, puts the session's token into a
// hidden field and submits it to the folder's page, with the entry's path in the address.
void WriteDeleteEntryCell(THTMLBuffer& page, TNod& folder, TNod& entry) {
  const std::string url =
      NodPathURL(page, &folder, kFolderArgDelete) + "?" + QueryPair("ITEM", entry.WebPath());
  page.WriteMarkup("<td style=\"background-color:#D0D0D0;\"><img src=\"" + LibFileURL(kPicDelete) +
                   "\" title=\"" +
                   HtmlEscapeText(Text(kTextDelete) + ": " + entry.GetCaption()) +
                   "\" style=\"cursor:pointer;\" onclick=\"var f=document.createElement('form');"
                   "f.method='post';f.action='" +
                   JSEscapeUrl(url) +
                   "';var i=document.createElement('input');i.type='hidden';i.name='" +
                   JSEscape(kSessionTokenKey, false) + "';i.value='" +
                   JSEscape(page.SessionToken(), false) +
                   "';f.appendChild(i);document.body.appendChild(f);f.submit();\"></td>");
}

}  // namespace

// A change is carried out first and the list is written afterwards from the changed tree. In
// between, e follows the entry concerned, from the command to the window opened for it.
void TNodWebActMenuFolderItem::HtmlPage(THTMLBuffer& page) {
  TNod* e = page.ItemNod(TNodWebActMenuItem::StaticClass());
  // The request may name an entry of another folder; it is dropped here, so the commands below act
  // only on entries within this one.
  if (e != nullptr && !e->IsWithin(this)) e = nullptr;
  if (e != nullptr && page.Arg >= kFolderArgDelete && page.Arg <= kFolderArgDuplicate) {
    e = EntryCommand(*this, page, e);
    // The finished command is taken out of page.Arg, since the form below is begun with that value
    // and would otherwise carry the command into the next request.
    page.Clear();
    page.Arg = 0;
  }
  if (e == nullptr) e = EntryByRowKey(*this, page);
  // Command 13 adds an entry below the selected one, or directly in the folder when none is
  // selected. If nothing could be added, e keeps its former value.
  if (page.LastCommand() == 13 && MayChange(*this, page)) {
    TNod* under = e != nullptr ? e : this;
    const std::string name = UniqueTreeName("ITEM_", 0, false, TNod::StaticClass());
    if (TNod* added = under->AddChild(TNodWebActMenuItem::StaticClass(), name, true)) e = added;
  }
  if (MayChange(*this, page)) page.DropNod(this);
  page.Clear();
  // Both parameters belong to the request just handled and would otherwise stay in the query. The
  // token is put back below while the rows are written.
  page.DeleteQueryParam("ITEM");
  page.DeleteQueryParam(kSessionTokenKey);
  if (e == nullptr) e = FirstChildOfClass(TNodWebActMenuItem::StaticClass());
  if (page.Arg == kFolderArgOpen && e != nullptr)
    page.AddOnLoad(OpenSubWindowScript(page.NodURL(e, 0, ""), "", 500, 300, true, false));
  page.SetCompact();
  const int32_t count = CountInTreeOfClass(TNodWebActMenuItem::StaticClass());
  // The folder's own row is counted too: 12 entries make 13 rows and thus two pages.
  page.SetupPaging(count + 1, kRowsPerPage);
  page.BeginForm(Text(kTextItemsStructure) + " \"" + GetCaption() + "\"", kPicMenu, false, true,
                 Bit(kActionRefresh) | Bit(kActionCancel) | Bit(kActionEnable) | Bit(kActionAdd),
                 page.Arg, this);
  page.BeginFullHeightTable(kPanelColour, 0, false, "");
  page.WriteMarkup("<tr><td valign=top>");
  static const THTMLBuffer::TGridColumn kColumns[] = {
      {25, 2, 0},   {-1, 1, 0},          {200, 1, kTextActLegend}, {100, 1, kTextActKind},
      {200, 1, kTextAction}, {10, 2, kTextIcon}, {10, 2, kTextVisible}, {10, 2, kTextActEnabled},
      {10, 2, 0},   {10, 2, 0}};
  page.BeginGridTable(kColumns, 10, false, 21, 20, 23);
  // The row links that change the list carry the session's token.
  const std::string saved = page.QueryText;
  if (page.SessionId != 0) page.SetQueryParam(kSessionTokenKey, page.SessionToken());
  int32_t r = 1;
  if (page.ItemOnPage()) {
    page.BeginRow(0, 16);
    HtmlDragNodCells(page, 0, 1, this, kTextItemsDirectory);
    page.WriteMarkup("</tr>\r");
  }
  for (TNod* n = NextInTreeOfClass(this, TNodWebActMenuItem::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(this, TNodWebActMenuItem::StaticClass())) {
    // The row number goes up for skipped rows too, so it counts over all pages: the second page
    // starts with row 13, which EntryByRowKey reads as entry 12.
    ++r;
    if (!page.ItemOnPage()) continue;
    auto* item = static_cast<TNodWebActMenuItem*>(n);
    page.BeginRow(0, 16);
    HtmlNodRowCells(page, 0, uint16_t(r), item, true, "", kFolderArgOpen, -1, kFolderArgDown,
                    kFolderArgUp, this, item->Title());
    HtmlTextIdTd(page, kKindTexts[std::min<int>(item->Kind(), 2)]);
    HtmlTextTd(page, item->Link());
    page.WriteMarkup("<td>");
    if (!item->Icon().empty() && !IsScriptUrl(item->Icon()))
      page.WriteImgTag(ResolveLinkURL(page, item->Icon()), 0, 0, 18);
    page.WriteMarkup("</td>");
    if (item->AsBoolean())
      page.WriteImageCell(kPicTick, 0, 2);
    else
      page.WriteEmptyCell();
    if (item->EntryEnabled())
      page.WriteImageCell(kPicTick, 0, 2);
    else
      page.WriteEmptyCell();
    page.WriteToolLinkCell(this, kFolderArgDuplicate, {}, kPicDuplicate, kTextDuplicate,
                           QueryPair("ITEM", item->WebPath()) + TokenQuery(page));
    WriteDeleteEntryCell(page, *this, *item);
    page.WriteMarkup("</tr>\r");
  }
  // The token leaves the query again before the pager is written, so that the links between pages
  // do not carry it.
  page.QueryText = saved;
  page.WriteMarkup("<tr><td colspan=10 align=center>");
  page.WritePager();
  page.WriteMarkup("</td></tr></table></td></tr>");
  page.EndFullHeightTable();
}

void TNodWebActMenuItem::HtmlPage(THTMLBuffer& page) {
  page.LastCommand();
  page.Clear();
  page.SetCompact();
  page.AddScriptBlockLine("function WClose(){window.setTimeout('WThisWinDoClose()', 1000);}");
  page.SetPopupOnSubmit(true, "");
  const std::string title = Text(kTextItem) + " \"" + GetCaption() + "\"";
  page.BeginForm(title, kPicMenuItem, false, true,
                 Bit(kActionRefresh) | Bit(kActionCancel) | Bit(kActionEnable), page.Arg, this);
  // The property fields are written for the page's current node, so this entry takes that place
  // while the table is written, and the former node is put back at the end.
  TNod* saved = page.PageNode;
  page.PageNode = this;
  page.BeginFullHeightTable(kPanelColour, 0, false, "");
  page.WriteMarkup("<tr><td valign=top>");
  page.BeginTable(kPanelColour, 0, -100, "");
  page.WriteMarkup("<tr><td></td><td>");
  page.WriteLabel(title, true, false);
  page.WriteMarkup("</td></tr>");
  page.BeginFieldsRowId(kTextItemKind, 0);
  page.WriteMarkup("<td>");
  if (TNod* kind = PropertyNode(kItemPropKind)) {
    page.BeginSelect(1, 0, !page.CanEdit, "", false, kind->FullPath());
    // A stored kind outside 0 to 2 selects the nearest option, so 7 shows as 2 and one option is
    // always selected.
    for (int k = 0; k < 3; ++k)
      page.WriteOption(IntToText(k), Text(kKindTexts[k]), "", k == std::clamp<int>(kind_, 0, 2));
    page.EndSelect();
  }
  page.WriteMarkup("</td>");
  // A separator shows only its kind and whether it is visible. The last argument of the field
  // calls is true for whichever field comes last: Visible for a separator, Enabled otherwise.
  const bool separator = Kind() == kMenuItemSeparator;
  page.WritePropFieldId(kTextVisible, 0, page.CanEdit, separator);
  if (!separator) page.WritePropFieldId(kTextActEnabled, kItemPropEnabled, page.CanEdit, true);
  if (!separator) page.WritePropInputRowId(kTextActLegend, kItemPropTitle, 40);
  if (Kind() == kMenuItemLink) {
    page.WritePathPropRowId(kTextIcon, kItemPropIcon, 40);
    page.WritePathPropRowId(kTextAlternedIcon, kItemPropIconFalse, 40);
    page.WritePropInputRowId(kTextMenuUrl, kItemPropLink, 40);
    page.WritePropInputRowId(kTextActParameters, kItemPropParam, 40);
    WriteTargetSelectRow(page, kTextActFrameLabel, kItemPropFrame, this);
    page.WritePropLinkedRowId(kTextDominantMode, kItemPropSelected, 40);
  } else if (Kind() == kMenuItemVariable) {
    page.WritePathPropRowId(kTextUrlActiveIcon, kItemPropIcon, 40);
    page.WritePathPropRowId(kTextUrlInactiveIcon, kItemPropIconFalse, 40);
    page.WritePropLinkedRowId(kTextObjectAddress, kItemPropPath, 40);
  }
  // Height and width are asked for only when the entry opens in a new window, which is what
  // "_blank" means as a frame name.
  if (frame_ == "_blank") {
    page.WritePropInputRowId(kTextWinHeight, kItemPropHeight, 10);
    page.WritePropInputRowId(kTextWinWidth, kItemPropWidth, 10);
  }
  page.EndTable();
  page.WriteMarkup("</td></tr>");
  page.EndFullHeightTable();
  page.PageNode = saved;
}
