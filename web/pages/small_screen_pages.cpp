/*
 * Serves a small-screen web page with three tabs, a journal, the state of a node set and one
 * resource, picked by the page argument. TNodPPC::HtmlPage is the entry: it resolves the resource
 * and its command right, takes posted choices and values, and only then clears the page and writes
 * the chosen tab. The lists are grids used in two steps, Prepare to collect the rows and then
 * Render to write them. View choices live in the session, so a tab reads back what an earlier post
 * stored. What is specific to resources comes through one global TSmallScreenResources pointer,
 * which may be null. The Html... functions at the end write labelled values and editors whose
 * field names are node paths, the form in which ApplyResourceValues looks them up.
 */
#include "web/pages/small_screen_pages.h"

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/node_set.h"
#include "tree/values/links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "web/pages/small_screen_resources.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr uint32_t kTextResource = 8654;
constexpr uint32_t kTextNoSet = 225114;
constexpr uint32_t kTextAttribute = 14855;
constexpr uint32_t kTextAutomatic = 104483;
constexpr uint32_t kTextForcedManual = 104547;
constexpr uint32_t kTextFalse = 24014;
constexpr uint32_t kTextTrue = 23979;
// Indexed by view kind, the same number that PPCViewSpan, PPCViewLimit and the session value
// PPCKindJrnl use, so the order must stay in step with them.
constexpr uint32_t kViewTexts[kPPCJrnlViews] = {224708, 224808, 224870, 224953, 225029, 15892};
constexpr uint32_t kPicEnable = 2904097;
constexpr uint32_t kPicRefresh = 16153;
constexpr uint8_t kCmdEnable = 12;
constexpr uint8_t kCmdSetPath = 25;
constexpr uint8_t kCmdJrnlKind = 26;
// The tab numbers as they appear in page.Arg and in the links built with NodURL.
constexpr int32_t kArgJournal = 0;
constexpr int32_t kArgState = 1;
constexpr int32_t kArgResource = 2;
// Row limit of the journal under a resource, and the point from which its heading shows ">20"
// instead of the exact count.
constexpr int32_t kResourceEvents = 20;
// Highest event count shown as a number; 301 matches read ">300". PPCViewLimit uses the same
// figure for its long views.
constexpr int32_t kMostEvents = 300;
// Row colours of the event types 1..4.
constexpr const char* kTypeColours[5] = {"#FFFFFF", "#FFFF00", "#FF8080", "#80FF80", "#C0C0C0"};

// Set through SetSmallScreenResources and not deleted here. While it is null, resources count as
// in service, their status is their own text, and commands are refused.
TSmallScreenResources* g_resources = nullptr;

bool InService(TNod* resource) {
  return g_resources != nullptr ? g_resources->InService(resource) : true;
}

std::string StatusText(TNod* resource) {
  return g_resources != nullptr ? g_resources->StatusText(resource) : resource->AsText();
}

// The journal groups of a user as the journal's member set.
TJrnlMemberSet JrnlGroups(const TAttribSet& groups) {
  // Group numbers 0 to 999 are copied one by one because the two set types differ; a group
  // numbered outside that range would not reach the journal filter.
  TJrnlMemberSet out{};
  for (int32_t m = 0; m < 1000; ++m)
    if (AttribSetHas(groups, m)) JrnlSetInclude(out, m, true);
  return out;
}

// Stores the posted set path and journal kind in the session, where WriteStateTab and
// WriteJournalTab pick them up. Values are kept as posted; the readers check them, so a kind of 99
// is stored but shown as kind 0.
void TakeChoices(THTMLBuffer& page) {
  // The session keeps the choices: a tokened POST only.
  if (!page_access::IsGenuinePost(page)) return;
  // Only the resource tab applies posted values (ApplyResourceValues).
  const bool can_edit = page.CanEdit;
  // Editing is off while the commands are read and put back afterwards, since ApplyResourceValues
  // runs next on the same page object. An early return added between the two would leave the page
  // read-only.
  page.CanEdit = false;
  std::string value;
  uint8_t code = 0;
  page.Seek(0);
  while (page.NextCommand(value, 255, code)) {
    if (code == kCmdSetPath) page.SetSessVarStr("PPCSetPath", value);
    if (code == kCmdJrnlKind) page.SetSessVarInt("PPCKindJrnl", TextToIntLoose(value));
  }
  // Rewinds the posted data so that the next reader starts at the first pair again.
  page.Seek(0);
  page.CanEdit = can_edit;
}

// The resource a small-screen page names by "ITEM", when the user may see it.
TNod* ItemResource(THTMLBuffer& page) {
  std::string path;
  if (!page.GetQueryParam("ITEM", path) || page.ServedRoot == nullptr) return nullptr;
  TNod* node = page.ServedRoot->FindByPath(path);
  // An unknown path, a node that is no resource and a resource the user may not view give the same
  // null, so callers can't tell them apart and the page shows no resource content for any of them.
  if (node == nullptr || !IsResource(node) || !page_access::MayView(page, *node)) return nullptr;
  return node;
}

// The command right of the small-screen resource tab.
bool MayCommandHere(THTMLBuffer& page, TNod* resource) {
  TNodUser* user = NodCast<TNodUser>(page.User);
  // The cheap refusals come first: no user node, no registered resources object, or a resource
  // that takes no commands at all.
  if (user == nullptr || g_resources == nullptr || !g_resources->AllowsCommands(resource))
    return false;
  TAttribSet cmd, groups;
  user->GetCmdGroups(cmd);
  ResourceGroups(resource, groups);
  // The user needs at least one command group in common with the resource. With command groups 2
  // and 5, a resource in group 5 passes and one in group 7 does not.
  if (!AttribSetOverlaps(cmd, groups)) return false;
  // The resources object has the last word, so passing the group test alone is not enough.
  return g_resources->MayCommand(resource, page);
}

// Posted values of the resource tab: nodes inside the resource only, each
// at its own edit level (ApplyFormField).
void ApplyResourceValues(THTMLBuffer& page, TNod* resource) {
  if (!page_access::IsGenuinePost(page)) return;
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    // Command keys and the session token travel in the same form but name no node, so they are
    // left out before the path lookup.
    if (THTMLBuffer::CommandOfKey(name) != 0 || name == kSessionTokenKey) continue;
    TNod* target = page.ServedRoot ? page.ServedRoot->FindByPath(name) : nullptr;
    // The posted name is chosen by the client, so the node must lie inside the resource whose
    // command right was checked. Without this test a form for one resource could set values in
    // another.
    if (target != nullptr && target->IsWithin(resource)) page.ApplyFormField(name, value);
  }
  page.Seek(0);
}

void WriteJournalTab(THTMLBuffer& page) {
  int32_t kind = page.GetSessVarInt("PPCKindJrnl", 0);
  // The session value comes from a post and may be any number. It indexes kViewTexts and selects
  // the span, so values outside the known kinds fall back to kind 0.
  if (kind < 0 || kind >= kPPCJrnlViews) kind = 0;
  const int32_t span = PPCViewSpan(kind);
  // Kinds with a span start that many seconds before now: kind 2 gives now minus 86400, the last
  // day. Kind 0, 4 and 5 have span 0 and start at 0, which leaves the row limit or the ongoing
  // filter to narrow them.
  const uint32_t from = span > 0 ? uint32_t(LocalNow() - span) : 0;
  TAttribSet all;
  // A full set means no narrowing by the caller; the grid still intersects it with the journal
  // groups of the user.
  AttribSetFill(all);
  THTMLGridPPCJrnl grid(&page, page.PageNode, nullptr, nullptr, TNodJrnl::Instance(), from, 0,
                        PPCViewLimit(kind), kind == 5, all);
  // Must run before the heading is written, because the heading shows the number of matches and
  // stands above the rows.
  grid.Prepare();
  page.WriteMarkup("<table class=\"Grid\" cellspacing=\"0\" width=\"100%\"><tr><th class=\"lastcell\" align=\"center\">");
  // The select is named with the command key of kCmdJrnlKind, so its posted value arrives in
  // TakeChoices as that command.
  page.BeginSelect(1, 0, false, "width:100%;", true, THTMLBuffer::ButtonKey(kCmdJrnlKind));
  for (int32_t k = 0; k < kPPCJrnlViews; ++k) {
    // Kind 4 carries its row count in the caption, so this "300" has to follow PPCViewLimit.
    std::string caption = k == 4 ? "300 " + Lang(kViewTexts[k]) : Lang(kViewTexts[k]);
    page.WriteOptionColor(IntToText(k), caption, {}, true, 16, k == kind);
  }
  page.EndSelect();
  page.WriteMarkup("</th><th class=\"lastcell\" align=\"center\"><b>(");
  // This counts matches, not rows: in kind 0, 42 matching events show as 42 above a list limited
  // to 10.
  page.WriteText(grid.Matched() > kMostEvents ? ">" + IntToText(kMostEvents)
                                              : IntToText(grid.Matched()));
  page.WriteMarkup(")</b></th></tr></table>");
  grid.Render();
}

void WriteStateTab(THTMLBuffer& page) {
  TNodFolderSet* sets = TNodFolderSet::Instance();
  TNod* first = sets ? sets->FirstChildOfClass(TNodSet::StaticClass()) : nullptr;
  page.WriteMarkup("<table class=\"Grid\" cellspacing=\"0\" width=\"100%\"><tr><th class=\"lastcell\" align=\"center\">");
  page.BeginSelect(1, 0, false, "width:100%;", true, THTMLBuffer::ButtonKey(kCmdSetPath));
  std::string chosen;
  if (first == nullptr) {
    page.WriteOption("1", Lang(kTextNoSet), {}, true);
  } else {
    // Until the user has chosen, the first set found is taken.
    chosen = page.GetSessVarStr("PPCSetPath", first->FullPath());
    TNod* cursor = nullptr;
    while (sets->NextChildOfClass(cursor, TNodSet::StaticClass())) {
      TNodSet* set = NodCast<TNodSet>(cursor);
      // Sets not marked for the small screen are left out of the choice.
      if (set == nullptr || !set->UsePPC()) continue;
      page.WriteOptionColor(set->FullPath(), set->GetCaption(), {}, true, 16,
                            set->FullPath() == chosen);
    }
  }
  page.EndSelect();
  page.WriteMarkup("</th></tr></table>");
  if (first == nullptr || page.ServedRoot == nullptr) return;
  // The path from the session is resolved anew on each request, since the set may have been moved
  // or deleted since it was chosen. A path that no longer leads to a set gives null, and the grid
  // then comes out without rows.
  TNodSet* set = NodCast<TNodSet>(page.ServedRoot->FindByPath(chosen));
  if (set != nullptr && !set->IsWithin(page.ServedRoot)) set = nullptr;
  THTMLGridPPCEtat grid(&page, page.PageNode, nullptr, set);
  grid.Prepare();
  grid.Render();
}

// One attribute row of the resource tab.
void WriteAttributeRow(THTMLBuffer& page, uint32_t icon, uint32_t label, std::string_view text) {
  page.WriteMarkup("<tr class=\"Grid\"><td class=\"img\">");
  page.WriteLibImage(icon);
  page.WriteMarkup("</td><td colspan=\"2\" class=\"lastcell\"><b>");
  page.WriteText(Lang(label));
  page.WriteMarkup(" : </b>");
  page.WriteText(text);
  page.WriteMarkup("</td></tr>");
}

void WriteHeaderRow(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<tr class=\"Grid\"><th colspan=\"3\" class=\"lastcell\"><b>");
  page.WriteText(Cut(text, 25));
  page.WriteMarkup("</b></th></tr>");
}

void WriteStateRow(THTMLBuffer& page, TNod* resource) {
  page.WriteMarkup("<tr class=\"Grid\"><td colspan=\"3\" class=\"lastcell\"><b>");
  page.WriteText(Lang(kTextStatus));
  page.WriteMarkup(" :</b>");
  page.WriteText(StatusText(resource));
  page.WriteMarkup("</td></tr>");
}

// Writes the resource in a three-column table: heading, state, command panel when editable,
// attributes, and last the log in a table of its own. Both heading forms fill the three columns,
// either as icon, caption and buttons or as icon and a caption spanning two. The caption is cut to
// 20 instead of 25 when the buttons need room.
void WriteResourceTab(THTMLBuffer& page, TNod* resource, bool editable) {
  // Fresh values first.
  resource->Action(kActCycle);
  page.WriteMarkup("<table class=\"Grid\" cellspacing=\"0\" width=\"100%\"><tr class=\"Grid\"><th class=\"img\">");
  page.WriteLibImage(resource->IconID());
  page.WriteMarkup("</th>");
  if (editable) {
    page.WriteMarkup("<th class=\"lastcell\"><b>");
    page.WriteText(Cut(resource->GetCaption(), 20));
    page.WriteMarkup("</b></th><th align=\"right\">");
    page.WriteImageButton(kCmdEnable, kPicEnable, true, kTextEnable);
    page.WriteImageButton(kCmdCancel, kPicRefresh, true, kTextRefresh);
    page.WriteMarkup("</th></tr>");
    WriteStateRow(page, resource);
    WriteHeaderRow(page, Lang(kTextParameters));
    page.WriteMarkup("<tr class=\"Grid\"><td colspan=\"3\" class=\"lastcell\">");
    // The resource is the page node while its panel is written.
    TNod* page_node = page.PageNode;
    page.PageNode = resource;
    if (g_resources != nullptr) g_resources->WriteCommandPanel(resource, page);
    // Has to be put back before going on: the journal grid below takes page.PageNode as its own
    // node.
    page.PageNode = page_node;
    page.WriteMarkup("</td></tr>");
  } else {
    page.WriteMarkup("<th colspan=\"2\" class=\"lastcell\"><b>");
    page.WriteText(Cut(resource->GetCaption(), 25));
    page.WriteMarkup("</b></th></tr>");
    WriteStateRow(page, resource);
  }
  WriteHeaderRow(page, Lang(kTextAttribute));
  TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
  // A negative number means no equipment assigned, and the row is then left out. The class below
  // works the same way.
  const int16_t eq = ResourceEquipment(resource);
  if (equipment != nullptr && equipment->MemberCount() > 0 && eq >= 0)
    if (TNod* member = AttribMemberNode(equipment, eq))
      WriteAttributeRow(page, member->IconID(), kTextEquipment, member->GetCaption());
  TNodAttribFolderClass* classes = TNodAttribFolderClass::Instance();
  const int16_t cls = ResourceClassNumber(resource);
  if (classes != nullptr && classes->MemberCount() > 0 && cls >= 0)
    if (TNod* member = AttribMemberNode(classes, cls))
      WriteAttributeRow(page, member->IconID(), kTextClass, member->GetCaption());
  // The zone is held as an alias, so the row shows the icon and caption of the target. An alias
  // without a target writes no row.
  if (TNodAlias* alias = NodCast<TNodAlias>(resource->PropertyNode(kRessPropZone)))
    if (TNod* zone = alias->Target())
      WriteAttributeRow(page, zone->IconID(), kTextZone, zone->GetCaption());
  if (TNodAttribFolderGroup* groups = TNodAttribFolderGroup::Instance()) {
    TAttribSet set;
    ResourceGroups(resource, set);
    WriteAttributeRow(page, kIconGroupFolder, kTextGroups,
                      AttribSetCaptionText(groups, set, 255));
  }
  TAttribSet all;
  AttribSetFill(all);
  // Passing the resource limits the events to it and drops the source icon and source name from
  // the rows, which would repeat the heading. Start and end are both 0, so only the row limit
  // shortens the list.
  THTMLGridPPCJrnl grid(&page, page.PageNode, resource, nullptr, TNodJrnl::Instance(), 0, 0,
                        kResourceEvents, false, all);
  grid.Prepare();
  const std::string count = grid.Matched() > kResourceEvents ? ">" + IntToText(kResourceEvents)
                                                             : IntToText(grid.Matched());
  WriteHeaderRow(page, Lang(kTextLog) + " (" + count + ")");
  // The grid writes its own table, so this one is closed first.
  page.WriteMarkup("</table>");
  grid.Render();
}

}  // namespace

// Replaces the pointer without freeing the former object. The object must outlive its use by the
// pages, or be replaced by null before it goes.
void SetSmallScreenResources(TSmallScreenResources* resources) { g_resources = resources; }
TSmallScreenResources* SmallScreenResources() { return g_resources; }

THTMLGridPPC::THTMLGridPPC(THTMLBuffer* page, TNod* page_node, TGridActorContext* context,
                           int32_t row_limit)
    : THTMLGridAbstract(page, page_node, context), RowLimit(row_limit) {}

void THTMLGridPPC::WriteHeader() {
  if (THTMLBuffer* page = Buffer()) page->WriteMarkup("<table class=\"Grid\" cellspacing=\"0\">");
}

// Writes the rows stored by AddRow, numbered from 1. A RowLimit of 0 means no limit; with 10, rows
// 1 to 10 are written. A null row ends the list early.
void THTMLGridPPC::WriteRows(int flag) {
  (void)flag;
  for (int32_t n = 1; n <= RowCount(); ++n) {
    if (RowLimit > 0 && n > RowLimit) break;
    void* row = Rows()->Item(n);
    if (row == nullptr) break;
    WriteRow(row);
  }
}

void THTMLGridPPC::WriteFooter() {
  if (THTMLBuffer* page = Buffer()) page->WriteMarkup("</table>");
}

THTMLGridPPCEtat::THTMLGridPPCEtat(THTMLBuffer* page, TNod* page_node, TGridActorContext* context,
                                   TNodSet* set)
    : THTMLGridPPC(page, page_node, context, 0), set_(set) {}

// Collects the set members the user may see: resources, in service, sharing at least one view
// group with the user. Without a set, its member list or a user, the grid stays empty rather than
// showing unfiltered rows.
void THTMLGridPPCEtat::Prepare() {
  THTMLBuffer* page = Buffer();
  TNodUser* user = page ? NodCast<TNodUser>(page->User) : nullptr;
  if (set_ == nullptr || set_->MemberList() == nullptr || user == nullptr) return;
  TAttribSet view;
  user->GetViewGroups(view);
  // Room for the whole set is asked for up front; the filters below can only make the list
  // shorter.
  NeedRowList(set_->MemberCount());
  for (int32_t n = 1; n <= set_->MemberCount(); ++n) {
    TNod* member = set_->Member(n);
    if (member == nullptr || !IsResource(member) || !InService(member)) continue;
    TAttribSet groups;
    ResourceGroups(member, groups);
    // The row is kept as an untyped pointer, and WriteRow casts it straight back to TNod*. Add
    // exactly a TNod* here, since a pointer of a derived type could hold a different address.
    if (AttribSetOverlaps(groups, view)) AddRow(member);
  }
}

void THTMLGridPPCEtat::WriteRow(void* row) {
  THTMLBuffer* page = Buffer();
  TNod* resource = static_cast<TNod*>(row);
  if (page == nullptr) return;
  page->WriteMarkup("<tr class=\"Grid\"><td class=\"img\">");
  // The link carries only the path. ItemResource looks it up and checks the view right again when
  // it is opened, so a stale link does no more than lead to a tab without content.
  page->BeginLink(page->NodURL(Node(), kArgResource, QueryPair("ITEM", resource->FullPath())), {},
                  {}, false, {});
  page->WriteLibImage(resource->IconID());
  page->EndLink();
  page->WriteMarkup("</td><td class=\"lastcell\">");
  HtmlCutTextAlert(resource->GetCaption(), {}, 40, *page);
  page->WriteMarkup("<br><b>");
  page->WriteText(Lang(kTextStatus));
  page->WriteMarkup(" :</b>");
  page->WriteText(StatusText(resource));
  page->WriteMarkup("</td></tr>");
}

// Fixes the groups once, as the overlap of the journal groups of the user and those the caller
// allows. User groups 1, 2, 3 with caller groups 2, 3, 4 leave 2 and 3. A caller can therefore
// narrow what the user sees but not widen it.
THTMLGridPPCJrnl::THTMLGridPPCJrnl(THTMLBuffer* page, TNod* page_node, TNod* resource,
                                   TGridActorContext* context, TNodJrnl* jrnl, uint32_t start,
                                   uint32_t end, int32_t row_limit, bool ongoing_only,
                                   const TAttribSet& groups)
    : THTMLGridPPC(page, page_node, context, row_limit),
      jrnl_(jrnl),
      start_(start),
      end_(end),
      ongoing_(ongoing_only),
      resource_(resource) {
  AttribSetClear(groups_);
  TAttribSet jrnl_groups;
  AttribSetClear(jrnl_groups);
  TNodUser::GetJrnlGroupsOf(page ? page->User : nullptr, jrnl_groups);
  AttribSetIntersect(jrnl_groups, groups, groups_);
}

// Fills ids_ with the matching event ids; the events themselves are read one at a time in
// WriteEvent. Clearing first keeps a second call from doubling the list, and without a journal,
// page or user the list stays empty.
void THTMLGridPPCJrnl::Prepare() {
  ids_.clear();
  THTMLBuffer* page = Buffer();
  if (jrnl_ == nullptr || page == nullptr || page->User == nullptr) return;
  // The filter is set on the journal object, not passed with the query, so it must be set right
  // before collecting. Otherwise the query would run with whatever groups were set before, perhaps
  // for another user.
  jrnl_->SetGroupFilter(JrnlGroups(groups_));
  jrnl_->CollectEventIds(ids_, start_, end_, resource_, 3, true, 0, true, true, true, true, 0,
                         ongoing_);
}

// Replaces the row loop of the base class, because this grid keeps event ids and not row pointers.
// The limit counts ids, so an id whose event can't be read uses up a place without writing a row.
void THTMLGridPPCJrnl::WriteRows(int flag) {
  (void)flag;
  int32_t written = 0;
  for (int32_t id : ids_) {
    if (RowLimit > 0 && written >= RowLimit) break;
    WriteEvent(id);
    ++written;
  }
}

void THTMLGridPPCJrnl::WriteEvent(int32_t id) {
  THTMLBuffer* page = Buffer();
  JrnlEvent ev;
  // An event may be gone between Prepare and here; its row is skipped before any markup is
  // written, so no half row is left behind.
  if (page == nullptr || jrnl_ == nullptr || !jrnl_->GetEvent(ev, id)) return;
  // Types above 4 have no colour of their own and use entry 0, white. This also keeps the index
  // inside kTypeColours: type 7 becomes 0.
  const uint8_t type = ev.EventType <= 4 ? ev.EventType : 0;
  page->WriteMarkup(std::string("<tr class=\"Grid\" style=\"background-color:") +
                    kTypeColours[type] + ";\">");
  if (resource_ == nullptr) {
    page->WriteMarkup("<td class=\"img\">");
    TNod* source = ev.SourceNod > 0 && page->ServedRoot ? page->ServedRoot->FindByID(ev.SourceNod)
                                                        : nullptr;
    // The source may have been deleted since the event or may not be a resource. The cell then
    // stays empty but is still written, so that the columns line up.
    if (source != nullptr && IsResource(source)) {
      page->BeginLink(page->NodURL(Node(), kArgResource, QueryPair("ITEM", source->FullPath())),
                      {}, {}, false, {});
      page->WriteLibImage(source->IconID());
      page->EndLink();
    }
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("<td class=\"date\">");
  const TDateRec date = SecsToDateRec(int32_t(ev.OriginDate));
  page->WriteText(FormatDateRec(date, 3));
  page->WriteMarkup("<br>");
  page->WriteText(FormatDateRec(date, 6));
  page->WriteMarkup("</td><td class=\"lastcell\" width=\"100%\">");
  if (resource_ == nullptr) {
    // The name comes from the event record and not from the node, so it can be shown even when the
    // source node no longer exists.
    HtmlCutTextAlert(ev.SourceLegend.View(), {}, 30, *page);
    page->WriteMarkup("<br>");
  }
  page->WriteMarkup("<b>");
  page->WriteText(Lang(kTextStatus));
  page->WriteMarkup(" :</b>");
  page->WriteText(ev.StatusText.View());
  page->WriteMarkup("</td></tr>");
}

// Writes a mode with three states: 0 automatic, 1 forced to the off text, 2 forced to the on text.
// Note that the parameters come as on, off while the numbers run off, on. The select is named by
// the path of the mode node, so a change is posted under a name ApplyResourceValues can find.
void HtmlForcedModeRow(THTMLBuffer& page, TNod* mode, std::string_view on_text,
                       std::string_view off_text, uint32_t label_id) {
  if (mode == nullptr) return;
  page.WriteMarkup("<b>");
  page.WriteText(Lang(label_id) + ": ");
  page.WriteMarkup("</b>");
  int32_t m = TextToIntLoose(mode->AsText());
  // The number indexes captions, so it is held within 0 to 2: a text of "7" shows as 2 and "-1" as
  // 0.
  m = m < 0 ? 0 : m > 2 ? 2 : m;
  const std::string captions[3] = {Lang(kTextAutomatic),
                                   Lang(kTextForcedManual) + ": " + std::string(off_text),
                                   Lang(kTextForcedManual) + ": " + std::string(on_text)};
  if (page.CanEdit && page_access::MaySet(page, *mode)) {
    page.BeginSelect(1, 0, false, {}, false, mode->FullPath());
    for (int32_t k = 0; k < 3; ++k) page.WriteOption(IntToText(k), captions[k], {}, k == m);
    page.EndSelect();
  } else {
    page.WriteText(captions[m]);
  }
}

// Writes a two-state mode and, when forced values may be edited, an editor for the value beneath
// it. Read-only, the value appears in brackets and only while the mode is forced. The value node
// may be null and is then left out.
void HtmlAutoManualRow(THTMLBuffer& page, TNod* mode, TNod* value, uint32_t label_id) {
  if (mode == nullptr) return;
  page.WriteMarkup("<b>");
  page.WriteText(Lang(label_id) + ": ");
  page.WriteMarkup("</b>");
  // Any forcing shows as forced: the resources force on every value but 0.
  const int32_t m = TextToIntLoose(mode->AsText()) != 0 ? 1 : 0;
  if (page.CanEdit && page_access::MaySet(page, *mode)) {
    page.BeginSelect(1, 0, false, {}, false, mode->FullPath());
    page.WriteOption("0", Lang(kTextAutomatic), {}, m == 0);
    page.WriteOption("1", Lang(kTextForcedManual), {}, m == 1);
    page.EndSelect();
    if (value != nullptr) {
      page.WriteMarkup("<br>");
      // The editor checks the right on the value node for itself, so the value can still come out
      // read-only below an editable mode.
      HtmlNodValueRowById(page, value, kTextValue, true, 10);
    }
  } else if (m == 1) {
    page.WriteText(Lang(kTextForcedManual) +
                   (value != nullptr ? " (" + value->AsText() + ")" : std::string()));
  } else {
    page.WriteText(Lang(kTextAutomatic));
  }
}

void HtmlNodValueRowById(THTMLBuffer& page, TNod* node, uint32_t label_id, bool editable,
                         int32_t width) {
  HtmlNodValueRow(page, node, Lang(label_id), editable, width);
}

void HtmlNodValueRow(THTMLBuffer& page, TNod* node, std::string_view label, bool editable,
                     int32_t width) {
  page.WriteMarkup("<b>");
  page.WriteText(std::string(label) + ": ");
  page.WriteMarkup("</b>");
  HtmlNodValueEditor(page, node, editable, width);
}

// Writes an input when the caller, the page and the user's right on the node all allow it, and
// plain text otherwise. The value type picks the control, and width applies to strings only;
// numbers have fixed widths.
void HtmlNodValueEditor(THTMLBuffer& page, TNod* node, bool editable, int32_t width) {
  if (node == nullptr) return;
  const uint8_t type = node->Class().Descriptor().ValueType;
  // Tested before the edit rights, so binary data is neither offered for editing nor written out
  // as text.
  if (type == kVtBLOB) {
    page.WriteText("BLOB");
    return;
  }
  if (editable && page.CanEdit && page_access::MaySet(page, *node)) {
    switch (type) {
      case kVtBoolean: {
        const bool on = TextToBoolLoose(node->AsText());
        page.BeginSelect(1, 0, false, {}, false, node->FullPath());
        page.WriteOption("0", Lang(kTextFalse), {}, !on);
        page.WriteOption("1", Lang(kTextTrue), {}, on);
        page.EndSelect();
        return;
      }
      case kVtSmall: page.WriteNodInput(3, false, {}, false, {}, {}, node); return;
      case kVtShort: page.WriteNodInput(5, false, {}, false, {}, {}, node); return;
      case kVtLong:
      case kVtSingle:
      case kVtDouble: page.WriteNodInput(10, false, {}, false, {}, {}, node); return;
      case kVtString: page.WriteNodInput(width, false, {}, false, {}, {}, node); return;
      default: return;
    }
  }
  if (type == kVtSingle || type == kVtDouble)
    page.WriteText(FloatToTextDec(2, node->AsDouble()));
  else
    page.WriteText(node->AsText());
}

// Ends the current row and opens a new one with a cell across all three columns. It must be called
// inside an open cell and leaves one open, which suits a command panel: WriteResourceTab opens the
// first cell and closes the last.
void HtmlGridLastCell(THTMLBuffer& page) {
  page.WriteMarkup("</td></tr><tr class=\"Grid\"><td colspan=\"3\" class=\"lastcell\">");
}

int32_t PPCViewLimit(int32_t kind) { return kind == 0 ? 10 : 300; }

// Length of a view in seconds: one hour, one day (24 * 3600) and seven days (7 * 86400). A result
// of 0 means the view has no time limit, and WriteJournalTab relies on that meaning.
int32_t PPCViewSpan(int32_t kind) {
  switch (kind) {
    case 1: return 3600;
    case 2: return 86400;
    case 3: return 604800;
    default: return 0;
  }
}

// Writes the text, or when it is too long a shortened link that shows the whole text in an alert.
// With limit 40, a text of 50 becomes 37 characters and "...", again 40 in all. A limit that falls
// below 3 leaves no room for the dots, so the text is written whole.
void HtmlCutTextAlert(std::string_view text, std::string_view suffix, int32_t limit,
                      THTMLBuffer& out) {
  // A suffix only reserves room and is not written here: one of length 5 lowers a limit of 40 to
  // 32.
  if (!suffix.empty()) limit -= int32_t(suffix.size()) + 3;
  if (limit < 3 || int32_t(text.size()) <= limit) {
    out.WriteText(text);
    return;
  }
  out.WriteMarkup("<a class=\"alert\" href=\"#\" onclick=\"" +
                  HtmlEscapeText("alert('" + JSQuoteEscape(text) + "');return false;") + "\">");
  out.WriteText(text.substr(0, size_t(limit - 3)));
  out.WriteMarkup("...</a>");
}

void HtmlPpcTab(std::string_view caption, const TNod* page_node, const TNod* item, int32_t arg,
                THTMLBuffer& page) {
  const bool current = page.Arg == arg;
  // Only the current tab keeps the item in its link, so clicking it reloads the same resource.
  const std::string extra = current && item ? QueryPairNod("ITEM", item) : std::string();
  const std::string side = current ? "#FFFFFF" : "#D0D0D0";
  page.WriteMarkup("<td><table class=\"Onglet\" cellspacing=\"0\"><tr><td style=\"width:3px;background-color:" +
                   side + ";\"></td><td style=\"background-color:" + side + ";\"><a href=\"" +
                   HtmlEscapeText(page.NodURL(page_node, arg, extra)) + "\">");
  page.WriteText(" " + std::string(caption) + " ");
  page.WriteMarkup("</a></td><td style=\"width:3px;background-color:" + side +
                   ";\"></td></tr></table></td><td>&nbsp;</td>");
}

void TNodPPC::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 0); }

void TNodPPC::HtmlPage(THTMLBuffer& page) {
  // The item and the command right are settled before any posted data is read, so the values are
  // applied under a right checked in this same request.
  TNod* item = page.Arg == kArgResource ? ItemResource(page) : nullptr;
  const bool commands = item != nullptr && MayCommandHere(page, item);
  TakeChoices(page);
  if (commands) ApplyResourceValues(page, item);
  // Posted data is handled before this point and output starts after it, so the tabs already show
  // the new choices and values.
  page.Clear();
  // Only the resource tab edits, with the resource's command right.
  page.CanEdit = commands;
  page.BeginForm(" " + StationTexts().Identity(), kPictureSmallScreen, false, true, 0, page.Arg,
                 this);
  page.WriteMarkup("<table class=\"Onglet\" cellspacing=\"0\"><tr>");
  HtmlPpcTab(Lang(kTextLog), this, nullptr, kArgJournal, page);
  HtmlPpcTab(Lang(kTextStatus), this, nullptr, kArgState, page);
  if (page.Arg == kArgResource) HtmlPpcTab(Lang(kTextResource), this, item, kArgResource, page);
  page.WriteMarkup("</tr></table>");
  // Any other argument, including an unknown one, shows the journal. The resource tab without a
  // usable item writes only the tab bar.
  if (page.Arg == kArgState)
    WriteStateTab(page);
  else if (page.Arg == kArgResource)
    (item != nullptr ? WriteResourceTab(page, item, commands) : void());
  else
    WriteJournalTab(page);
}

BRIXY_NOD_CLASS_DEFINE(TNodPPC, TNodVarBoolean)

void RegisterSmallScreenPages() { RegisterStandardNodeClass(TNodPPC::StaticClass()); }
