/*
 * Serves the links page through one handler, HtmlPage, which finds the publication, applies the
 * change the request asks for and then writes the view chosen by page.Arg: the frameset, the slide
 * panel, or a tabbed page with the items grid or the recent changes. The publication comes from
 * the query or from a path kept in the session, so links inside the page need not name it. The
 * grid's rows and the title buttons produce requests that return to the same handler, where
 * TakeChanges checks right and token before it touches the publication.
 */
#include "remote/vop/vop_links_page.h"

#include <string>
#include <vector>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_site.h"
#include "remote/core/remote_ids.h"
#include "remote/core/tele_site_ids.h"
#include "remote/vop/vop_cell_align.h"
#include "remote/vop/vop_import_texts.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_publication_folder.h"
#include "remote/vop/vop_push_text.h"
#include "tree/core/root.h"
#include "tree/system/station_texts.h"
#include "tree/users/user_levels.h"
#include "web/gui/skins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Values of page.Arg. The two move values have no view of their own: HtmlPage turns them into
// kArgLinks once the move is done.
enum : int32_t {
  kArgFrames = 0,
  kArgLinks = 1,
  kArgChanges = 2,
  kArgSlide = 3,
  kArgMoveUp = 4,
  kArgMoveDown = 5,
};
// Command numbers of the two title buttons: HtmlPage hands them out and TakeChanges compares them
// with LastCommand.
constexpr uint8_t kCmdBuild = 2;
constexpr uint8_t kCmdClear = 3;
constexpr std::string_view kSessionKey = "VOPExport";
constexpr std::string_view kKillKey = "KILL";
constexpr std::string_view kNodKey = "NOD";
constexpr int32_t kRowsPerPage = 20;
constexpr int kChangesShown = 50;
constexpr uint32_t kPicBuild = 15990;  // refresh
constexpr uint32_t kPicDelete = 13896;
constexpr uint32_t kPicChecked = 21434;  // valid

// The script that posts name=value with the session's token to url.
std::string PostingScript(const THTMLBuffer& page, std::string_view url, std::string_view name,
                          std::string_view value) {
  // Name and value land inside single-quoted script literals, so both go through JSEscape.
  // WriteRow then escapes the finished script once more for the onclick attribute.
  auto input = [](std::string_view n, std::string_view v) {
    return "i=document.createElement('input');i.type='hidden';i.name='" + JSEscape(n, false) +
           "';i.value='" + JSEscape(v, false) + "';f.appendChild(i);";
  };
  // The form is attached to the document before submit, since browsers do not submit a detached
  // one. The closing "return false" keeps the clicked link from following its own href.
  return "var f=document.createElement('form'),i;f.method='post';f.action='" +
         JSEscape(url, false) + "';" + input(name, value) +
         input(kSessionTokenKey, page.SessionToken()) +
         "document.body.appendChild(f);f.submit();return false;";
}

// The caption of the nearest import/export site above node, else the
// station's identity.
std::string SiteCaptionOf(const TNod& node) {
  // The search begins at the parent, so a site node is shown under a site above it, not under
  // itself.
  for (const TNod* n = node.Parent(); n != nullptr; n = n->Parent()) {
    if (const auto* site = dynamic_cast<const TNodRessIESite*>(n)) return site->GetCaption();
  }
  return StationTexts().Identity();
}

void TextCell(THTMLBuffer& page, std::string_view text, std::string_view align = {}) {
  // The alignment goes into the markup as it stands, so pass a fixed word; cell content belongs in
  // text.
  page.WriteMarkup(align.empty() ? "<td>" : "<td align=\"" + std::string(align) + "\">");
  page.WriteText(text);
  page.WriteMarkup("</td>");
}

void CheckCell(THTMLBuffer& page, bool shown) {
  page.WriteMarkup("<td align=\"center\">");
  if (shown) page.WriteLibImage(kPicChecked);
  page.WriteMarkup("</td>");
}

// Gate for viewing the page, tested on the folder. Changing needs MayChangeLinks, which tests the
// publication itself.
bool Installer(const THTMLBuffer& page, const TNod& node) {
  return page.UserLevel >= kUserLevelInstaller && page_access::MayView(page, node);
}

// The installer's changes are taken from its genuine requests only, and
// from an installer who may change the publication.
bool MayChangeLinks(THTMLBuffer& page, const TNodRessVOPExport& publication) {
  return page.UserLevel >= kUserLevelInstaller && page_access::MayChange(page, publication);
}

TNodRessVOPExport* PagePublication(THTMLBuffer& page, TNod& folder) {
  TNod* item = page.QueryParamNod("ITEM", TNod::StaticClass());
  // ITEM has two uses: it names the publication when the page is opened, and the item to shift in
  // a move link. In the second case the cast fails and the session path below decides.
  if (auto* publication = NodCast<TNodRessVOPExport>(item)) {
    page.SetSessVarStr(kSessionKey, publication->FullPath());
    return publication;
  }
  // A path is kept rather than a pointer, so a publication removed between two requests is looked
  // up again and not reached through a stale address. An empty path or a missing root yields null,
  // which HtmlPage answers by closing the window.
  const std::string path = page.GetSessVarStr(kSessionKey, "");
  TNod* root = folder.Root();
  return path.empty() || root == nullptr ? nullptr
                                         : NodCast<TNodRessVOPExport>(root->FindByPath(path));
}

void WriteTitle(THTMLBuffer& page, const TNodRessVOPExport& publication) {
  page.WriteText(std::string(GetLangText(TNodRessVOPExport::StaticClass().Descriptor().Label)) +
                 " \"" + publication.GetCaption() + "\"");
}

void WriteFrames(THTMLBuffer& page, TNod& folder, const TNodRessVOPExport& publication) {
  page.WriteMarkup("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\"><html><head><title>");
  WriteTitle(page, publication);
  page.WriteMarkup("</title></head><frameset id=FrSWC cols=\"*," +
                   std::to_string(SkinRightPanelWidth()) +
                   "\" frameborder=\"0\" framespacing=\"0\" border=\"0\">");
  // The frame addresses hold the folder and an argument but not the publication. They depend on
  // PagePublication having put its path into the session before the browser loads the frames.
  const auto frame = [&](std::string_view name, int32_t arg, std::string_view scrolling) {
    page.WriteMarkup("<frame name=\"" + std::string(name) + "\" src=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(&folder, arg, {})) +
                     "\" scrolling=\"" + std::string(scrolling) +
                     "\" frameborder=\"0\" marginwidth=\"0\" marginheight=\"0\" noresize>");
  };
  frame("FrVOPExportMenu", kArgLinks, "auto");
  frame("FrVOPExportSlide", kArgSlide, "no");
  page.WriteMarkup("</frameset></html>");
}

// A change asked by the page: moves (token in the link), KILL (token in
// the post), NOD (the drop row's post), the build and clear buttons.
void TakeChanges(THTMLBuffer& page, TNodRessVOPExport& publication) {
  if (!MayChangeLinks(page, publication)) return;
  // Moves arrive as links, so they are handled ahead of the test for a post, and their token is
  // checked by IsGenuineLink.
  if ((page.Arg == kArgMoveUp || page.Arg == kArgMoveDown) && page_access::IsGenuineLink(page)) {
    TNod* item = page.QueryParamNod("ITEM", TNod::StaticClass());
    publication.MoveItem(item, page.Arg == kArgMoveUp ? -1 : 1);
  }
  if (page.Method != kHttpPost) return;
  std::string path;
  if (page.IsPosted(kKillKey, path) && page_access::IsGenuinePost(page)) {
    TNod* root = publication.Root();
    // A path that no longer leads to a node leaves the items as they are, so a repeated delete
    // does no harm to the list.
    if (TNod* node = root != nullptr ? root->FindByPath(path) : nullptr) publication.RemoveItem(node);
  }
  if (page.HasQueryParam(kNodKey)) {
    // NOD travels in the query although the request is a post, hence the separate check with
    // IsGenuineQueryPost below.
    TNod* node = page.QueryParamNod(kNodKey, TNod::StaticClass());
    // Only a node that has a value is published.
    if (node != nullptr && node->Class().Descriptor().ValueType != kVtNone &&
        page_access::IsGenuineQueryPost(page))
      publication.AddItem(node);
    // Taken out whether or not the node was added, so that code reading the query later in this
    // request does not find it.
    page.DeleteQueryParam(kNodKey);
  }
  if (page_access::IsGenuinePost(page)) {
    const uint8_t cmd = page.LastCommand();
    if (cmd == kCmdBuild) publication.RequestBuildAll();
    if (cmd == kCmdClear) publication.ClearItems();
  }
}

void WriteLinks(THTMLBuffer& page, TNod& folder, TNodRessVOPExport& publication) {
  THMLGridExport grid(&page, &folder, publication);
  grid.Prepare();
  page.WriteMarkup("<TABLE width=100%><TR><TD>");
  // The drop row posts NOD with the token; the move links carry it.
  page_access::TTokenInQuery token(page);
  // The address ends in "NOD=", open for the dropped node. The token object above is a named local
  // so that it lives through this call.
  grid.RenderWithDropPostRow(page.NodURL(&folder, kArgLinks, std::string(kNodKey) + "="));
  page.WriteMarkup("</TD></TR></TABLE>");
}

void WriteChanges(THTMLBuffer& page, const TNodRessVOPExport& publication) {
  page.WriteMarkup("<table class=\"grid\" width=\"100%\"><tr><th width=\"1%\"></th><th>");
  for (uint32_t id : {kTextVOPDate, kTextVOPAddress, kTextVOPLegend}) {
    page.WriteText(Lang(id));
    page.WriteMarkup("</th><th>");
  }
  page.WriteText(Lang(kTextVOPValue));
  page.WriteMarkup("</th><th width=\"30\">");
  page.WriteText(Lang(kTextVOPKind));
  page.WriteMarkup("</th><th width=\"15\">W</th><th width=\"15\">R</th><th width=\"15\">?</th></tr>");
  const TVOPRing* ring = publication.Ring();
  uint32_t at = ring != nullptr ? ring->WriteIndex() : 0;
  for (int n = 0; ring != nullptr && n < kChangesShown; ++n) {
    // Walks back from the write index and wraps at 0: with 8 slots and write index 2 the order is
    // 1, 0, 7, 6.
    at = at == 0 ? ring->Size() - 1 : at - 1;
    const TVOPRingEntry& e = ring->At(at);
    const std::string line = publication.PushLine(e);
    // An entry without a line is skipped but still counts towards kChangesShown, so fewer than 50
    // rows can appear.
    if (line.empty()) continue;
    std::vector<std::string> f;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      // When no tab is left, tab is npos and the huge count takes the rest of the line. The fifth
      // field ends at the next tab if there is one, and what follows it is dropped.
      f.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos || f.size() == 5) break;
      from = tab + 1;
    }
    // A short line such as two fields is padded with empty strings, which keeps the indexes up to
    // 4 below valid.
    f.resize(5);
    TVOPKindColumn kind;
    // Field 3 packs the value type and the three flags shown in the last four cells. Field 0 is
    // not used; the date comes from e.Time.
    VOPKindColumnParse(f[3], kind);
    page.WriteMarkup("<tr><td align=\"center\">");
    if (e.Node != nullptr) page.WriteLibImage(e.Node->IconID());
    page.WriteMarkup("</td>");
    // Zero stands for no time and is not converted, so the cell stays empty instead of showing a
    // date near the epoch.
    const int32_t when = e.Time != 0 ? UTCToLocal(e.Time) : 0;
    TextCell(page, when != 0 ? FormatSecs(when, kShownDateFormat) : std::string());
    TextCell(page, f[1]);
    TextCell(page, f[2]);
    TextCell(page, f[4]);
    TextCell(page, VOPValueTypeName(kind.Type));
    CheckCell(page, kind.Settable);
    CheckCell(page, kind.Readable);
    CheckCell(page, kind.Flag);
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table>");
}

// WriteSlide tests this on every call, so a writer installed later is picked up by the next panel
// written.
TVOPVarTreeWriter g_var_tree = nullptr;

void WriteSlide(THTMLBuffer& page, TNod& folder) {
  page.BeginPage(Lang(kTextVOPVariablesList), 0, false, 0);
  page.WriteMarkup("<div class=\"Slide\"><b>");
  page.WriteText(Lang(kTextVOPVariablesList));
  page.WriteMarkup("</b></div>");
  if (g_var_tree != nullptr) g_var_tree(page, &folder);
}

}  // namespace

void SetVOPVarTreeWriter(TVOPVarTreeWriter writer) { g_var_tree = writer; }

// The type number indexes the table, so the order of the names matters: 1 gives "Boolean", 8 gives
// "BLOB", and 9 falls back to "Nil". The result points to a literal and need not be freed.
const char* VOPValueTypeName(uint8_t type) {
  static constexpr const char* kNames[] = {"Nil",    "Boolean", "Small",  "Short", "Long",
                                           "Single", "Double",  "String", "BLOB"};
  return type < std::size(kNames) ? kNames[type] : "Nil";
}

// ---- the grid ---------------------------------------------------------------------

THMLGridExport::THMLGridExport(THTMLBuffer* page, TNod* folder, TNodRessVOPExport& publication)
    : THTMLGrid(page, folder, nullptr, kRowsPerPage, true, 0, 0), publication_(publication) {
  // Eleven columns, in the order in which WriteRow writes its cells; a change here needs the same
  // change there.
  AddColumn(1, kCentre, "", false, false, 0);
  AddColumn(1, kCentre, "", false, false, 0);
  AddColumn(1, kLeft, Lang(kTextVOPDate), false, false, 0);
  AddColumn(1, kLeft, Lang(kTextTeleSite), false, false, 0);
  AddColumn(1, kLeft, Lang(kTextVOPAddress), false, false, 0);
  AddColumn(-20, kLeft, Lang(kTextVOPLegend), false, false, 0);
  AddColumn(-20, kLeft, Lang(kTextVOPValue), false, false, 0);
  AddColumn(-3, kLeft, Lang(kTextVOPKind), false, false, 0);
  AddColumn(-2, kCentre, "W", false, false, 0);
  AddColumn(-2, kCentre, "R", false, false, 0);
  AddColumn(1, kCentre, "", false, false, 0);
}

void THMLGridExport::Fill() {
  // WriteRow casts the row back to TNod*, so rows must be added as that type and not as a pointer
  // to a derived class, whose address could differ.
  for (TNod* item : publication_.Items()) AddRow(item);
}

void THMLGridExport::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNod* item = static_cast<TNod*>(row);
  // Leaving before WriteRowStart avoids a half-written row; past this point the closing tag at the
  // end must be reached.
  if (page == nullptr || item == nullptr) return;
  WriteRowStart();
  // The two arguments return as page.Arg, where TakeChanges turns them into steps of -1 and 1.
  HtmlMoveUpDownCell(*page, item, Node(), kArgMoveUp, kArgMoveDown);
  page->WriteMarkup("<td align=\"center\">");
  page->WriteLibImageHint(item->IconID(), GetLangText(item->LabelID()));
  page->WriteMarkup("</td>");
  TextCell(*page, item->ChangeStamp() != 0 ? FormatSecs(item->ChangeStamp(), kShownDateFormat)
                                       : std::string());
  TextCell(*page, SiteCaptionOf(*item));
  TextCell(*page, item->FullPath());
  TextCell(*page, item->GetCaption());
  TextCell(*page, item->AsText());
  TextCell(*page, VOPValueTypeName(item->Class().Descriptor().ValueType));
  CheckCell(*page, item->IsSettable());
  CheckCell(*page, item->IsReadable());
  // The click posts the item's path as KILL to the links view, so the answer is the list after the
  // removal. The HTML escaping is outermost because the browser undoes it first and then runs the
  // script, whose literals carry their own escaping.
  page->WriteMarkup("<td align=\"center\"><a href=\"#\" title=\"" +
                    HtmlAttrEscapeRaw(std::string(GetLangText(kTextDelete)) + ": " +
                                      item->GetCaption()) +
                    "\" onclick=\"" +
                    HtmlAttrEscapeRaw(PostingScript(*page, page->NodURL(Node(), kArgLinks, {}),
                                                    kKillKey, item->FullPath())) +
                    "\">");
  page->WriteLibImage(kPicDelete);
  page->WriteMarkup("</a></td></tr>");
}

// ---- the page -----------------------------------------------------------------------

void TNodVOPExport::HtmlPage(THTMLBuffer& page) {
  // Leaves before the session, the publication or the page buffer is touched.
  if (!Installer(page, *this)) return;
  TNodRessVOPExport* publication = PagePublication(page, *this);
  // The posted values are read before the page empties its buffer.
  if (publication != nullptr) TakeChanges(page, *publication);
  page.Clear();
  if (publication == nullptr) {
    // Reached when neither ITEM nor the session leads to a publication, so there is nothing to
    // show in this window.
    page.WriteMarkup("<html><body><script type=\"text/javascript\">window.close();</script></body></html>");
    return;
  }
  // The move was made in TakeChanges; with the argument rewritten, the answer is the links tab in
  // its new order.
  if (page.Arg == kArgMoveUp || page.Arg == kArgMoveDown) page.Arg = kArgLinks;
  switch (page.Arg) {
    case kArgFrames:
      WriteFrames(page, *this, *publication);
      return;
    case kArgSlide:
      WriteSlide(page, *this);
      return;
    default:
      break;
  }
  // An argument without a view, such as 9, ends up on the links tab.
  const int32_t tab = page.Arg == kArgChanges ? kArgChanges : kArgLinks;
  page.SetCompact();
  // The same test as in TakeChanges, so the buttons appear for users whose commands would pass its
  // first check.
  if (MayChangeLinks(page, *publication)) {
    page.AddTitleSubmitButton(kPicBuild, Lang(kTextVOPExciteLinks), kCmdBuild);
    page.AddTitleSubmitButton(kPicDelete, Lang(kTextVOPClearLinks), kCmdClear);
  }
  page.BeginForm(std::string(GetLangText(TNodRessVOPExport::StaticClass().Descriptor().Label)) +
                     " \"" + publication->GetCaption() + "\"",
                 IconID(), false, true, 0, tab, this);
  page.BeginTabBar();
  // The count is read after TakeChanges, so it includes an item just added and leaves out one just
  // removed.
  page.WriteTab(Lang(kTextVOPLinksList) + " (" + std::to_string(publication->Items().size()) + ")",
                this, kArgLinks, 0, {});
  page.WriteTabId(kTextVOPLast50, this, kArgChanges, 0, {});
  page.EndTabBar();
  if (tab == kArgLinks) {
    WriteLinks(page, *this, *publication);
  } else {
    WriteChanges(page, *publication);
  }
}
