/*
 * Draws the table of resource states, for a page or for a synoptic actor, and exports it as text.
 * Fill has the folder select the rows; in page mode it first takes root, class, zone, equipment
 * and filter word from query and session, otherwise it uses the fields as they stand. WriteRow
 * then draws a row by passing each column's FieldId to WriteCell. GRSCellText supplies the text
 * for cells, export and several sort orders, so a change there shows in all of them. On a page the
 * flag cell posts an acknowledgement that ApplyPageAck carries out; an actor gets item links
 * instead.
 */
#include "trends/status/status_grid.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/ie_site.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_info.h"
#include "resources/ress_tele_site.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/system/process_node.h"
#include "tree/users/user.h"
#include "trends/status/status_filter.h"
#include "trends/status/status_pref.h"
#include "trends/status/status_user.h"
#include "web/gui/gui_node.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// The resource-number column's heading.
constexpr uint32_t kTextResourceNumber = 281905;  // "Numéro de ressource"

constexpr uint32_t kPicNoResource = 5891;
constexpr uint32_t kPicProperty = 17450;
constexpr uint32_t kPicInformation = 357116;
constexpr uint32_t kPicEvents = 71709;
constexpr uint32_t kPicSiteLink = 356931;
constexpr uint32_t kPicSynLink = 155643;
constexpr uint32_t kPicManual = 357250;
constexpr uint32_t kPicAutomatic = 357439;
constexpr uint32_t kPicBack = 16788;
constexpr uint32_t kTextProperty = 21583;
constexpr uint32_t kGridTextLog = 15850;
constexpr uint32_t kTextSiteLink = 135868;
constexpr uint32_t kTextSynLink = 135985;
constexpr uint32_t kTextManual = 280209;
constexpr uint32_t kTextAutomatic = 280328;
constexpr uint32_t kTextSubResources = 142230;
constexpr uint32_t kTextBack = 17019;
constexpr int32_t kArgInfoProperties = 10;
constexpr int32_t kArgInfoNotes = 21;
constexpr int32_t kArgInfoEvents = 6;
// Only a sort key for CompareRows; it is not shown in a cell.
constexpr int32_t kNegativeNumberOrder = 10000;

// Rows are the entries the folder's selection made: TObject pointers.
TNod* RowNod(void* p) { return p != nullptr ? static_cast<TNod*>(static_cast<TObject*>(p)) : nullptr; }
// False also when there is no process node; number cells and exported number fields then stay
// empty.
bool Numbering() {
  const TNodProcess* process = ProcessNode();
  return process != nullptr && process->Option(kProcOptVumoNet);
}

// The nodes a list may start from. ReadPageKeys fetches its nodes as plain TNod, so this test is
// what narrows them to usable kinds; null gives false.
bool IsListRoot(const TNod* n) {
  return n != nullptr && (NodCast<TNodFolderRessource>(const_cast<TNod*>(n)) != nullptr ||
                          n->IsA(TNodSet::StaticClass()) || n->IsA(TNodRess::StaticClass()) ||
                          n->IsA(TNodRessFolder::StaticClass()));
}

// An absolute or library URL stays; another gets the session prefix.
std::string SiteURL(const THTMLBuffer& page, std::string_view url) {
  const std::string lower = StrLower(url.substr(0, std::min<size_t>(url.size(), 4)));
  if (lower == "http" || lower == "/lib") return std::string(url);
  return AddSessionPrefix(page, url);
}

std::string ZoneCaption(TNodRess& r) { return r.Zone() != nullptr ? r.Zone()->GetCaption() : ""; }

std::string MemberCaption(const TNod* folder, int32_t m) {
  if (folder == nullptr || m < 0) return {};
  return AttribMemberCaption(folder, m);
}

// Zero stands for no date and gives an empty text; other values are taken as UTC and shown in
// local time.
std::string LocalDate(uint32_t utc) {
  if (utc == 0) return {};
  return FormatSecs(KernelClock().UTCToLocal(int32_t(utc)), 2);
}

}  // namespace

// Works in two passes. The first switch answers columns that need no resource or test for one
// themselves; after it, a node that is no resource returns empty, so the second switch may use r
// without a null test. Fields without a text, such as the icon columns, give an empty string.
std::string GRSCellText(TNod* node, int32_t field_id) {
  if (node == nullptr) return {};
  TNodRess* r = NodCast<TNodRess>(node);
  switch (field_id) {
    case kGRSColKind: return NodClassLabel(node->Class());
    case kGRSColLegend: return node->GetCaption();
    case kGRSColRessNum:
      // Number 123 reads "R123"; a negative number means none and leaves the text empty.
      return r != nullptr && r->VNNumber() >= 0 ? "R" + IntToTextPadded(r->VNNumber(), 3) : "";
    default: break;
  }
  if (r == nullptr) return {};
  switch (field_id) {
    case kGRSColStatus: return r->StatusValueText();
    case kGRSColSite: {
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      return folder != nullptr ? folder->SiteCaptionOf(r) : std::string();
    }
    case kGRSColZone: return ZoneCaption(*r);
    case kGRSColClass: return MemberCaption(TNodAttribFolderClass::Instance(), r->ClassNumber());
    case kGRSColEquipment:
      return MemberCaption(TNodAttribFolderEquipment::Instance(), r->Equipment());
    case kGRSColDateA: return LocalDate(r->LastAppearance());
    case kGRSColDateD: return LocalDate(r->LastDisappearance());
    case kGRSColDuration:
      // A duration exists only once the last appearance has ended. Appearance 1000 and
      // disappearance 1090 give 90 seconds; appearance 2000 with disappearance 1090 means the
      // resource has appeared again since, so the text stays empty.
      if (r->LastAppearance() != 0 && r->LastDisappearance() > r->LastAppearance())
        return FormatSecs(int32_t(r->LastDisappearance() - r->LastAppearance()), 12);
      return {};
    case kGRSColRefresh: {
      // A remote site's last good exchange (local time).
      const auto* site = NodCast<TNodRessIESite>(r);
      // No UTC conversion here, unlike the two date columns: the value is local already and
      // LocalDate would shift it a second time.
      return site != nullptr && site->DateExchange() != 0 ? FormatSecs(site->DateExchange(), 2)
                                                          : std::string();
    }
    default: return {};
  }
}

// The two group sets do different work: view_groups limits the rows Fill selects, command_groups
// the rows whose flag can be acknowledged. A context makes the links actor item links; page_mode
// makes Fill read the page's keys.
THTMLGridRessStatus::THTMLGridRessStatus(THTMLBuffer* page, TNodFolderRessource* folder,
                                         const TAttribSet& command_groups,
                                         const TAttribSet& view_groups, bool page_mode,
                                         int32_t page_size, TGridActorContext* context)
    : THTMLGrid(page, folder, context, page_size, false, 0, 0),
      Folder(folder),
      ViewGroups(view_groups),
      CommandGroups(command_groups),
      PageMode(page_mode) {
  ShowFilter = false;
}

// The kind n picks the width, alignment and sorting from the table and also becomes the column's
// FieldId, on which WriteCell, GRSCellText and CompareRows switch.
void THTMLGridRessStatus::AddPrefColumn(int n) {
  struct TDef {
    int32_t Width;
    uint8_t Align;
    bool Sortable;
  };
  // Indexed by column kind, so the order must follow the kGRSCol numbers; entry 0 only fills the
  // place, since kind 0 is refused below. If kGRSColumnKinds grows without a new entry here, the
  // new kind silently gets width 0 and no sorting.
  static constexpr TDef kDefs[kGRSColumnKinds] = {
      {0, 0, false},    {-1, 2, false},   {-1, 2, false},  {-1, 2, false},  {-1, 2, false},
      {-1, 2, false},   {-1, 2, false},   {-1, 2, false},  {-1, 2, false},  {-35, 1, false},
      {-20, 1, true},   {-5, 1, true},    {-20, 1, true},  {-20, 1, true},  {-20, 1, true},
      {-10, 1, false},  {-5, 1, false},   {-10, 1, false}, {-12, 1, false}, {-12, 1, false},
      {-12, 1, false},  {-12, 1, false}};
  if (n < 1 || n >= kGRSColumnKinds) return;
  std::string caption;
  // Kinds numbered below kGRSColKind keep an empty heading, apart from the number column, whose
  // text does not come from GRSColumnCaption.
  if (n == kGRSColRessNum)
    caption = Lang(kTextResourceNumber);
  else if (n >= kGRSColKind)
    caption = Lang(GRSColumnCaption(n));
  AddColumn(kDefs[n].Width, kDefs[n].Align, caption, kDefs[n].Sortable, false, n);
}

// Decides whether WriteFlag offers the acknowledgement. The alarm state, the resource's groups and
// the user's right to command must all agree; a grid without resource columns offers none.
bool THTMLGridRessStatus::MayAcknowledge(TNodRess* r) const {
  if (r == nullptr || NoResourceColumns) return false;
  // Alarm states 1 (active) and 3 (gone, not acknowledged) wait for it.
  if (r->StatusID() != 1 && r->StatusID() != 3) return false;
  TAttribSet groups;
  r->GetGroupSet(groups);
  if (!AttribSetOverlaps(groups, CommandGroups)) return false;
  THTMLBuffer* page = Buffer();
  return page != nullptr && r->MayCommand(page->UserLevel, UserOf(*page));
}

// Carries out the acknowledgement posted by a flag cell. The groups and the user's right are
// tested here again, because the request arrives apart from the drawing that offered it. Call it
// before Fill if the rows are to reflect the new state.
void THTMLGridRessStatus::ApplyPageAck(THTMLBuffer& page, const TAttribSet& command_groups) {
  if (!page.HasQueryParam(kGRSAckKey)) return;
  auto* r = NodCast<TNodRess>(page.QueryParamNod(kGRSAckKey, TNodRess::StaticClass()));
  // Removed before any of the tests, so a refused request does not leave the key in the page's
  // query either.
  page.DeleteQueryParam(kGRSAckKey);
  // Acknowledging changes the resource, so merely opening a URL that holds the key must have no
  // effect.
  if (!page_access::IsGenuinePost(page)) return;
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (r == nullptr || folder == nullptr || !r->IsWithin(folder)) return;
  TAttribSet groups;
  r->GetGroupSet(groups);
  if (!AttribSetOverlaps(groups, command_groups) || !r->MayCommand(page.UserLevel, UserOf(page)))
    return;
  r->Acknowledge();
}

// A value in the query goes before the one kept in the session. The results land in the fields
// that Fill copies into its selection. Only the root choice is written back to the session here;
// the other values are just read.
void THTMLGridRessStatus::ReadPageKeys(THTMLBuffer& page) {
  // The root: a stored "ItemSet" node, else the class chosen, else every
  // resource of the folder.
  Root = nullptr;
  Children = false;
  // A key that yields no valid root clears the stored one, which brings the page back to the whole
  // folder.
  if (page.HasQueryParam("ItemSet")) {
    TNod* n = page.QueryParamNod("ItemSet", TNod::StaticClass());
    if (IsListRoot(n))
      page.SetSessVarNod("ItemSet", n);
    else
      page.DeleteSessVar("ItemSet");
  }
  // Read back after the update above, so a root from the query and one from an earlier request
  // take the same path.
  TNod* stored = page.GetSessVarNod("ItemSet", nullptr, TNod::StaticClass());
  if (IsListRoot(stored)) {
    Root = stored;
    // A folder or resource lists its direct children; a node set does not, and neither does the
    // whole folder in the other branch.
    Children = !stored->IsA(TNodSet::StaticClass());
    // A stored root and a stored class exclude each other: the class goes, so it cannot return
    // once the root is cleared.
    page.DeleteSessVar("VODClass");
  } else {
    ClassId = page.HasQueryParam("VODClass") ? page.GetQueryParamInt("VODClass")
                                              : page.GetSessVarInt("VODClass", 0);
    Root = Folder;
    Children = false;
  }
  // Equipment and zone.
  const int32_t equipment = page.HasQueryParam("GRSEquipment")
                                ? page.GetQueryParamInt("GRSEquipment")
                                : page.GetSessVarInt("GRSEquipment", -1);
  // -1 means no equipment filter. 0 is a real choice, hence the test for >= 0 further down.
  Equipment = int16_t(equipment);
  TNod* zone = page.QueryParamNod("ItemZone", TNodAttribZone::StaticClass());
  if (zone == nullptr) zone = page.GetSessVarNod("ItemZone", nullptr, TNodAttribZone::StaticClass());
  Zone = zone;
  // The word: the panel's, then the pairs of the query.
  uint16_t word = uint16_t(std::clamp(page.GetSessVarInt("GRSOption", 0), 0, 65535));
  // Pairs are applied in table order, alarm before active and acknowledgement. If the query asks
  // for both, the later pair wins: from word 0, alarm 2 sets bit 9, then active 1 clears it and
  // leaves bit 12 alone.
  for (int i = 0; i < kGRSPairCount; ++i)
    if (page.HasQueryParam(kGRSFilterPairs[i].Key))
      word = GRSApplyPair(word, i, page.GetQueryParamInt(kGRSFilterPairs[i].Key));
  // Any filter also keeps resource folders out. Equipment is held outside the word, so it needs
  // its own case: word 0 with equipment 0 becomes 1, while word 0 with equipment -1 stays 0 and
  // folders remain listed.
  if (word != 0)
    word |= kGRSNoFolders;
  else if (Equipment >= 0)
    word = kGRSNoFolders;
  Filter = word;
}

// Copies the grid's fields into a selection; the folder fills rows_ from it and returns the title.
// Without a node or folder it returns early and leaves earlier rows and title as they were.
void THTMLGridRessStatus::Fill() {
  if (Node() == nullptr || Folder == nullptr) return;
  THTMLBuffer* page = Buffer();
  if (PageMode && page != nullptr) ReadPageKeys(*page);
  Title.clear();
  TRessSelection sel;
  sel.Filter = Filter;
  sel.Root = Root;
  sel.DirectChildren = Children;
  // Class 0 means none was chosen: the selection then uses kClassIdRessBase, and StrictClass has
  // no effect.
  sel.ClassId = ClassId != 0 ? ClassId : kClassIdRessBase;
  sel.ExactClass = StrictClass && ClassId != 0;
  // Intersecting the set with itself simply copies it into the selection.
  AttribSetIntersect(ViewGroups, ViewGroups, sel.Groups);
  sel.ZoneNode = Zone;
  sel.Equipment = Equipment;
  sel.Sites = SiteFlag;
  sel.Single = Single;
  Title = Folder->SelectRessources(rows_, sel);
  if (Title.size() > 255) Title.resize(255);
}

// With NoResourceColumns set this gives null even for a resource, so WriteCell treats each row as
// a plain node.
TNodRess* THTMLGridRessStatus::RowRess(TNod* node) const {
  return NoResourceColumns ? nullptr : NodCast<TNodRess>(node);
}

std::string THTMLGridRessStatus::GetCellText(void* row, int32_t field_id) {
  return GRSCellText(RowNod(row), field_id);
}

int THTMLGridRessStatus::CompareRows(void* a, void* b, int32_t field_id) {
  TNod* x = RowNod(a);
  TNod* y = RowNod(b);
  switch (field_id) {
    case kGRSColKind:
    case kGRSColLegend:
    case kGRSColStatus:
    case kGRSColSite:
      return CompareTextLocale(GRSCellText(x, field_id), GRSCellText(y, field_id));
    // Compared as numbers, not as text. A node that is no resource counts as 0 and a negative
    // number as 10000, so a folder, number 12 and number -1 sort in that order.
    case kGRSColRessNum: {
      const auto order = [](TNod* n) {
        auto* r = NodCast<TNodRess>(n);
        if (r == nullptr) return int32_t(0);
        return r->VNNumber() < 0 ? kNegativeNumberOrder : int32_t(r->VNNumber());
      };
      const int32_t p = order(x), q = order(y);
      // The result is a code, not a sign: 1 when the first is greater, 2 when it is smaller.
      // Numbers 7 and 3 give 1.
      return p == q ? kCompareEqual : p > q ? 1 : 2;
    }
    default: return THTMLGrid::CompareRows(a, b, field_id);
  }
}

// For an actor, the heading of the type-icon column becomes the link one level up, the counterpart
// of the enter link in WriteTypeIcon. On a page the ordinary heading is drawn.
void THTMLGridRessStatus::WriteHeaderCell(int n) {
  const TGridColumn* column = Column(n);
  const TGridActorContext* ctx = ActorContext();
  if (ctx != nullptr && column != nullptr && column->FieldId == kGRSColIconRess) {
    THTMLBuffer* page = Buffer();
    page->WriteMarkup("<th align=\"center\">");
    ctx->HtmlItemLink(*page, kGRSItemUp);
    page->WriteLibImageHint(kPicBack, Lang(kTextBack));
    page->EndLink();
    page->WriteMarkup("</th>");
    return;
  }
  THTMLGrid::WriteHeaderCell(n);
}

void THTMLGridRessStatus::WriteTypeIcon(TNod* node) {
  THTMLBuffer* page = Buffer();
  const bool has_children = node->FirstChildOfClass(TNodRess::StaticClass()) != nullptr ||
                            node->FirstChildOfClass(TNodRessFolder::StaticClass()) != nullptr;
  // The icon stays plain when there is nothing below the node, when the grid shows a single
  // resource, or when neither root nor class is set. ReadPageKeys leaves a root set, so that last
  // case concerns grids outside page mode.
  if ((Root == nullptr && ClassId == 0) || !has_children || Single) {
    page->WriteMarkup("<td align=\"center\">");
    page->WriteLibImageHint(node->IconID(), NodClassLabel(node->Class()));
    page->WriteMarkup("</td>");
    return;
  }
  if (const TGridActorContext* ctx = ActorContext()) {
    page->WriteMarkup("<td align=\"center\">");
    ctx->HtmlItemLink(*page, kGRSItemEnter);
    page->WriteLibImageHint(node->IconID(), Lang(kTextSubResources));
    page->EndLink();
    page->WriteMarkup("</td>");
    return;
  }
  // On a page the link names the node in "ItemSet", which ReadPageKeys takes as the new root on
  // the next request.
  page->WriteToolLinkCell(Node(), page->Arg, {}, node->IconID(), kTextSubResources,
                          QueryPair("ItemSet", node->FullPath()));
}

// The state picture comes in three forms: plain when the user may not acknowledge, an item link
// for an actor, and otherwise a picture whose click posts the key that ApplyPageAck reads.
void THTMLGridRessStatus::WriteFlag(TNodRess* r) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  if (r != nullptr) {
    const std::string hint = Lang(r->StateTextId());
    if (!MayAcknowledge(r)) {
      page->WriteLibImageHint(r->StatePictureId(), hint);
    } else if (const TGridActorContext* ctx = ActorContext()) {
      ctx->HtmlItemLink(*page, kGRSItemAck);
      page->WriteLibImageHint(r->StatePictureId(), hint);
      page->EndLink();
    } else {
      // Acknowledging changes the resource: a POST carrying the token.
      const std::string url = page->NodURL(Node(), page->Arg, QueryPair(kGRSAckKey, r->WebPath()));
      // BeginImageTag leaves the tag open; the attributes and the closing bracket are written
      // after it.
      page->BeginImageTag(r->StatePictureId());
      page->WriteMarkup(" title=\"" + HtmlEscapeText(hint) +
                        "\" class=\"RessAck\" style=\"cursor:pointer;\" onclick=\"" +
                        set_pages::PostOnClick(*page, url, {}) + "\">");
    }
  }
  page->WriteMarkup("</td>");
}

// The picture opens a page of the resource's info node, chosen by arg, in a window of the
// resource's default size. Without an info node the cell is still written, but empty, so later
// columns keep their place.
void THTMLGridRessStatus::WriteInfoPageIcon(TNodRess* r, int32_t arg, uint32_t picture,
                                            uint32_t title_id) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  if (r != nullptr && r->Info() != nullptr) {
    int width = 0, height = 0;
    r->DefaultPageSize(width, height);
    // The URL is escaped for the script string first and the whole script for the attribute
    // afterwards. The browser undoes these in reverse, so the order must stay.
    const std::string script =
        OpenSubWindowScript(JSEscapeUrl(NodPathURL(*page, r->Info(), arg)), "WMain", int16_t(width),
                            int16_t(height), false, false);
    page->BeginImageTag(picture);
    page->WriteMarkup(" title=\"" + HtmlEscapeText(Lang(title_id)) +
                      "\" style=\"cursor:pointer;\" onclick=\"" + HtmlAttrEscapeRaw(script) + "\">");
  }
  page->WriteMarkup("</td>");
}

// Writes the image alone: the caller supplies the cell around it, whereas WriteInfoPageIcon writes
// its own.
void THTMLGridRessStatus::WriteScriptIcon(uint32_t picture, uint32_t title_id,
                                          const std::string& url) {
  THTMLBuffer* page = Buffer();
  page->BeginImageTag(picture);
  const std::string script = "window.open('" + JSEscapeUrl(url) + "')";
  page->WriteMarkup(" title=\"" + HtmlEscapeText(Lang(title_id)) +
                    "\" style=\"cursor:pointer;\" onclick=\"" + HtmlAttrEscapeRaw(script) + "\">");
}

void THTMLGridRessStatus::WriteNumber(TNodRess* r) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td>");
  if (r != nullptr && Numbering()) {
    const std::string value = GRSCellText(r, kGRSColRessNum);
    // Only a page shown to a user of level 3 or more gets an input field; an actor shows plain
    // text at any level. The node id in the field's name tells the rows apart.
    if (page->UserLevel >= 3 && ActorContext() == nullptr) {
      page->WriteMarkup("<input type=\"text\" name=\"C_" + IntToTextPadded(r->NodId(), 8) +
                        "\" value=\"" + HtmlEscapeText(value) + "\" size=\"4\" style=\"" +
                        InputStyleFor(*page, 0) + "\">");
    } else {
      page->WriteText(value);
    }
  }
  page->WriteMarkup("</td>");
}

// Each path must write exactly one cell, or the rest of the row slips out from under its headings.
void THTMLGridRessStatus::WriteCell(TNod* node, int32_t field_id) {
  THTMLBuffer* page = Buffer();
  TNodRess* r = RowRess(node);
  const bool resource_column = field_id != kGRSColIconRess && field_id != kGRSColKind &&
                               field_id != kGRSColLegend;
  // Lets the icon branches below, such as kGRSColIconSyn, use r without a null test. A column
  // numbered after kGRSColIconManuel is not covered and must handle null itself, as the sprite and
  // number columns do.
  if (resource_column && r == nullptr && field_id <= kGRSColIconManuel) {
    page->WriteMarkup("<td align=\"center\">");
    page->WriteLibImage(kPicNoResource);
    page->WriteMarkup("</td>");
    return;
  }
  switch (field_id) {
    case kGRSColIconRess: WriteTypeIcon(node); return;
    case kGRSColIconFlag: WriteFlag(r); return;
    case kGRSColIconProperty: WriteInfoPageIcon(r, kArgInfoProperties, kPicProperty, kTextProperty); return;
    case kGRSColIconNote: WriteInfoPageIcon(r, kArgInfoNotes, kPicInformation, kTextInformation); return;
    case kGRSColIconEvent: WriteInfoPageIcon(r, kArgInfoEvents, kPicEvents, kGridTextLog); return;
    case kGRSColIconInfoLink: {
      page->WriteMarkup("<td align=\"center\">");
      TNod* url = r->Info() != nullptr ? r->Info()->PropertyNode(kRessInfoPropURL) : nullptr;
      const std::string text = url != nullptr ? url->AsText() : std::string();
      if (!text.empty()) WriteScriptIcon(kPicSiteLink, kTextSiteLink, SiteURL(*page, text));
      page->WriteMarkup("</td>");
      return;
    }
    case kGRSColIconSyn: {
      page->WriteMarkup("<td align=\"center\">");
      if (TNod* syn = r->ResourceSynoptic())
        WriteScriptIcon(kPicSynLink, kTextSynLink, NodPathURL(*page, syn, 0));
      page->WriteMarkup("</td>");
      return;
    }
    case kGRSColIconManuel: {
      bool manual = false;
      // The return value tells whether there is a mode to show, and manual receives it.
      // WriteInfoPageIcon writes its own cell, so none is opened here.
      if (r->StateFlag(manual)) {
        WriteInfoPageIcon(r, kArgInfoProperties, manual ? kPicManual : kPicAutomatic,
                          manual ? kTextManual : kTextAutomatic);
      } else {
        page->WriteMarkup("<td></td>");
      }
      return;
    }
    case kGRSColSprite:
      page->WriteMarkup("<td>");
      if (r != nullptr) {
        // A resource without a sprite child still shows its status, as a text label.
        if (r->SpriteChild() != nullptr) {
          r->UpdateSprite(*page);
        } else {
          page->WriteLabel(r->StatusValueText(), true, true);
        }
      }
      page->WriteMarkup("</td>");
      return;
    case kGRSColRessNum: WriteNumber(r); return;
    default: break;
  }
  // Needed because GRSCellText casts the node itself: with NoResourceColumns set, r is null here,
  // yet a resource's zone or dates would still be filled in.
  const std::string text =
      (r == nullptr && resource_column) ? std::string() : GRSCellText(node, field_id);
  HtmlTextTd(*page, text);
}

void THTMLGridRessStatus::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNod* node = RowNod(row);
  if (page == nullptr || node == nullptr) return;
  WriteRowStart();
  // Must come before the cells: an actor's item links are given only an item number, and the row's
  // resource goes with them as "NOD".
  page->SetQueryParam("NOD", node->WebPath());
  // Columns are numbered from 1, the array from 0.
  for (int n = 1; n <= ColCount; ++n) WriteCell(node, Columns[n - 1].FieldId);
  page->WriteMarkup("</tr>");
}

// Writes a heading line and then one line for each row. Every field ends with a TAB, the last one
// too, so two columns give "a TAB b TAB" and the line end. Without rows only the headings are
// written.
void THTMLGridRessStatus::ExportText(TBuffer& buffer) {
  // Headings and rows must both use this test, or the fields would no longer match their headings.
  // It leaves out columns outside the range from kGRSColKind to kGRSColRefresh.
  const auto exported = [](int32_t id) { return id >= kGRSColKind && id <= kGRSColRefresh; };
  std::string head;
  for (int n = 1; n <= ColCount; ++n)
    if (exported(Columns[n - 1].FieldId)) head += Columns[n - 1].Caption + "\t";
  buffer.AppendStr(head + "\r\n");
  if (!rows_) return;
  const bool numbering = Numbering();
  for (int32_t i = 1; i <= rows_->Count(); ++i) {
    TNod* node = RowNod(rows_->Item(i));
    if (node == nullptr) continue;
    std::string line;
    for (int n = 1; n <= ColCount; ++n) {
      const int32_t id = Columns[n - 1].FieldId;
      if (!exported(id)) continue;
      std::string field;
      // With numbering off the number column stays in the export with empty fields, as its heading
      // has already been written.
      if (id != kGRSColRessNum || numbering) field = GRSCellText(node, id);
      // A field keeps to its column: no TAB or line end inside.
      for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
      line += field + "\t";
    }
    buffer.AppendStr(line + "\r\n");
  }
}
