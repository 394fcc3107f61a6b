/*
 * Lists resources as an HTML table and as tab-separated text, both from the same filtered rows.
 * The constructor reads the request's zone and fixes the columns, Fill walks the tree and keeps
 * the nodes that Lists accepts, and the base grid then asks for comparisons, cell texts and rows.
 * WriteRow must write its cells in the order in which the constructor added the columns. Rows may
 * be sub-folders as well as resources, so the code that handles a row checks for a null resource.
 * ExportText reads the finished row list, so Fill has to run before it.
 */
#include "resources/grid/ress_grid.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_info.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/zone.h"
#include "tree/system/process_node.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

TNodRess* AsRess(TNod* node) { return NodCast<TNodRess>(node); }
bool IsSubFolder(const TNod* node) { return node != nullptr && node->IsA(TNodRessFolder::StaticClass()); }

bool HasRessChild(const TNod* node) {
  return node->FirstChildOfClass(TNodRess::StaticClass()) != nullptr;
}

// A negative number means that the resource has none and gives an empty text. Number 12 gives
// "R012".
std::string VumNetText(const TNodRess& r) {
  return r.VNNumber() < 0 ? std::string() : "R" + IntToTextPadded(r.VNNumber(), 3);
}

// Folders and resources without a number get 10000, so in ascending order they come after a
// resource numbered 900.
int32_t VumNetOrder(TNod* node) {
  TNodRess* r = AsRess(node);
  return r == nullptr || r->VNNumber() < 0 ? kRessNoVumNetOrder : r->VNNumber();
}

// The site caption is worked out by the resource folder; without that folder the text is empty and
// such rows compare as equal.
std::string SiteCaption(TNod* node) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  return folder != nullptr ? folder->SiteCaptionOf(node) : std::string();
}

}  // namespace

TNod* RessSiteOf(TNod* node) {
  // The site class is found by its id at run time and may not be registered. Then no node has a
  // site, and a grid with a SiteFilter lists no resource.
  const TNodClass* site = RegisteredClassOf(kClassIdRessIESiteBase);
  if (site == nullptr || node == nullptr) return nullptr;
  return node->IsA(*site) ? node : node->AncestorOfClass(*site);
}

// Replaces character by character, so the length stays the same and a CR LF pair becomes two
// blanks, not one.
std::string ExportField(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

// The order sets the priority: a fault hides the other two states, and a disabled resource is
// shown as out of order even if its witness is on.
std::string RessExportInfo(TNodRess& r) {
  if (r.Fault()) return Lang(kTextRessFault);
  if (!r.Enabled()) return std::string(kRessTextOutOfOrder);
  if (r.Witness()) return Lang(kTextRessAlarm);
  return {};
}

THTMLGridRessource::THTMLGridRessource(THTMLBuffer* page, TNod* node, int32_t mode,
                                       const TAttribSet& view_groups,
                                       const TAttribSet& command_groups, bool allow_ack,
                                       bool show_faults, bool show_folders, bool choice_links,
                                       bool page_button, int32_t page_size,
                                       TGridActorContext* context)
    : THTMLGrid(page, node, context, page_size, false, 0, 0),
      Mode(mode),
      ViewGroups(view_groups),
      CommandGroups(command_groups),
      AllowAck(allow_ack),
      ShowFaults(show_faults),
      ShowFolders(show_folders),
      ChoiceLinks(choice_links),
      PageButton(page_button) {
  // The page may be null, as when a grid is used only for its list or export; then there is no
  // zone filter. A zone found here also adds a column below and is repeated in the acknowledge
  // address.
  if (THTMLBuffer* page = Buffer()) {
    Zone = page->QueryParamNod("ZONE", TNodAttribZone::StaticClass());
    if (Zone != nullptr) ZoneQuery = StrLeft(QueryPairNod("ZONE", Zone), 127);
  }
  // Derives the name from the node's id as eight hex digits, so id 18 gives "ZN00000012"; a null
  // node counts as id 0.
  GridName = "ZN" + IntToHexText(uint32_t(node != nullptr ? node->NodId() : 0), 8);
  const TNodProcess* process = ProcessNode();
  const bool vumnet = process != nullptr && process->Option(kProcOptVumoNet);
  // The optional columns depend on the process option, the zone and the page button. WriteRow
  // makes the same choices for its cells, so a column added here needs its cell there at the same
  // place.
  AddColumn(-1, 2, {}, false, false, 0);
  AddColumn(-1, 1, {}, false, false, kRessFieldIcon);
  if (vumnet && context == nullptr) AddColumn(30, 1, kRessTextRess, true, true, kRessFieldVumNet);
  AddColumn(-33, 1, Lang(kTextLegend), true, true, kRessFieldCaption);
  AddColumn(-33, 1, Lang(kTextStatus), false, false, 0);
  if (Zone != nullptr) AddColumn(-50, 1, Lang(kTextZone), true, false, kRessFieldZone);
  if (PageButton) AddColumn(-3, 2, {}, false, false, 0);
}

bool THTMLGridRessource::Lists(TNod* node) const {
  // Sub-folders depend on ShowFolders alone; mode, zone, group and site filters do not apply to
  // them.
  if (IsSubFolder(node)) return ShowFolders;
  TNodRess* r = AsRess(node);
  if (r == nullptr) return false;
  if (Zone != nullptr) {
    const TNod* zone = r->Zone();
    // A resource in a zone below the requested one is listed too. One without a zone drops out as
    // soon as a zone is requested.
    if (zone == nullptr || !zone->IsWithin(Zone)) return false;
  }
  // Refuses when both sides are equal. In the disabled mode an enabled resource gives true == true
  // and is dropped; in the other modes a disabled one gives false == false and is dropped.
  if ((Mode == kRessGridDisabled) == r->Enabled()) return false;
  if (!ShowFaults && r->Fault()) return false;
  if (Mode == kRessGridWitness && !r->Witness()) return false;
  if (Mode == kRessGridNotAcknowledged && (!r->Witness() || r->WAck())) return false;
  TAttribSet groups;
  r->GetGroupSet(groups);
  // An empty ViewGroups shares no member with anything, so it lists no resource at all.
  if (!AttribSetOverlaps(groups, ViewGroups)) return false;
  if (!SiteFilter.empty()) {
    const TNod* site = RessSiteOf(r);
    if (site == nullptr || !StrSameText(site->FullPath(), SiteFilter)) return false;
  }
  return true;
}

// Both walks visit TNodMajor nodes and leave the choice to Lists. The first stays among the direct
// children; the second goes through the whole subtree, with top passed along as its limit.
void THTMLGridRessource::Fill() {
  TNod* top = Node();
  if (top == nullptr) return;
  NeedRowList(0);
  const TNodClass& major = TNodMajor::StaticClass();
  if (ShowFolders) {
    for (TNod* n = top->FirstChildOfClass(major); n != nullptr; n = n->NextSiblingOfClass(major))
      if (Lists(n)) AddRow(n);
    return;
  }
  for (TNod* n = top->NextInTreeOfClass(top, major); n != nullptr; n = n->NextInTreeOfClass(top, major))
    if (Lists(n)) AddRow(n);
}

std::string THTMLGridRessource::GetCellText(void* row, int32_t field_id) {
  TNod* node = static_cast<TNod*>(row);
  if (node == nullptr) return {};
  switch (field_id) {
    case kRessFieldSite: return SiteCaption(node);
    case kRessFieldCaption: return node->GetCaption();
    case kRessFieldVumNet:
      if (TNodRess* r = AsRess(node)) return VumNetText(*r);
      return {};
    case kRessFieldZone:
      if (TNodRess* r = AsRess(node); r != nullptr && r->Zone() != nullptr)
        return r->Zone()->GetCaption();
      return {};
    default: return THTMLGrid::GetCellText(row, field_id);
  }
}

// The result is a code, not a sign: 1 puts a after b, 2 puts it before. VumNet numbers are
// compared as numbers, so 12 against 900 gives 2. Captions use the locale's order, and columns
// without a case here, such as the zone, go to the base class's text comparison.
int THTMLGridRessource::CompareRows(void* a, void* b, int32_t field_id) {
  TNod* x = static_cast<TNod*>(a);
  TNod* y = static_cast<TNod*>(b);
  switch (field_id) {
    case kRessFieldSite: return CompareTextLocale(SiteCaption(x), SiteCaption(y));
    case kRessFieldVumNet: {
      const int32_t p = VumNetOrder(x), q = VumNetOrder(y);
      return p == q ? kCompareEqual : p > q ? 1 : 2;
    }
    case kRessFieldCaption:
      return CompareTextLocale(x->GetCaption(), y->GetCaption());
    default: return CompareRowText(a, b, field_id);
  }
}

// Tests the command groups rather than the view groups, so a resource can be visible in the grid
// without offering acknowledgement.
bool THTMLGridRessource::MayAcknowledge(TNodRess* r) const {
  if (r == nullptr || !AllowAck || r->WAck()) return false;
  TAttribSet groups;
  r->GetGroupSet(groups);
  return AttribSetOverlaps(groups, CommandGroups);
}

void THTMLGridRessource::WriteStateCell(TNod* node) {
  THTMLBuffer* page = Buffer();
  const char* open = framed_cells_ ? "<td align=\"center\" style=\"border-right:1px solid grey;\">"
                                   : "<td align=\"center\">";
  page->WriteMarkup(open);
  TNodRess* r = AsRess(node);
  // A sub-folder has no state, but its empty cell is still written to keep the later cells under
  // their headings.
  if (r == nullptr) {
    page->WriteMarkup("</td>");
    return;
  }
  const std::string hint = Lang(r->StateTextId());
  if (MayAcknowledge(r)) {
    // With an actor context the link goes through that context; otherwise the cell builds its own
    // POST.
    if (const TGridActorContext* ctx = ActorContext()) {
      ctx->HtmlItemLink(*page, kRessAckItemKind);
      page->WriteLibImageHint(r->StatePictureId(), hint);
      page->EndLink();
    } else {
      // Acknowledging changes the resource: a POST with the token.
      std::string query = QueryPair("ItemAck", node->FullPath());
      // Carries the zone along so that the page answering the acknowledgement keeps the same
      // filter.
      if (!ZoneQuery.empty()) query += "&" + ZoneQuery;
      const std::string url = page->NodURL(Node(), page->Arg, query);
      // The image tag is left open here; the next write adds the title and the click script and
      // closes it.
      page->BeginImageTag(r->StatePictureId());
      page->WriteMarkup(" title=\"" + HtmlEscapeText(hint) +
                        "\" class=\"RessAck\" style=\"cursor:pointer;\" onclick=\"" +
                        set_pages::PostOnClick(*page, url, {}) + "\">");
    }
  } else {
    page->WriteLibImageHint(r->StatePictureId(), hint);
  }
  page->WriteMarkup("</td>");
}

void THTMLGridRessource::WriteIconCell(TNod* node) {
  THTMLBuffer* page = Buffer();
  // With folders shown, a row that has resources directly below it links to its own status list.
  // This holds for a resource with children as well as for a sub-folder.
  if (ShowFolders && HasRessChild(node)) {
    page->WriteToolLinkCell(node, kRessArgStatusList, {}, node->IconID(), kTextRessSubResources, {});
    return;
  }
  if (!ShowFolders && ChoiceLinks) {
    page->WriteMarkup("<td>");
    WriteChoiceLink(*page, TNodFolderRessource::Instance(), node, node->GetCaption(),
                    node->IconID(), 0);
    page->WriteMarkup("</td>");
    return;
  }
  page->WriteMarkup("<td align=\"center\">");
  page->WriteLibImage(node->IconID());
  page->WriteMarkup("</td>");
}

void THTMLGridRessource::WritePageButtonCell(TNodRess* r) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  if (r != nullptr && r->Info() != nullptr) {
    int width = 0, height = 0;
    r->DefaultPageSize(width, height);
    // Two layers of escaping are needed: the address sits in a script string, and the whole script
    // then sits in an HTML attribute.
    const std::string script =
        OpenSubWindowScript(JSEscapeUrl(NodPathURL(*page, r->Info(), kRessArgInfoPage)), "WMain",
                            int16_t(width), int16_t(height), false, false);
    page->BeginImageTag(kRessPicInformation);
    page->WriteMarkup(" title=\"" + HtmlEscapeText(Lang(kTextInformation)) +
                      "\" style=\"cursor:pointer;\" onclick=\"" + HtmlAttrEscapeRaw(script) +
                      "\">");
  }
  page->WriteMarkup("</td>");
}

void THTMLGridRessource::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNod* node = static_cast<TNod*>(row);
  if (page == nullptr || node == nullptr) return;
  // The row's links need NOD set to this node. The query is put back at the end, otherwise this
  // row's NOD would remain in addresses written after it.
  const std::string saved_query = page->QueryText;
  // Must be set before the state cell is written, because that cell reads it to choose its
  // borders.
  framed_cells_ = page->SmallScreen;
  WriteRowStart();
  page->SetQueryParamNod("NOD", node);
  WriteStateCell(node);
  WriteIconCell(node);
  TNodRess* r = AsRess(node);
  // Asks the grid whether the VumNet column was added instead of repeating the constructor's
  // conditions, so cell and heading cannot disagree.
  if (SortableColumnOf(kRessFieldVumNet) != 0) {
    page->WriteMarkup("<td>");
    if (r != nullptr) page->WriteText(VumNetText(*r));
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup(framed_cells_ ? "<td class=\"nobr\" style=\"border-left:1px solid grey;"
                                    "border-right:1px solid grey;\">"
                                  : "<td class=\"nobr\">");
  page->WriteText(node->GetCaption());
  page->WriteMarkup(framed_cells_ ? "</td><td style=\"border-right:1px solid grey;\">" : "</td><td>");
  if (r != nullptr) WriteRessValue(*page, *r);
  page->WriteMarkup("</td>");
  if (Zone != nullptr) {
    page->WriteMarkup("<td>");
    if (r != nullptr && r->Zone() != nullptr) page->WriteText(r->Zone()->GetCaption());
    page->WriteMarkup("</td>");
  }
  if (PageButton) WritePageButtonCell(r);
  page->WriteMarkup("</tr>");
  page->QueryText = saved_query;
}

void WriteRessValue(THTMLBuffer& page, TNodRess& resource) {
  if (resource.SpriteChild() == nullptr) {
    page.WriteText(resource.StatusValueText());
    return;
  }
  resource.UpdateSprite(page);
}

namespace {

// The grid of one resource: the resource itself as its only row.
class THTMLGridRessourceRow final : public THTMLGridRessource {
 public:
  using THTMLGridRessource::THTMLGridRessource;
  // Bypasses Lists, so the row appears whatever the resource's state, and the empty group sets
  // passed by HtmlRessGridRow do not hide it.
  void Fill() override {
    NeedRowList(0);
    if (Node() != nullptr) AddRow(Node());
  }
};

}  // namespace

void HtmlRessGridRow(THTMLBuffer& page, TNodRess& resource) {
  // Freed with the page's controls.
  auto* grid = new THTMLGridRessourceRow(&page, &resource, kRessGridAll, {}, {}, false, false,
                                         false, false, false, 0, nullptr);
  grid->ShowFilter = false;
  grid->ShowPager = false;
  grid->FullHeight = false;  // the settings rows follow it
  // Prepare has to come before Render, and after the display switches are set.
  grid->Prepare();
  grid->Render();
}

void THTMLGridRessource::ExportText(TBuffer& buffer) {
  std::string head = Lang(kTextLegend) + "\t" + Lang(kTextStatus) + "\t" + Lang(kTextInformation);
  if (Zone != nullptr) head += "\t" + Lang(kTextRessZones);
  buffer.AppendStr(head + "\r\n");
  // Without a row list the export is the header line alone.
  if (!rows_) return;
  for (int32_t i = 1; i <= rows_->Count(); ++i) {
    TNodRess* r = AsRess(static_cast<TNod*>(rows_->Item(i)));
    // Sub-folders may be among the rows but get no line in the export.
    if (r == nullptr) continue;
    std::string line = ExportField(r->Title()) + "\t" + ExportField(r->StatusValueText()) + "\t" +
                       ExportField(RessExportInfo(*r));
    // Written for resources without a zone too, as an empty field, so each line has as many fields
    // as the header.
    if (Zone != nullptr)
      line += "\t" + ExportField(r->Zone() != nullptr ? r->Zone()->GetCaption() : std::string());
    buffer.AppendStr(line + "\r\n");
  }
}
