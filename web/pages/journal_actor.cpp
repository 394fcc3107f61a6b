/*
 * Serves two widget classes of a journal node, an event list and an event count, from one
 * dispatcher that picks the work by the phase of the call. The shared state is the widget's
 * parameter node: creation declares its numbered properties, the start folds settings of older
 * widgets into them, and the parameter page edits them. Drawing, clicks and the export each build
 * a fresh grid from those properties, so all of them work on the same filtered events. A parameter
 * that was not declared reads as a default, so the count widget can share the code of the list.
 */
#include "web/pages/journal_actor.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/groups/groups_ids.h"
#include "tree/system/station_texts.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_controls.h"
#include "web/gui/web_styles.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/journal_filters.h"
#include "web/pages/journal_grid.h"
#include "web/pages/journal_pages.h"
#include "web/pages/journal_texts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// The two actor classes served here; an actor of another class gets the control of the Boolean
// variable.
constexpr int32_t kClassIdEventCount = 547;
constexpr int32_t kClassIdEventList = 553;
constexpr uint8_t kParamFlags = kPropFlagsStored;
constexpr uint8_t kCountFlags = 0x9F;
// The synoptic page's argument of the actors' clicks.
constexpr int32_t kArgItemClick = 7;
// Element kinds of the list's header buttons.
constexpr uint16_t kItemAckAll = 4;
constexpr uint16_t kItemKillAll = 5;
// The phase in which the dispatcher sends the export instead of drawing the widget.
constexpr uint8_t kPhaseItemAnswer = 10;

// Texts of the parameter page.
constexpr uint32_t kTextOngoingOnly = 58809;
constexpr uint32_t kTextDatesOfEvents = 59858;
constexpr uint32_t kTextPeriodSecs = 59978;
constexpr uint32_t kTextRange = 60049;
constexpr uint32_t kTextPresentation = 20269;
constexpr uint32_t kTextLinesPerPage = 81969;
constexpr uint32_t kTextHeadings = 19117;
constexpr uint32_t kTextFoot = 19160;
constexpr uint32_t kTextAckSameOrigin = 59397;
constexpr uint32_t kTextAcquireAll = 61496;
constexpr uint32_t kTextSiteLinkTarget = 61123;
constexpr uint32_t kTextFrame = 4198;
constexpr uint32_t kTextColumnSizes = 60499;
constexpr uint32_t kTextStateColumnSize = 60181;
constexpr uint32_t kTextLegendColumnSize = 60333;
constexpr uint32_t kTextWarning = 18927;
constexpr uint32_t kTextSizesNote1 = 60652;
constexpr uint32_t kTextSizesNote2 = 70480;
constexpr uint32_t kTextSizesNote3 = 60908;
constexpr uint32_t kTextSizesNote4 = 60948;

// Property numbers under the parameter node, by which the code here finds each parameter. Numbers
// 10 to 12 and 23 to 26 belong to older widgets; FoldOlderParams carries them over or drops them.
enum : int32_t {
  kPRows = 1,
  kPWitness = 2,
  kPTitle = 3,
  kPFooter = 4,
  kPColorOneShot = 5,
  kPColorBegin = 6,
  kPColorEnd = 7,
  kPColorSystem = 8,
  kPEventKind = 9,
  kPNoEndNoAck = 10,
  kPNoEndAck = 11,
  kPEndNoAck = 12,
  kPGroup = 13,
  kPAckSameOrg = 14,
  kPIconAckAll = 15,
  kPSiteLabel = 16,
  kPDateStart = 17,
  kPDateDelay = 18,
  kPEventCount = 21,
  kPShowPref = 22,
  kPWantDiff = 23,
  kPJFile = 24,
  kPRessInfo = 25,
  kPRessInfoSyn = 26,
  kPSet = 27,
  kPWithJFile = 28,
  kPWithDiff = 29,
  kPEquipment = 30,
  kPZone = 31,
  kPSelDate = 32,
  kPStatColSize = 34,
  kPLibColSize = 35,
  kPSiteLinkTarget = 36,
};

// One parameter to declare. Class is the address of a function, called only when the parameter is
// declared. A palette entry of 0 or more takes precedence over Default.
struct TParamDef {
  int32_t N;
  const char* Name;
  const TNodClass& (*Class)();
  const char* Default;  // nil: the class's own
  // The count widget does not declare these, so reading one there gives false, an empty text or
  // the caller's default.
  bool ListOnly;
  int Palette;          // >= 0: default colour of that palette entry
};

// EventCount, the column preference and the switches of older widgets are not in this table,
// because DeclareParams gives them other flags, extra setup or a condition.
const TParamDef kEventWidgetParams[] = {
    {kPRows, "Rows", &TNodPropLong::StaticClass, nullptr, true, -1},
    {kPWitness, "Witness", &TNodPropBoolean::StaticClass, nullptr, false, -1},
    {kPTitle, "Title", &TNodPropBoolean::StaticClass, nullptr, true, -1},
    {kPFooter, "Footer", &TNodPropBoolean::StaticClass, nullptr, true, -1},
    {kPColorOneShot, "ColorOneShot", &TNodPropWSColor::StaticClass, nullptr, true, 12},
    {kPColorBegin, "ColorBegin", &TNodPropWSColor::StaticClass, nullptr, true, 5},
    {kPColorEnd, "ColorEnd", &TNodPropWSColor::StaticClass, nullptr, true, 8},
    {kPColorSystem, "ColorSystem", &TNodPropWSColor::StaticClass, nullptr, true, 16},
    {kPEventKind, "EventKind", &TNodPropSmall::StaticClass, nullptr, false, -1},
    {kPGroup, "Group", &TNodPropAttribSetGroupe::StaticClass, nullptr, false, -1},
    {kPAckSameOrg, "AckSameOrg", &TNodPropBoolean::StaticClass, nullptr, true, -1},
    {kPIconAckAll, "IconAckAll", &TNodPropBoolean::StaticClass, nullptr, true, -1},
    {kPSiteLabel, "SiteLabel", &TNodPropString::StaticClass, nullptr, false, -1},
    {kPDateStart, "ActDateDebut", &TNodPropLong::StaticClass, nullptr, false, -1},
    {kPDateDelay, "ActDateDelai", &TNodPropLong::StaticClass, nullptr, false, -1},
    {kPSet, "Set", &TNodPropString::StaticClass, nullptr, false, -1},
    {kPWithJFile, "WithJFile", &TNodPropSmall::StaticClass, nullptr, false, -1},
    {kPWithDiff, "WithDiff", &TNodPropSmall::StaticClass, nullptr, false, -1},
    {kPEquipment, "Equipment", &TNodPropShort::StaticClass, "-1", false, -1},
    {kPZone, "Zone", &TNodAlias::StaticClass, nullptr, false, -1},
    {kPSelDate, "SelDate", &TNodPropSmall::StaticClass, "1", false, -1},
    {kPStatColSize, "StatColSize", &TNodPropShort::StaticClass, "30", false, -1},
    {kPLibColSize, "LibColSize", &TNodPropShort::StaticClass, "40", false, -1},
    {kPSiteLinkTarget, "SiteLinkTarget", &TNodPropString::StaticClass, "_blank", false, -1},
};

// Without an actor node the result is 0, which is neither widget class, so the dispatcher takes
// its fallback.
int32_t ActorClassId(const TActCallCtx& ctx) {
  TNod* actor = ctx.Actor != nullptr ? ctx.Actor->ActorNode() : nullptr;
  return actor != nullptr ? actor->ClassID() : 0;
}

// Nil when there is no parameter node or the property was not declared; the readers below turn
// that into a default.
TNod* Param(const TActCallCtx& ctx, int32_t n) {
  return ctx.Param != nullptr ? ctx.Param->PropertyNode(n) : nullptr;
}
// The default stands in only for a missing property. One that exists but holds an empty or odd
// text goes through TextToIntLoose instead.
int32_t ParamInt(const TActCallCtx& ctx, int32_t n, int32_t def = 0) {
  TNod* p = Param(ctx, n);
  return p != nullptr ? TextToIntLoose(p->AsText()) : def;
}
bool ParamBool(const TActCallCtx& ctx, int32_t n) {
  TNod* p = Param(ctx, n);
  return p != nullptr && p->AsBoolean();
}
std::string ParamText(const TActCallCtx& ctx, int32_t n) {
  TNod* p = Param(ctx, n);
  return p != nullptr ? p->AsText() : std::string();
}

// The grid's view of the widget: clicks go to the widget's synoptic page
// with the element and the session's token.
class TEventWidgetContext : public TGridActorContext {
 public:
  explicit TEventWidgetContext(const TActCallCtx& ctx) : ctx_(ctx) {}
  uint8_t Mode() const override { return ctx_.Mode; }
  const TWebStyleRec& Style() const override { return ctx_.Style; }
  int32_t ParentNodeId() const override {
    TNod* actor = ctx_.Actor != nullptr ? ctx_.Actor->ActorNode() : nullptr;
    return actor != nullptr && actor->Parent() != nullptr ? actor->Parent()->NodId() : 0;
  }
  // The token goes into the address because Click changes nothing unless the request passes as a
  // genuine post. The address is empty when there is no actor or page to build it from.
  std::string ItemURL(int kind) const override {
    const THTMLBuffer* page = ctx_.Page;
    if (ctx_.Actor == nullptr || page == nullptr) return {};
    return ctx_.Actor->PageURLPath(kArgItemClick) + "?" +
           QueryPair("ITEM", ctx_.Actor->ElementId(kind)) +
           QueryPair(kSessionTokenKey, page->SessionToken());
  }
  std::string ElementId(int kind) const override {
    return ctx_.Actor != nullptr ? ctx_.Actor->ElementId(kind) : std::string();
  }
  bool ActionFlag() const override { return ctx_.Action; }
  bool EditFlag() const override { return ctx_.Editable; }
  bool ScriptsSuppressed() const override { return ctx_.NoScripts; }
  // Unlike ItemURL this adds no token, only the query it is given.
  std::string PageURL(int32_t arg, std::string_view query) const override {
    if (ctx_.Actor == nullptr) return {};
    return ctx_.Actor->PageURLPath(arg) + (query.empty() ? "" : "?" + std::string(query));
  }

 private:
  // A reference, not a copy: the context must not outlive the call it was made for.
  const TActCallCtx& ctx_;
};

// A missing parameter, or one of another class, gives a set with every byte zero.
TJrnlMemberSet ParamGroups(const TActCallCtx& ctx) {
  TJrnlMemberSet out{};
  auto* prop = NodCast<TNodPropAttribSet>(Param(ctx, kPGroup));
  if (prop == nullptr) return out;
  TAttribSet set;
  prop->GetSet(set);
  AttribSetToBytes(set, out.data());
  return out;
}

// The date window of the parameters: the delay before the start, the last
// delay seconds, up to the start, else the window of the SelDate choice.
void ParamDates(const TActCallCtx& ctx, uint32_t& from, uint32_t& to) {
  const int32_t start = ParamInt(ctx, kPDateStart);
  const int32_t delay = ParamInt(ctx, kPDateDelay);
  from = to = 0;
  if (start > 0 && delay > 0) {
    // Start 1000 and delay 300 give 700 to 1000. Start 200 and delay 300 begin at 0, since a
    // negative difference would wrap to a huge unsigned value.
    from = uint32_t(start > delay ? start - delay : 0);
    to = uint32_t(start);
  } else if (delay > 0) {
    const int32_t now = LocalNow();
    // The upper end stays 0, and the lower one is worked out from the clock on each call, so the
    // window moves along with the time.
    from = uint32_t(now > delay ? now - delay : 0);
  } else if (start > 0) {
    to = uint32_t(start);
  } else {
    // Only reached when neither start nor delay is set, so those two override a stored range
    // choice. A missing choice counts as 1.
    JrnlDateRange(ParamInt(ctx, kPSelDate, 1), from, to);
  }
}

// The result is -1 when the property is missing or is no colour.
int32_t ParamColour(const TActCallCtx& ctx, int32_t n) {
  auto* colour = NodCast<TNodPropWSColor>(Param(ctx, n));
  return colour != nullptr ? colour->Color() : -1;
}

// The widget's grid with its parameters applied, prepared.
std::unique_ptr<THTMLGridJrnl> NewWidgetGrid(TNodJrnl& jrnl, const TActCallCtx& ctx,
                                             TGridActorContext* context, int32_t rows) {
  // Both widget classes pass through here, but preferences, header, pager, search row and row
  // colours are applied for the list alone.
  const bool list = ActorClassId(ctx) == kClassIdEventList;
  TJrnlGridSetup setup;
  setup.Journal = &jrnl;
  // Callers that need the events rather than one page of rows pass 0: the count, the clicks and
  // the export.
  setup.PageSize = rows;
  setup.DefaultOrder = -kJrnlColDateOrg;
  ParamDates(ctx, setup.DateFrom, setup.DateTo);
  setup.LatestOnly = ParamBool(ctx, kPWitness);
  setup.AcknowledgeAll = list && ParamBool(ctx, kPIconAckAll);
  setup.Groups = ParamGroups(ctx);
  auto grid = std::make_unique<THTMLGridJrnl>(ctx.Page, &jrnl, context, setup);
  if (list) {
    // The widget's own column preference wins; without one the list takes the preferences of the
    // journal.
    if (auto* pref = NodCast<TNodPropGridPref>(Param(ctx, kPShowPref)))
      grid->ApplyPrefs(pref);
    else
      ApplyJournalGridPrefs(*grid, jrnl);
    grid->ShowHeader = ParamBool(ctx, kPTitle);
    grid->ShowPager = ParamBool(ctx, kPFooter);
    // The search row: its text and its clear button post with the page's
    // form, which keeps the text in the session under the grid's key.
    grid->ShowSearch = context != nullptr;
    // The index is the kind of row, from 1 to 4; entry 0 keeps what the grid gave it.
    grid->RowColours[1] = ParamColour(ctx, kPColorOneShot);
    grid->RowColours[2] = ParamColour(ctx, kPColorBegin);
    grid->RowColours[3] = ParamColour(ctx, kPColorEnd);
    grid->RowColours[4] = ParamColour(ctx, kPColorSystem);
  }
  grid->Style = ctx.Style;
  if (ctx.NoScripts) grid->NoSort = true;
  grid->SitePath = ParamText(ctx, kPSiteLabel);
  // The stored texts can hold any number, so each choice is forced into its range: 7 becomes 2 and
  // -3 becomes 0.
  grid->AckFilter = std::clamp(ParamInt(ctx, kPEventKind), 0, 2);
  grid->SetPath = ParamText(ctx, kPSet);
  grid->FilesFilter = uint8_t(std::clamp(ParamInt(ctx, kPWithJFile), 0, 2));
  grid->BroadcastFilter = uint8_t(std::clamp(ParamInt(ctx, kPWithDiff), 0, 2));
  // The default must be -1, which stands for all equipment; 0 would already filter on the first
  // member of the folder.
  grid->EquipmentIndex = int16_t(std::clamp(ParamInt(ctx, kPEquipment, -1), -1, 999));
  grid->StatusWidth = std::clamp(ParamInt(ctx, kPStatColSize, 30), 0, 150);
  grid->LegendWidth = std::clamp(ParamInt(ctx, kPLibColSize, 40), 0, 150);
  grid->SiteLinkTarget = ParamText(ctx, kPSiteLinkTarget);
  auto* zone = NodCast<TNodAlias>(Param(ctx, kPZone));
  // An alias without a target leaves the zone path as the grid had it.
  if (TNod* target = zone != nullptr ? zone->Target() : nullptr) grid->ZonePath = target->FullPath();
  // Must come after all the filters above, as it prepares the grid with them, and before the row
  // count is read.
  grid->Prepare();
  // Every build of the grid refreshes the stored count, also one made for a click or an export.
  // After a click it therefore holds the number of events from before the change.
  if (TNod* count = Param(ctx, kPEventCount)) count->SetText(IntToText(grid->RowCount()));
  return grid;
}

void DeclareParams(const TActCallCtx& ctx) {
  TNod* p = ctx.Param;
  // An existing EventKind marks the parameters as declared. A second call returns here, so it
  // cannot put defaults over values the user has set.
  if (p == nullptr || p->PropertyNode(kPEventKind) != nullptr) return;
  const bool list = ActorClassId(ctx) == kClassIdEventList;
  for (const TParamDef& d : kEventWidgetParams) {
    if (d.ListOnly && !list) continue;
    TNod* n = p->DeclareNamedChild(d.N, d.Class(), kParamFlags, d.Name);
    if (n == nullptr) continue;
    if (d.Palette >= 0)
      n->SetText(ColorToText(int32_t(PaletteColor(d.Palette))));
    else if (d.Default != nullptr)
      n->SetText(d.Default);
  }
  p->DeclareNamedChild(kPEventCount, TNodPropLong::StaticClass(), kCountFlags, "EventCount");
  if (!list) return;
  // The column switches of older widgets, only for a stored widget to be
  // read into; its start folds them into the preference.
  if (p->Root() != nullptr && p->Root()->Loading()) {
    for (const auto& [n, name] : {std::pair{kPWantDiff, "WantDiff"}, std::pair{kPJFile, "JFile"},
                                  std::pair{kPRessInfo, "RessInfo"},
                                  std::pair{kPRessInfoSyn, "RessInfoSyn"}})
      p->DeclareNamedChild(n, TNodPropBoolean::StaticClass(), kParamFlags, name);
  }
  // Reached by the list only. The hide flag 2 is added to those already set, so the others
  // survive.
  if (auto* pref = NodCast<TNodPropGridPref>(p->DeclareNamedChild(
          kPShowPref, TNodPropGridPrefJrnlAct::StaticClass(), kParamFlags, "ShowPrefJrnl")))
    pref->SetPrefHide(uint8_t(pref->PrefHide() | 2));
}

// Settings of older widgets: column switches into the preference, the two
// acknowledgement switches into EventKind.
void FoldOlderParams(const TActCallCtx& ctx) {
  // Works on properties that DeclareParams made, so it has to run after them. Each old property is
  // deleted once folded; otherwise the next start would fold it again over later edits.
  TNod* p = ctx.Param;
  if (p == nullptr) return;
  if (auto* pref = NodCast<TNodPropGridPref>(p->PropertyNode(kPShowPref))) {
    // Each row pairs an old switch with the journal column it showed and the preference slot that
    // column goes into. A new preference starts with these slots at column 0.
    const struct {
      int32_t N;
      int Column, Slot;
    } olds[] = {{kPWantDiff, kJrnlColIconDiff, 2},
                {kPJFile, kJrnlColIconPJ, 6},
                {kPRessInfo, kJrnlColIconNote, 7},
                {kPRessInfoSyn, kJrnlColIconSyn, 8}};
    for (const auto& o : olds) {
      TNod* n = p->PropertyNode(o.N);
      if (n == nullptr) continue;
      // A switch that was off leaves its slot alone, yet is deleted like the others.
      if (n->AsBoolean()) JrnlPrefSetSlot(pref, o.Slot, o.Column);
      p->DeleteProperty(o.N, n->Class());
    }
  }
  TNod* no_end_no_ack = p->PropertyNode(kPNoEndNoAck);
  TNod* no_end_ack = p->PropertyNode(kPNoEndAck);
  const bool a = no_end_no_ack != nullptr && no_end_no_ack->AsBoolean();
  const bool b = no_end_ack != nullptr && no_end_ack->AsBoolean();
  // Both switches on give 0, all events; the first alone gives 1, not acknowledged; the second
  // alone gives 2, acknowledged. With neither on, EventKind keeps its value.
  if ((a || b) && p->PropertyNode(kPEventKind) != nullptr)
    p->SetChildText(kPEventKind, a && b ? "0" : a ? "1" : "2");
  // The third old switch is removed without being read, as it has no counterpart in EventKind.
  for (int32_t n : {kPNoEndNoAck, kPNoEndAck, kPEndNoAck})
    if (TNod* old = p->PropertyNode(n)) p->DeleteProperty(n, old->Class());
}

void Render(TNodJrnl& jrnl, TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr) return;
  const bool list = ActorClassId(ctx) == kClassIdEventList;
  // Declared before the grid, which holds a pointer to it, so that it is destroyed after the grid.
  TEventWidgetContext context(ctx);
  auto grid = NewWidgetGrid(jrnl, ctx, &context, list ? ParamInt(ctx, kPRows) : 0);
  if (list) {
    grid->Render();
  } else {
    // The count widget draws nothing but the number of rows in its grid.
    page->WriteMarkup("<table><tr><td>");
    page->WriteText(IntToText(grid->RowCount()));
    page->WriteMarkup("</td></tr></table>");
  }
  // Comes after the drawing and only on a refresh; a first drawing does not need the copy step.
  if (ctx.Phase == kActPhaseRefresh && ctx.Actor != nullptr) ctx.Actor->EmitCopyToParent();
}

// The widget's clicks: see journal_actor.h. Pending acknowledge-all and
// delete-all requests are not kept on the widget for a later drawing (that
// drawing may be another user's): they are carried out here, for the
// user who clicked.
void Click(TNodJrnl& jrnl, TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || ActorClassId(ctx) != kClassIdEventList) return;
  const int32_t ack_id = page->TakeQueryParamInt("EvAcq");
  const int32_t kill_id = page->TakeQueryParamInt("EvKill");
  auto* user = NodCast<TNodUser>(page->User);
  // Any one of these failing ends the click without a change: no user node, actions or editing not
  // allowed, or a request that is no genuine post.
  if (user == nullptr || !ctx.Action || !ctx.Editable || !page_access::IsGenuinePost(*page)) return;
  const bool may_ack = page->UserLevel >= kUserLevelUser;
  // Deleting is not offered on small screens, whatever the user's rights are.
  const bool may_delete = !page->SmallScreen && JournalMayDelete(*page, jrnl);
  if (!may_ack && !may_delete) return;
  // What the widget lists for this user: the changes reach only those.
  auto grid = NewWidgetGrid(jrnl, ctx, nullptr, 0);
  // The id comes from the request and could name any event of the journal, so it has to be found
  // among the events this widget lists.
  const auto listed = [&](int32_t id) {
    for (int32_t n : grid->EventIds())
      if (n == id) return true;
    return false;
  };
  // One click does one thing: an event to acknowledge goes before an event to delete, and both go
  // before the header buttons.
  if (ack_id > 0) {
    if (!may_ack || !listed(ack_id)) return;
    // Events of the same origin are acknowledged within the widget's date window, which is worked
    // out again here.
    if (ParamBool(ctx, kPAckSameOrg)) {
      uint32_t from = 0, to = 0;
      ParamDates(ctx, from, to);
      jrnl.AcknowledgeSameOrigin(ack_id, user, from, to);
    } else {
      jrnl.AcknowledgeByUser(ack_id, user);
    }
  } else if (kill_id > 0) {
    if (may_delete && listed(kill_id)) jrnl.KillEvent(kill_id);
  } else if (ctx.Key == kItemAckAll) {
    // Needs the same parameter that turns the acknowledge-all button on in the grid, so a request
    // for a button that is switched off does nothing.
    if (may_ack && ParamBool(ctx, kPIconAckAll)) grid->AcknowledgeAll(user);
  } else if (ctx.Key == kItemKillAll) {
    if (!may_delete) return;
    // The ids are copied first, so the loop does not depend on the grid's list while the rows are
    // being handled.
    const std::vector<int32_t> ids = grid->EventIds();
    for (int32_t id : ids) grid->WriteRawRow(const_cast<int32_t*>(&id));
  }
}

// A column-size select: 0 and 10 to 150 in steps of 10, showing shown.
void SizeSelect(THTMLBuffer& page, TNod* prop, uint32_t label, int32_t shown) {
  if (prop == nullptr) return;
  page.BeginLabelRow(Lang(label), 0);
  // The select is named by the property's full path, so HandleParamPost has no code for it. The
  // same holds for ParamSelectOf.
  page.BeginSelect(1, 0, !page.CanEdit, {}, false, prop->FullPath());
  // A stored size between the steps, such as 35, matches no option and none is marked as selected.
  for (int32_t size = 0; size <= 150; size += 10)
    page.WriteOption(IntToText(size), IntToText(size), {}, size == shown);
  page.EndSelect();
  page.EndLabelRow();
}

// Options of a parameter select: value and caption.
using TOptions = std::vector<std::pair<std::string, std::string>>;

// A one-line select of the parameter from a built list; the option of
// current is selected (the parameter's text unless given).
void ParamSelectOf(THTMLBuffer& page, TNod* prop, std::string_view label,
                   const TOptions& options, const std::string* shown = nullptr) {
  if (prop == nullptr) return;
  // A caller passes shown when the parameter's own text is not in the form of the option values,
  // as with the zone alias. The comparison is by exact text.
  const std::string current = shown != nullptr ? *shown : prop->AsText();
  page.BeginLabelRow(label, 0);
  page.BeginSelect(1, 0, !page.CanEdit, {}, false, prop->FullPath());
  for (const auto& [value, caption] : options)
    page.WriteOption(value, caption, {}, value == current);
  page.EndSelect();
  page.EndLabelRow();
}

// "All", the station (":"), then every remote site by path and label.
TOptions SiteOptions(std::string_view current) {
  // An empty value stands for all sites and a colon for this station. The station is shown by its
  // label, else by its identity, else by the colon itself.
  TOptions options{{"", Lang(kTextAll)}};
  const std::string& label =
      StationTexts().Label().empty() ? StationTexts().Identity() : StationTexts().Label();
  options.emplace_back(":", label.empty() ? std::string(":") : label);
  // Both fixed options count as found from the start, so neither is added again at the end.
  bool seen = current.empty() || current == ":";
  ForEachJrnlRemoteSite([&](TNod& site) {
    std::string path = site.FullPath();
    // Compared before the path is moved into the list, as its content is gone after that.
    seen = seen || path == current;
    options.emplace_back(std::move(path), site.GetCaption());
  });
  // A site that is gone stays shown as it is stored.
  if (!seen) options.emplace_back(std::string(current), std::string(current));
  return options;
}

// "All", then every set of the station.
TOptions SetOptions(std::string_view current) {
  TOptions options{{"", Lang(kTextAll)}};
  bool seen = current.empty();
  // Without the folder the list holds "All" and, if there is one, the stored set.
  if (TNodFolderSet* folder = TNodFolderSet::Instance()) {
    for (TNod* n = folder->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (NodCast<TNodSet>(n) == nullptr) continue;
      std::string path = n->FullPath();
      seen = seen || path == current;
      options.emplace_back(std::move(path), n->GetCaption());
    }
  }
  // A stored set that no longer exists is kept as an option, so saving the page for another reason
  // does not change the filter.
  if (!seen) options.emplace_back(std::string(current), std::string(current));
  return options;
}

// The zones under folder, nested ones indented.
void AddZoneOptions(TOptions& options, TNod& folder, int depth) {
  // Each zone is followed at once by the zones inside it, which keeps children below their parent
  // in the flat list.
  for (TNod* z = folder.FirstChild(); z != nullptr; z = z->NextSibling()) {
    if (NodCast<TNodAttribZone>(z) == nullptr) continue;
    std::string caption;
    // Two non-breaking spaces for each level, as a browser would collapse ordinary ones. A zone at
    // depth 2 is indented by four.
    for (int i = 0; i < depth; ++i) caption += "\xA0\xA0";
    options.emplace_back(z->FullPath(), caption + z->GetCaption());
    AddZoneOptions(options, *z, depth + 1);
  }
}

// A row is left out when its parameter was not declared.
void WriteSiteAndSetRows(THTMLBuffer& page, const TActCallCtx& ctx) {
  if (TNod* site = Param(ctx, kPSiteLabel))
    ParamSelectOf(page, site, Lang(kTextSite), SiteOptions(site->AsText()));
  if (TNod* set = Param(ctx, kPSet))
    ParamSelectOf(page, set, Lang(kTextSets), SetOptions(set->AsText()));
}

// The group set, the equipment when its folder has members, the zone when
// zones exist.
void WriteAttributeRows(THTMLBuffer& page, const TActCallCtx& ctx) {
  page.WriteSectionRowId(kTextAttributesFilter);
  HtmlAttribSetRow(page, AttribFamilyFolder(kAttribFamilyGroup),
                   NodCast<TNodPropAttribSet>(Param(ctx, kPGroup)), page.CanEdit, kTextGroups,
                   kTextGroups, ctx.Param);
  TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
  if (equipment != nullptr && equipment->MemberCount() > 0) {
    // Option values are member numbers counted from 0, so "All" needs -1, the default of the
    // Equipment parameter.
    TOptions options{{"-1", Lang(kTextAll)}};
    for (int32_t m = 0; m < equipment->MemberCount(); ++m)
      options.emplace_back(IntToText(m), AttribMemberCaption(equipment, m));
    ParamSelectOf(page, Param(ctx, kPEquipment), Lang(kTextJournalEquipment), options);
  }
  TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance();
  auto* zone = NodCast<TNodAlias>(Param(ctx, kPZone));
  if (zones != nullptr && zones->FirstChild() != nullptr && zone != nullptr) {
    TOptions options{{"", Lang(kTextAll)}};
    AddZoneOptions(options, *zones, 0);
    // The options hold full paths, so the path of the alias's target is compared. An alias without
    // a target selects "All".
    TNod* target = zone->Target();
    const std::string current = target != nullptr ? target->FullPath() : std::string();
    ParamSelectOf(page, zone, Lang(kTextZone), options, &current);
  }
}

// The start date (a date input posted as field 0.1) and the delay while
// either is set or no range is chosen; the range choice while neither is.
void WriteDateRows(THTMLBuffer& page, const TActCallCtx& ctx) {
  page.WriteSectionRowId(kTextDatesFilter);
  const int32_t start = ParamInt(ctx, kPDateStart);
  const int32_t delay = ParamInt(ctx, kPDateDelay);
  TNod* sel = Param(ctx, kPSelDate);
  const int32_t range = sel != nullptr ? TextToIntLoose(sel->AsText()) : 0;
  // With no start, no delay and range 1, only the range select appears. Range 0 shows the date
  // rows and the select together. A start or delay hides the select, matching ParamDates, which
  // ignores the range in that case.
  if (start > 0 || delay > 0 || range == 0) {
    page.BeginLabelRow(Lang(kTextDatesOfEvents), 0);
    page.WriteDateInput(FieldKey(0, 1), start, true, false);
    page.EndLabelRow();
    page.WriteNodValueRow(Lang(kTextPeriodSecs), 12, {}, !page.CanEdit, {}, {}, {},
                          Param(ctx, kPDateDelay), true, false);
  }
  if (start > 0 || delay > 0 || sel == nullptr) return;
  // Choosing this first entry stores 0, which brings the date rows back at the next drawing.
  TOptions options{{"0", "---"}};
  for (int32_t code = 1; code <= kJrnlDateChoiceLast; ++code)
    options.emplace_back(IntToText(code), Lang(JrnlDateChoiceText(code)));
  ParamSelectOf(page, sel, Lang(kTextRange), options);
}

// Appearance and disappearance, and, unless only ongoing events are
// shown, pulses and system events.
void WriteColourRows(THTMLBuffer& page, const TActCallCtx& ctx) {
  page.WriteSectionRowId(kTextEventsColour);
  const bool ongoing = ParamBool(ctx, kPWitness);
  struct TColourRow {
    int32_t N;
    uint32_t Label;
  };
  std::vector<TColourRow> rows{{kPColorBegin, kTextJrnlAppear}, {kPColorEnd, kTextJrnlDisappear}};
  if (!ongoing) {
    rows.push_back({kPColorOneShot, kTextJrnlPulse});
    rows.push_back({kPColorSystem, kTextSystem});
  }
  // The picker gets only a property number, so it depends on the page's node being the parameter
  // node. Colours without a row here stay stored.
  for (const TColourRow& row : rows)
    if (Param(ctx, row.N) != nullptr) page.WriteColorPickerId(row.N, row.Label, true, true, 1, true);
}

// The widget's parameter rows (the page's node is the parameter node).
void WriteParamPage(const TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || ctx.Param == nullptr) return;
  const bool list = ActorClassId(ctx) == kClassIdEventList;
  const bool edit = page->CanEdit;
  page->WriteNodCheckBoxRow(Lang(kTextOngoingOnly), edit, Param(ctx, kPWitness));
  WriteSiteAndSetRows(*page, ctx);
  page->WriteSectionRowId(kTextEventsFilter);
  // These values are the ones NewWidgetGrid passes on as the acknowledgement filter.
  ParamSelectOf(*page, Param(ctx, kPEventKind), Lang(kTextKind),
                {{"0", Lang(kTextAll)}, {"1", Lang(kTextNotAcquired)}, {"2", Lang(kTextAcquired)}});
  for (const auto& [n, label] : {std::pair{kPWithJFile, kTextAttachedFiles},
                                 std::pair{kPWithDiff, kTextBroadcast}})
    ParamSelectOf(*page, Param(ctx, n), Lang(label),
                  {{"0", "---"}, {"1", Lang(kTextWith)}, {"2", Lang(kTextWithout)}});
  WriteAttributeRows(*page, ctx);
  WriteDateRows(*page, ctx);
  // The rows below set parameters for the look and the acknowledging of the list, so the page of a
  // count widget ends here.
  if (!list) return;
  page->WriteSectionRowId(kTextPresentation);
  page->WriteNodValueRow(Lang(kTextLinesPerPage), 5, {}, !edit, {}, {}, {}, Param(ctx, kPRows),
                         true, false);
  page->WriteNodCheckBoxRow(Lang(kTextHeadings), edit, Param(ctx, kPTitle));
  page->WriteNodCheckBoxRow(Lang(kTextFoot), edit, Param(ctx, kPFooter));
  page->WriteNodCheckBoxRow(Lang(kTextAckSameOrigin), edit, Param(ctx, kPAckSameOrg));
  page->WriteNodCheckBoxRow(Lang(kTextAcquireAll), edit, Param(ctx, kPIconAckAll));
  WriteColourRows(*page, ctx);
  if (auto* pref = NodCast<TNodPropGridPref>(Param(ctx, kPShowPref))) pref->WriteEditor(*page, false);
  page->WriteSectionRowId(kTextSiteLinkTarget);
  page->WriteNodValueRow(Lang(kTextFrame), 12, {}, !edit, {}, {}, {}, Param(ctx, kPSiteLinkTarget),
                         true, false);
  page->WriteSectionRowId(kTextColumnSizes);
  const int32_t state = std::clamp(ParamInt(ctx, kPStatColSize, 30), 0, 150);
  int32_t legend = std::clamp(ParamInt(ctx, kPLibColSize, 40), 0, 150);
  // The two widths may take 150 together, and the legend gives way: state 100 with legend 80 shows
  // 50. Only the selects show this; the stored value changes when the page is posted.
  if (state + legend > 150) legend = 150 - state;
  SizeSelect(*page, Param(ctx, kPStatColSize), kTextStateColumnSize, state);
  SizeSelect(*page, Param(ctx, kPLibColSize), kTextLegendColumnSize, legend);
  page->WriteTextRow(Lang(kTextWarning), Lang(kTextSizesNote1) + " \"" + Lang(kTextSizesNote2) +
                                             "\" " + Lang(kTextSizesNote3) + " " +
                                             Lang(kTextSizesNote4));
}

// The parameter page's own posted fields: the start date (dd/mm/yyyy,
// empty for none) and the column preferences.
void HandleParamPost(const TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || ctx.Param == nullptr || !page_access::IsGenuinePost(*page)) return;
  if (auto* pref = NodCast<TNodPropGridPref>(Param(ctx, kPShowPref))) pref->HandlePost(*page);
  if (!page->CanEdit) return;
  // Reading starts again at the first pair, as the preference above may have moved the position.
  page->Seek(0);
  std::string value;
  uint8_t code = 0;
  while (page->NextCommand(value, 255, code)) {
    // Waits for field 0.1, the key WriteDateRows gives the date input. Other fields pass by
    // untouched.
    if (code != kCmdFieldKey || page->FieldCodeA != 0 || page->FieldCodeB != 1) continue;
    TNod* start = Param(ctx, kPDateStart);
    if (start == nullptr) break;
    const std::string text = StrTrim(value);
    // Only an empty text may store 0, which clears the start; any other text must give a positive
    // time.
    const int32_t secs = text.empty() ? 0 : ParseSecs(text, 4);
    // A text that is no date leaves the start as it was.
    if (text.empty() || secs > 0) start->SetText(IntToText(secs));
    break;
  }
  // Puts the reading position back to the start for whoever reads the posted pairs next.
  page->Seek(0);
}

// Argument 13 of the synoptic page: the listed events as a download.
void Export(TNodJrnl& jrnl, TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || ActorClassId(ctx) != kClassIdEventList) return;
  TEventWidgetContext context(ctx);
  // Built from the same parameters as the drawing, so the file follows the filters of the widget.
  auto grid = NewWidgetGrid(jrnl, ctx, &context, 0);
  TBuffer text;
  grid->ExportText(text);
  // Gone before the raw answer ends the page's controls.
  grid.reset();
  // Drops what the page held so far, so the answer consists of the exported text alone.
  page->Clear();
  page->BeginRaw();
  page->SetDownloadName(kContentTextPlain, "JRNL", true, "Txt");
  page->AppendStr(text.View());
  page->EndRaw();
}

}  // namespace

// The column preference of list widgets, which differs from its base class only in the columns it
// starts with.
BRIXY_NOD_CLASS_DEFINE(TNodPropGridPrefJrnlAct, TNodPropGridPrefJrnl)

void TNodPropGridPrefJrnlAct::Action(int action) {
  // The base class goes first, so that the columns it may set on creation are then overridden
  // below.
  TNodPropGridPrefJrnl::Action(action);
  // Other actions must not reach the reset, or it would wipe columns the user has chosen.
  if (action != kActCreate) return;
  for (int slot : {2, 6, 7, 8, 9}) SetPrefColumn(slot, 0);
}

// The entry point for all phases. A node that is no journal is ignored, and so is a phase without
// a case below.
void JournalActorControl(TNod& node, TActCallCtx& ctx) {
  auto* jrnl = NodCast<TNodJrnl>(&node);
  const int32_t id = ActorClassId(ctx);
  if (jrnl == nullptr) return;
  if (id != kClassIdEventList && id != kClassIdEventCount) {
    // The qualified name calls the Boolean variable's version directly, without virtual dispatch.
    jrnl->TNodVarBoolean::ActorControl(ctx);
    return;
  }
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: Render(*jrnl, ctx); break;
    case kActPhaseClick: Click(*jrnl, ctx); break;
    case kActPhaseSizeMode: ctx.AnswerSizeMode = 2; break;
    // Creation has to come before the start: the folding writes into the preference and EventKind
    // declared here.
    case kActPhaseCreate: DeclareParams(ctx); break;
    case kActPhaseStart: FoldOlderParams(ctx); break;
    case kActPhaseEditRows: WriteParamPage(ctx); break;
    case kActPhaseEditPosted: HandleParamPost(ctx); break;
    case kPhaseItemAnswer: Export(*jrnl, ctx); break;
    default: break;
  }
}
