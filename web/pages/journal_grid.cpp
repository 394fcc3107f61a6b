/*
 * Lists journal events as an HTML grid and also exports them as text, acknowledges them in bulk or
 * deletes them as the rows are drawn. The constructor settles what the viewer may do, Fill turns
 * the filter fields into a list of event ids, and the rows are pointers into that list, so an
 * event is read again by its id when it is drawn or exported. Columns carry a kind from
 * kColumnKinds, on which headings, cells and export fields are chosen. Anything that works on the
 * listed ids, such as AcknowledgeAll or ExportText, needs Fill to have run first.
 */
#include "web/pages/journal_grid.h"

#include <algorithm>
#include <iterator>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/links.h"
#include "tree/users/user.h"
#include "web/controls/grid_pref.h"
#include "web/gui/gui_node.h"
#include "web/pages/journal_pages_pref.h"
#include "web/pages/page_pictures.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The resource-number column's heading.
constexpr uint32_t kTextResourceNumber = 281905;  // "Numéro de ressource"

// Heads the acknowledge column in the export, where the grid's own column has no caption to offer.
constexpr uint32_t kTextAcknowledged = 5789;  // "Acquitté"
constexpr uint32_t kTextLinkToSite = 135868;
constexpr uint32_t kTextAckHint = 61824;
constexpr uint32_t kTextKillHint = 62019;
constexpr uint32_t kTextAckAllQuestion = 311665;
constexpr uint32_t kTextAckAllHint = 311938;
constexpr uint32_t kTextKillAllQuestion = 312102;
constexpr uint32_t kTextKillAllHint = 312375;

constexpr uint32_t kPicAcknowledge = 72011;
constexpr uint32_t kPicNote = 358192;
constexpr uint32_t kPicSiteLink = 356931;
constexpr uint32_t kPicAcknowledgeAll = 72133;
constexpr uint32_t kPicDeleteAll = 72431;

// Inside an actor: its element kinds for an event's action, acknowledge-all,
// delete-all and the export; the synoptic page's argument whose answer the
// actor writes whole.
constexpr int kActorItemEvent = 3;
constexpr int kActorItemAckAll = 4;
constexpr int kActorItemKillAll = 5;
constexpr int kActorItemExport = 2;
constexpr int32_t kArgActorAnswer = 13;

// The journal page's attached-files view and the information node's page.
constexpr int32_t kArgJournalFiles = 2;
constexpr int32_t kArgInfoPage = 10;
// What the grid reads of a resource: its information child and, there, the
// site address; its number as text.
constexpr int32_t kRessPropInfo = 24;
constexpr int32_t kRessPropNumber = 34;
constexpr int32_t kInfoPropURL = 1;
// The information node's alias to the resource's synoptic page.
constexpr int32_t kInfoPropSyn = 4;
constexpr uint32_t kTextLinkToSynoptic = 135985;
constexpr uint32_t kPicSynopticLink = 155643;
// The resource page's window unless a resource class sizes it otherwise.
constexpr int16_t kNoteWidth = 650;
constexpr int16_t kNoteHeight = 325;
constexpr uint32_t kGuiScripts = 32;
// Cut lengths of the legend and the status outside an actor.
constexpr int32_t kLegendCut = 60;
constexpr int32_t kStatusCut = 80;

std::string DateText(uint32_t secs) { return FormatSecs(int32_t(secs), 2); }

// A click script that posts to url with the session's request token.
std::string PostingScript(const THTMLBuffer& page, std::string_view url) {
  // Each value sits inside a single-quoted JavaScript literal, hence JSEscape on all of them. The
  // event key travels in the action's query string, which a POST keeps, while the token goes in
  // the body. The form is attached to the document before submit because browsers do not submit a
  // detached form.
  return "var f=document.createElement('form');f.method='post';f.action='" +
         JSEscape(url, false) +
         "';var i=document.createElement('input');i.type='hidden';i.name='" +
         JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
         "';f.appendChild(i);document.body.appendChild(f);f.submit();";
}

// Kind 0 looks up an event's equipment and kind 1 its class. A negative member means none and
// gives an empty caption without a lookup; a failed lookup also gives an empty one, whatever it
// left in the string.
std::string MemberCaption(int kind, int32_t member) {
  std::string caption;
  if (member < 0 || !JrnlLinks().MemberCaption(kind, member, caption)) caption.clear();
  return caption;
}

// How the grid declares a column kind.
struct TColumnKind {
  int Kind;
  // Handed to AddColumn unchanged, except that date columns use -1 on small screens.
  int32_t Width;
  uint8_t Align;  // 1 left, 2 center
  // AddPrefColumn can still withdraw sorting on small screens, but it never grants it where this
  // is false.
  bool Sortable;
  bool Filterable;
  bool IconColumn;  // no caption
};
constexpr uint8_t kLeft = 1;
constexpr uint8_t kCenter = 2;
// The order of entries has no effect on the grid, since lookups go by kind; the order of
// AddPrefColumn calls decides the columns. A kind without an entry here can be neither added nor
// exported.
constexpr TColumnKind kColumnKinds[] = {
    {kJrnlColID, -2, kLeft, true, false, false},
    {kJrnlColDateRec, -10, kCenter, true, false, false},
    {kJrnlColDateOrg, -10, kCenter, true, false, false},
    {kJrnlColURL, -2, kLeft, true, false, false},
    {kJrnlColSite, -10, kLeft, true, false, false},
    {kJrnlColCaption, 0, kLeft, true, true, false},
    {kJrnlColState, 0, kLeft, true, false, false},
    {kJrnlColKind, -2, kLeft, false, false, false},
    {kJrnlColFamily, -2, kLeft, true, true, false},
    {kJrnlColZone, -2, kLeft, true, true, false},
    {kJrnlColClass, -2, kLeft, true, true, false},
    {kJrnlColIconDiff, -2, kCenter, false, false, true},
    {kJrnlColToDo, -2, kLeft, true, false, false},
    {kJrnlColAckInfo, -2, kLeft, false, false, false},
    {kJrnlColAction, -2, kLeft, true, false, false},
    {kJrnlColIconAcq, -2, kCenter, false, true, true},
    {kJrnlColIconPJ, -2, kCenter, false, true, true},
    {kJrnlColIconNote, -2, kCenter, false, false, true},
    {kJrnlColIconSyn, -2, kCenter, false, false, true},
    {kJrnlColIconURL, -2, kCenter, false, false, true},
    {kJrnlColIconDel, -2, kCenter, false, false, true},
    {kJrnlColRessNum, -5, kLeft, true, false, false},
};

// Null means the kind is unknown: AddPrefColumn then adds nothing and Exported answers false.
const TColumnKind* FindColumnKind(int kind) {
  for (const TColumnKind& k : kColumnKinds)
    if (k.Kind == kind) return &k;
  return nullptr;
}

// The export's columns (the ID, the icons but two, and the resource number
// are not exported).
bool Exported(int kind) {
  // The two icon kinds that do get exported are kJrnlColIconDiff and kJrnlColIconAcq, which
  // ExportField turns into yes or no. A kind newly added to kColumnKinds is exported by default,
  // with empty fields until ExportField gets a case for it.
  switch (kind) {
    case kJrnlColID:
    case kJrnlColIconPJ:
    case kJrnlColIconNote:
    case kJrnlColIconSyn:
    case kJrnlColIconURL:
    case kJrnlColIconDel:
    case kJrnlColRessNum:
      return false;
    default:
      return FindColumnKind(kind) != nullptr;
  }
}

}  // namespace

// ---- creation -----------------------------------------------------------------

THTMLGridJrnl::THTMLGridJrnl(THTMLBuffer* page, TNod* node, TGridActorContext* context,
                             const TJrnlGridSetup& setup)
    : THTMLGrid(page, node, context, setup.PageSize, setup.NoSort, setup.DefaultOrder,
                setup.FilterField) {
  RowHeight = 21;
  SearchCols = Lang(kTextStatus) + ", " + Lang(kTextLegend);
  jrnl_ = setup.Journal;
  // Without a journal the rights keep their false defaults and Groups stays empty, so the grid
  // offers no action. The other methods test jrnl_ themselves before they use it.
  if (jrnl_ == nullptr) return;
  const bool small = page != nullptr && page->SmallScreen;
  date_from_ = setup.DateFrom;
  date_to_ = setup.DateTo;
  latest_only_ = setup.LatestOnly;
  // Only event types 0 and 4 get a fixed colour. The entries between keep -1, which makes
  // RowColour ask the class folder.
  RowColours[0] = int32_t(PaletteColor(23));
  RowColours[4] = int32_t(PaletteColor(16));
  broadcast_ = setup.Broadcast;
  attached_files_ = setup.AttachedFiles;
  note_ = setup.Note;
  synoptic_link_ = setup.SynopticLink;
  site_link_ = setup.SiteLink;
  resource_number_ = setup.ResourceNumber;
  // WriteHeaderCell also requires may_ack_ before it draws the button, so this flag alone grants
  // nothing.
  ack_all_ = setup.AcknowledgeAll && !small;

  TNod* user = page != nullptr ? page->User : nullptr;
  TJrnlMemberSet viewer{};
  std::string login;
  // A failed lookup may have filled part of the set, so it is emptied again. Groups then comes out
  // empty, and AwaitsAcknowledgement is false for every event because both of its intersections
  // are empty.
  if (user == nullptr || !JrnlLinks().UserJournalRights(user, login, viewer)) viewer = {};
  Groups = JrnlSetIntersect(viewer, setup.Groups);
  const int level = page != nullptr ? page->UserLevel : 0;
  // Inside an actor its flags narrow what the viewer's level allows: both
  // to acknowledge, the action flag for the delete column and also the
  // edit flag for its links.
  const bool action = context == nullptr || context->ActionFlag();
  const bool edit = context == nullptr || context->EditFlag();
  may_ack_ = level >= kUserLevelUser && action && edit;
  // The stricter of the two levels counts: a journal edit level below administrator does not lower
  // the requirement, while a higher one raises it.
  may_delete_cell_ = !small && action &&
                     level >= std::max<int>(jrnl_->EditLevel(), kUserLevelAdministrator);
  // With the action flag but not the edit flag, the delete column shows its icon without a link.
  may_delete_link_ = may_delete_cell_ && edit;
  // For any other kind of node truncate_ stays false, and legends and statuses are written in
  // full.
  if (const TNodUser* u = NodCast<TNodUser>(user)) truncate_ = u->TruncJrnl();
}

void THTMLGridJrnl::AddPrefColumn(int n) {
  const TColumnKind* k = FindColumnKind(n);
  if (k == nullptr) return;
  const bool small = Buffer() != nullptr && Buffer()->SmallScreen;
  const bool date = n == kJrnlColDateRec || n == kJrnlColDateOrg;
  const bool text = n == kJrnlColCaption || n == kJrnlColState;
  std::string caption;
  // On a small screen both date columns share the short heading. The resource-number column keeps
  // its place with an empty heading when its contents are switched off, and icon columns fall
  // through all branches with no caption.
  if (date && small)
    caption = Lang(kTextDate);
  else if (n == kJrnlColRessNum)
    caption = resource_number_ ? Lang(kTextResourceNumber) : "";
  else if (!k->IconColumn)
    caption = Lang(JrnlColumnCaption(n));
  const int32_t width = date && small ? -1 : k->Width;
  // Small screens lose sorting on the date, legend and status columns. For example,
  // kJrnlColDateOrg is sortable with width -10 on a normal screen, but becomes unsortable with
  // width -1 on a small one.
  const bool sortable = k->Sortable && !(small && (date || text));
  AddColumn(width, k->Align, caption, sortable, k->Filterable, n);
}

void ApplyJournalGridPrefs(THTMLGridJrnl& grid, TNod& jrnl) {
  // Stored preferences replace the defaults entirely; the two are never merged.
  if (const auto* pref = NodCast<TNodPropGridPref>(jrnl.PropertyNode(kJrnlPropPrefJrnl))) {
    grid.ApplyPrefs(pref);
    return;
  }
  // What a fresh preference holds.
  grid.SmallText = true;
  // Columns are added in this order. Those whose contents the setup has switched off are added as
  // well, and their cells are then written empty.
  for (int n : {kJrnlColIconAcq, kJrnlColIconDiff, kJrnlColDateOrg, kJrnlColCaption,
                kJrnlColState, kJrnlColIconPJ, kJrnlColIconNote, kJrnlColIconSyn,
                kJrnlColIconURL, kJrnlColIconDel, kJrnlColRessNum})
    grid.AddPrefColumn(n);
}

// Slots count from 1. A null preference or a slot outside 1 to PrefSlots() is ignored without any
// sign to the caller.
void JrnlPrefSetSlot(TNodPropGridPref* pref, int slot, int column) {
  if (pref != nullptr && slot >= 1 && slot <= pref->PrefSlots()) pref->SetPrefColumn(slot, column);
}

// ---- rows ---------------------------------------------------------------------------

void THTMLGridJrnl::Fill() {
  // Cleared before the journal test, so that a grid without a journal also ends up with no listed
  // ids.
  ids_.clear();
  if (jrnl_ == nullptr) return;
  // The filters are state held by the journal object, not arguments of the scan, so anything set
  // earlier must go before the new ones are set. No other scan of this journal may come between
  // here and the reset after CollectEventIds.
  jrnl_->ResetFilters();
  jrnl_->SetGroupFilter(Groups);
  jrnl_->SetSitePathFilter(SitePath);
  // The one search text goes to both the legend and the status filter, the same two columns that
  // the constructor names in SearchCols.
  const std::string search = SearchText();
  jrnl_->SetLegendFilter(search);
  jrnl_->SetStatusFilter(search);
  // Unlike the other filters, which are set even with their neutral values, the set filter is left
  // alone when no path is given.
  if (!SetPath.empty()) jrnl_->SetSetFilter(SetPath);
  jrnl_->SetEquipmentFilter(EquipmentIndex);
  jrnl_->SetZoneFilter(ZonePath);
  jrnl_->SetAttachedFilter(FilesFilter);
  jrnl_->SetBroadcastFilter(BroadcastFilter);
  // The ids arrive already sorted. The sort column goes through JrnlClampColumn before it is
  // narrowed to int8_t, since the cast alone would turn 257 into 1.
  jrnl_->CollectEventIds(ids_, date_from_, date_to_, ResourceFilter,
                         int8_t(JrnlClampColumn(SortField)), SortDesc, MinEventId, WithPulses,
                         WithAppearances, WithDisappearances, WithSystem, AckFilter,
                         latest_only_);
  // A scan that found nothing leaves its filters behind.
  jrnl_->ResetFilters();
  // The list is complete before the rows point into it.
  NeedRowList(int32_t(ids_.size()));
  // The loop variable must stay a reference: AddRow keeps the address of the element, and a copy
  // would leave every row pointing at an expired local. Growing ids_ after this point could move
  // its storage and leave the rows dangling.
  for (int32_t& id : ids_) AddRow(&id);
}

bool THTMLGridJrnl::AwaitsAcknowledgement(const JrnlEvent& ev) const {
  // Only the viewer's groups matter. With event groups {1, 2, 5}, viewer groups {1, 2} and group 1
  // acknowledged, {1, 2} differs from {1} and the event is waiting. Once group 2 has acknowledged
  // it, the sets match and it is done for this viewer, although group 5 is still open.
  return JrnlSetIntersect(ev.Groups, Groups) != JrnlSetIntersect(ev.AckGroups, Groups);
}

int32_t THTMLGridJrnl::RowColour(const JrnlEvent& ev) const {
  // Types above kJrnlSystem are treated as kJrnlNone, which keeps the index inside the five
  // entries of RowColours.
  const int type = ev.EventType <= kJrnlSystem ? int(ev.EventType) : int(kJrnlNone);
  int32_t colour = RowColours[type];
  // If there is no class folder the colour remains -1, and WriteRowOpen then sets no background of
  // its own.
  if (colour == -1 && type >= kJrnlPulse && type <= kJrnlDisappear)
    if (const TNodAttribFolderClass* classes = TNodAttribFolderClass::Instance())
      colour = classes->Color(ev.ClassMember, type);
  return colour;
}

void THTMLGridJrnl::WriteRowOpen(const JrnlEvent& ev) {
  THTMLBuffer* page = Buffer();
  const int32_t colour = RowColour(ev);
  if (ActorContext() != nullptr) {
    // The row colour goes into a copy, so that one event's background does not carry over to the
    // next row through the shared Style.
    TWebStyleRec s = Style;
    if (colour != -1) s.BackColor = colour;
    page->WriteMarkup("\r<tr border=\"1\" ");
    page->WriteStyleAttr(s, false);
    page->WriteMarkup(">");
    return;
  }
  // SetStyle leaves its result in these two page fields. They are put back after the tag is
  // written, otherwise the row's font would reach markup written later by others.
  const std::string saved_css = page->StyleCss, saved_attr = page->StyleAttr;
  page->SetStyle(SmallText ? 12 : 14, 0, BoldText, false, false);
  page->WriteMarkup("\r<tr border=\"1\" " +
                    (colour != -1 ? "bgcolor=" + ColorToText(colour) + " " : std::string()) +
                    "height=\"15\"" + page->StyleAttr + ">");
  page->StyleCss = saved_css;
  page->StyleAttr = saved_attr;
}

void THTMLGridJrnl::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  JrnlEvent ev;
  // The row holds only an id, so the event is fetched here. One that can no longer be read since
  // Fill is left out entirely, without an empty row in its place.
  if (page == nullptr || jrnl_ == nullptr || row == nullptr ||
      !jrnl_->GetEvent(ev, *static_cast<const int32_t*>(row)))
    return;
  WriteRowOpen(ev);
  // Column numbers start at 1 and the array at 0. WriteCell must write exactly one table cell per
  // call, even an empty one, or the later cells would slide under the wrong headings.
  for (int n = 1; n <= ColCount; ++n) WriteCell(ev, Columns[n - 1].FieldId);
  page->WriteMarkup("</tr>");
}

void THTMLGridJrnl::WriteRawRow(void* row) {
  if (jrnl_ == nullptr || row == nullptr) return;
  // Only the journal's event goes. The id stays in ids_, so the pointers held by the remaining
  // rows are still valid while they are handled.
  jrnl_->KillEvent(*static_cast<const int32_t*>(row));
  // The last event gone: nobody waits for one that was before.
  if (!jrnl_->FindNewestEvent(nullptr, 0, 0)) JrnlLinks().ResetUserCursors(jrnl_->LastId());
}

// ---- cells ----------------------------------------------------------------------------

void THTMLGridJrnl::WriteTextCell(std::string_view text) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td>");
  page->WriteText(text);
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteCutTextCell(std::string_view text, int32_t length) {
  // With truncation off this is a plain cell that may wrap. With it on, the cell shows the
  // shortened text on one line and keeps the full text in its tooltip.
  if (!truncate_) return WriteTextCell(text);
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td nowrap title=\"" + HtmlAttrEscapeRaw(text) + "\">");
  page->WriteText(StrEllipsis(text, length));
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteDateCell(const JrnlEvent& ev, uint32_t secs) {
  THTMLBuffer* page = Buffer();
  // The tooltip carries the event's number, which lets a reader identify an event even when the ID
  // column, absent from the default columns, is not shown.
  page->WriteMarkup("<td nowrap title=\"" +
                    HtmlAttrEscapeRaw(Lang(kTextEvent) + " #" + IntToText(ev.EventID)) + "\">");
  page->WriteText(DateText(secs));
  page->WriteMarkup("</td>");
}

std::string THTMLGridJrnl::ActionURL(std::string_view key, int32_t value) const {
  THTMLBuffer* page = Buffer();
  if (const TGridActorContext* actor = ActorContext()) {
    // The actor's own click address (its synoptic page, the element and
    // the session's token), with the event.
    const int kind = key == "EvAcqAll" ? kActorItemAckAll
                     : key == "EvKillAll" ? kActorItemKillAll
                                          : kActorItemEvent;
    // The address of the two bulk actions is complete as it is, so their value is not used; only a
    // single event adds its key and id. For example, "EvKill" with 57 becomes the address of
    // element kind 3 plus EvKill=57, while "EvAcqAll" is just the address of kind 4.
    std::string url = actor->ItemURL(kind);
    if (kind == kActorItemEvent) url += QueryPairInt(key, value);
    return url;
  }
  // The key is set in the page's own query and the query is restored afterwards. Without that, a
  // delete link written after an acknowledge link would carry both keys.
  const std::string saved = page->QueryText;
  page->SetQueryParamInt(key, value);
  const std::string url = page->NodURL(Node(), page->Arg, page->QueryText);
  page->QueryText = saved;
  return url;
}

TNod* THTMLGridJrnl::OwningResource(const JrnlEvent& ev) const {
  TNod* node = jrnl_->NodeOfId(ev.SourceNod);
  // Only the success of LastAppearanceId matters, as the test for a resource; the id it returns is
  // not used.
  int32_t last = 0;
  return node != nullptr && JrnlLinks().LastAppearanceId(node, last) ? node : nullptr;
}

void THTMLGridJrnl::WriteAcknowledgeCell(const JrnlEvent& ev) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  // An event that the viewer's groups have already dealt with gets an empty cell. One still
  // waiting shows the icon to everybody, but only a viewer with may_ack_ can click it.
  if (AwaitsAcknowledgement(ev)) {
    if (may_ack_) {
      // Two layers of escaping apply: PostingScript escapes the values for JavaScript, then the
      // whole script is escaped for the attribute, and the browser undoes them in reverse. The
      // closing "return false;" stops it from following the "#" link.
      page->WriteMarkup("<a href=\"#\" title=\"" + HtmlAttrEscapeRaw(Lang(kTextAckHint)) +
                        "\" onclick=\"" +
                        HtmlAttrEscapeRaw(PostingScript(*page, ActionURL("EvAcq", ev.EventID)) +
                                          "return false;") +
                        "\">");
      page->WriteLibImage(kPicAcknowledge);
      page->WriteMarkup("</a>");
    } else {
      page->WriteLibImage(kPicAcknowledge);
    }
  }
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteAttachedFilesCell(const JrnlEvent& ev) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  // The files are counted only when this content is allowed. The popup belongs to the journal
  // itself, not to the page that owns the grid, and its name includes the event id, so each event
  // has its own window.
  if (attached_files_ && jrnl_->AttachedFileCount(ev.EventID) > 0)
    page->WriteNodPopupLink(jrnl_, kArgJournalFiles, QueryPairInt("EvID", ev.EventID), {},
                            "FrEvent" + IntToText(ev.EventID), kPicAttachedFiles,
                            kTextAttachedFiles, 300, 150, false, true);
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteNoteCell(TNod* resource) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  // The note opens the page of the resource's information child. If the content is off, the event
  // has no resource or the resource has no such child, the cell stays empty.
  TNod* info = note_ && resource != nullptr ? resource->PropertyNode(kRessPropInfo) : nullptr;
  if (info != nullptr) {
    page->NeedScripts(kGuiScripts);
    const std::string script = OpenSubWindowScript(
        JSEscapeUrl(page->NodURL(info, kArgInfoPage, {})), {}, kNoteWidth, kNoteHeight, false,
        false);
    // BeginImageTag leaves the tag open, and the markup that follows adds the attributes and
    // closes it. Nothing may be written between the two calls.
    page->BeginImageTag(kPicNote);
    page->WriteMarkup("style=\"cursor:pointer;\" onclick=\"" + HtmlAttrEscapeRaw(script) + "\">");
  }
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteSynopticLinkCell(TNod* resource) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  // The path runs from the resource to its information child, from there to an alias and then to
  // the alias's target. A break at any step leaves the cell empty.
  TNod* info = synoptic_link_ && resource != nullptr ? resource->PropertyNode(kRessPropInfo) : nullptr;
  auto* alias = info != nullptr ? NodCast<TNodAlias>(info->PropertyNode(kInfoPropSyn)) : nullptr;
  if (TNod* syn = alias != nullptr ? alias->Target() : nullptr)
    page->WriteImageLink(NodPathURL(*page, syn, 0),
                         Lang(kTextLinkToSynoptic) + "..." + syn->GetCaption(), "_blank",
                         kPicSynopticLink);
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteSiteLinkCell(TNod* resource) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td align=\"center\">");
  TNod* info = site_link_ && resource != nullptr ? resource->PropertyNode(kRessPropInfo) : nullptr;
  TNod* url_node = info != nullptr ? info->PropertyNode(kInfoPropURL) : nullptr;
  const std::string url = url_node != nullptr ? url_node->AsText() : std::string();
  if (!url.empty()) {
    // SiteLinkTarget counts only inside an actor; elsewhere, or when it is empty, the site opens
    // in a new window.
    const std::string target =
        ActorContext() != nullptr && !SiteLinkTarget.empty() ? SiteLinkTarget : "_blank";
    page->WriteImageLink(ResolveLinkURL(*page, url), Lang(kTextLinkToSite) + "..." + url, target,
                         kPicSiteLink);
  }
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteDeleteCell(const JrnlEvent& ev) {
  THTMLBuffer* page = Buffer();
  // The cell is still written without the right, because the row needs one for each column.
  if (!may_delete_cell_) {
    page->WriteMarkup("<td></td>");
    return;
  }
  page->WriteMarkup("<td align=\"center\">");
  if (may_delete_link_) {
    page->WriteMarkup("<a href=\"#\" title=\"" + HtmlAttrEscapeRaw(Lang(kTextKillHint)) +
                      "\" onclick=\"" +
                      HtmlAttrEscapeRaw(PostingScript(*page, ActionURL("EvKill", ev.EventID)) +
                                        "return false;") +
                      "\">");
    page->WriteLibImage(kPicDelete);
    page->WriteMarkup("</a>");
  } else {
    page->WriteLibImage(kPicDelete);
  }
  page->WriteMarkup("</td>");
}

void THTMLGridJrnl::WriteCell(const JrnlEvent& ev, int kind) {
  THTMLBuffer* page = Buffer();
  const bool actor = ActorContext() != nullptr;
  switch (kind) {
    case kJrnlColID: return WriteTextCell(IntToText(ev.EventID));
    case kJrnlColDateRec: return WriteDateCell(ev, ev.DateRec);
    case kJrnlColDateOrg: return WriteDateCell(ev, ev.OriginDate);
    case kJrnlColURL: return WriteTextCell(ev.SourceURL.View());
    case kJrnlColSite: return WriteTextCell(ev.OriginSite.View());
    case kJrnlColCaption:
      // Both cut lengths matter only when the viewer's truncation preference is on; otherwise
      // WriteCutTextCell ignores them.
      return WriteCutTextCell(ev.SourceLegend.View(), actor ? LegendWidth : kLegendCut);
    case kJrnlColState:
      return WriteCutTextCell(ev.StatusText.View(), actor ? StatusWidth : kStatusCut);
    case kJrnlColKind: return WriteTextCell(std::string(1, JrnlEventTypeLetter(ev.EventType)));
    case kJrnlColFamily: return WriteTextCell(MemberCaption(0, ev.Equipment));
    case kJrnlColClass: return WriteTextCell(MemberCaption(1, ev.ClassMember));
    case kJrnlColZone: {
      // The event stores only the zone's path, so the caption is looked up in the current tree. A
      // path that no longer leads to a zone node gives an empty cell.
      TNod* zone = ev.ZonePath.Empty() || page->ServedRoot == nullptr
                       ? nullptr
                       : page->ServedRoot->FindByPath(ev.ZonePath.View());
      return WriteTextCell(NodCast<TNodAttribZone>(zone) != nullptr ? zone->GetCaption()
                                                                    : std::string());
    }
    case kJrnlColIconDiff:
      page->WriteMarkup("<td align=\"center\">");
      if (broadcast_ && ev.Diffuse != 0) page->WriteLibImageHintId(kPicBroadcast, kTextBroadcast);
      page->WriteMarkup("</td>");
      return;
    case kJrnlColToDo: return WriteTextCell(ev.StateLetters.View());
    case kJrnlColAckInfo: return WriteTextCell(ev.AckLog.View());
    case kJrnlColAction: return WriteTextCell(ev.Extra.View());
    case kJrnlColIconAcq: return WriteAcknowledgeCell(ev);
    case kJrnlColIconPJ: return WriteAttachedFilesCell(ev);
    case kJrnlColIconNote: return WriteNoteCell(OwningResource(ev));
    case kJrnlColIconSyn: return WriteSynopticLinkCell(OwningResource(ev));
    case kJrnlColIconURL: return WriteSiteLinkCell(OwningResource(ev));
    case kJrnlColIconDel: return WriteDeleteCell(ev);
    case kJrnlColRessNum: {
      // The resource is looked up only when this content is allowed; a missing resource or number
      // property gives an empty cell.
      TNod* resource = resource_number_ ? OwningResource(ev) : nullptr;
      TVODRecord rec;
      return WriteTextCell(resource != nullptr && resource->GetProperty(kRessPropNumber, rec)
                               ? ValueAsText(rec)
                               : std::string());
    }
    default: page->WriteMarkup("<td></td>"); return;
  }
}

std::string THTMLGridJrnl::HeaderScript(std::string_view key) const {
  const TGridActorContext* actor = ActorContext();
  if (actor != nullptr && actor->ScriptsSuppressed()) return {};
  return PostingScript(*Buffer(), ActionURL(key, 1));
}

void THTMLGridJrnl::WriteHeaderCell(int n) {
  THTMLBuffer* page = Buffer();
  const TGridColumn* c = Column(n);
  if (page == nullptr || c == nullptr) return;
  // If the button is not offered, the base class draws the ordinary heading, and an icon column's
  // caption is empty.
  if (c->FieldId == kJrnlColIconAcq && ack_all_ && may_ack_) {
    page->WriteClickImage(kPicAcknowledgeAll, HeaderScript("EvAcqAll"), Lang(kTextAckAllHint),
                          Lang(kTextAckAllQuestion));
    return;
  }
  if (c->FieldId == kJrnlColIconDel && may_delete_cell_) {
    page->WriteClickImage(kPicDeleteAll, HeaderScript("EvKillAll"), Lang(kTextKillAllHint),
                          Lang(kTextKillAllQuestion));
    return;
  }
  THTMLGrid::WriteHeaderCell(n);
}

void THTMLGridJrnl::WritePagerExtra() {
  THTMLBuffer* page = Buffer();
  const TGridActorContext* actor = ActorContext();
  // The export button exists only inside an actor, because the download is answered at the actor's
  // own address.
  if (page == nullptr || actor == nullptr) return;
  // The listed events as a text download, answered by the actor itself.
  const std::string url = actor->PageURL(kArgActorAnswer,
                                         QueryPair("ITEM", actor->ElementId(kActorItemExport)));
  if (url.empty()) return;
  const std::string script = OpenSubWindowScript(JSEscapeUrl(url), ControlId(), 300, 100,
                                                 false, false);
  page->WriteMarkup("<td>");
  page->WriteScriptButton(script, Lang(kTextExport), {}, 10);
  page->WriteMarkup("</td>");
}

std::string THTMLGridJrnl::GetCellText(void* row, int32_t field_id) {
  JrnlEvent ev;
  // A missing journal, a null row or an event that cannot be read falls through to the base class,
  // as other columns do.
  if (field_id == kJrnlColCaption && jrnl_ != nullptr && row != nullptr &&
      jrnl_->GetEvent(ev, *static_cast<const int32_t*>(row)))
    return ev.SourceLegend.Str();
  return THTMLGrid::GetCellText(row, field_id);
}

// ---- actions and export --------------------------------------------------------------

bool THTMLGridJrnl::AcknowledgeAll(TNod* user) {
  if (jrnl_ == nullptr || NodCast<TNodUser>(user) == nullptr) return false;
  // These are all the groups of the user passed in, not the grid's Groups, which may have been
  // narrowed by the setup.
  TJrnlMemberSet groups{};
  std::string login;
  if (!JrnlLinks().UserJournalRights(user, login, groups)) return false;
  // The first cut keeps a long login from crowding out the time. The login "ana" gives "ana:"
  // followed by the time, whereas one of 70 characters is cut to its first 64 and loses the colon.
  // The second cut limits the whole entry to 127.
  const std::string entry = StrLeft(StrLeft(login + ":", 64) + FormatSecs(LocalNow(), 8), 127);
  bool any = false;
  // This covers the whole list, not just the page on display, and goes on after the first success
  // so that every event gets its turn.
  for (int32_t id : ids_)
    if (jrnl_->AcknowledgeEvent(id, groups, entry)) any = true;
  return any;
}

std::string THTMLGridJrnl::ExportField(const JrnlEvent& ev, int kind) const {
  switch (kind) {
    case kJrnlColDateRec: return DateText(ev.DateRec);
    case kJrnlColDateOrg: return DateText(ev.OriginDate);
    case kJrnlColURL: return ev.SourceURL.Str();
    // The field is left empty, not dropped, when the journal has no site column, so that the later
    // fields keep their positions.
    case kJrnlColSite: return jrnl_->SiteColumn() ? ev.OriginSite.Str() : std::string();
    case kJrnlColCaption: return ev.SourceLegend.Str();
    case kJrnlColState: return ev.StatusText.Str();
    case kJrnlColKind: return std::string(1, JrnlEventTypeLetter(ev.EventType));
    case kJrnlColFamily: return MemberCaption(0, ev.Equipment);
    case kJrnlColClass: return MemberCaption(1, ev.ClassMember);
    case kJrnlColZone: {
      // Unlike WriteRow, ExportText does not test the page, so a null one has to be handled here.
      const THTMLBuffer* page = Buffer();
      TNod* zone = ev.ZonePath.Empty() || page == nullptr || page->ServedRoot == nullptr
                       ? nullptr
                       : page->ServedRoot->FindByPath(ev.ZonePath.View());
      return NodCast<TNodAttribZone>(zone) != nullptr ? zone->GetCaption() : std::string();
    }
    // With broadcast contents switched off, every event is exported as no, whatever its own flag
    // says.
    case kJrnlColIconDiff: return Lang(broadcast_ && ev.Diffuse != 0 ? kTextYes : kTextNo);
    case kJrnlColToDo: return ev.StateLetters.Str();
    case kJrnlColAckInfo: return ev.AckLog.Str();
    case kJrnlColAction: return ev.Extra.Str();
    // The answers are reversed on purpose: the column is headed as acknowledged, so an event that
    // is still waiting gives no.
    case kJrnlColIconAcq: return Lang(AwaitsAcknowledgement(ev) ? kTextNo : kTextYes);
    default: return {};
  }
}

void THTMLGridJrnl::ExportText(TBuffer& buffer) {
  std::string line;
  for (int n = 1; n <= ColCount; ++n) {
    const TGridColumn& c = Columns[n - 1];
    if (!Exported(c.FieldId)) continue;
    // The tab comes before each field, so every line starts with one: columns A and B give tab, A,
    // tab, B and then CR LF.
    line += '\t';
    // These two columns have an empty caption in the grid, so the export supplies a heading for
    // them.
    if (c.FieldId == kJrnlColIconDiff)
      line += Lang(kTextBroadcast);
    else if (c.FieldId == kJrnlColIconAcq)
      line += Lang(kTextAcknowledged);
    else
      line += c.Caption;
  }
  buffer.AppendStr(line + "\r\n");
  // The heading line has already been written, so an export without a journal still contains it.
  if (jrnl_ == nullptr) return;
  for (int32_t id : ids_) {
    JrnlEvent ev;
    // An event that can no longer be read gets no line at all.
    if (!jrnl_->GetEvent(ev, id)) continue;
    line.clear();
    for (int n = 1; n <= ColCount; ++n) {
      const int kind = Columns[n - 1].FieldId;
      // The same test as in the heading loop; if the two differed, fields would no longer stand
      // under their headings.
      if (!Exported(kind)) continue;
      line += '\t';
      line += ExportField(ev, kind);
    }
    buffer.AppendStr(line + "\r\n");
  }
}
