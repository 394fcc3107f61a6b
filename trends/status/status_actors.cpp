/*
 * Serves the synoptic actors that show resource states: a list, a single state and a counter.
 * GRSActorRequest sends each phase of a request to one routine and passes actors of other classes
 * to the resource list widget. The create phase declares the parameters, the editor changes them,
 * and rendering turns them into the settings of a status grid. Clicks on the grid's links
 * acknowledge a resource or store the path of the one entered, which the next rendering takes as
 * its root.
 */
#include "trends/status/status_actors.h"

#include <algorithm>
#include <memory>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_list_widget.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "synoptics/actors/actor_nod.h"
#include "tree/core/node_props.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "trends/explorer/node_pickers.h"
#include "trends/status/status_filter.h"
#include "trends/status/status_grid.h"
#include "trends/status/status_pref.h"
#include "web/controls/actor_controls.h"
#include "web/pages/attrib_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kClassIdListEtat = 545;
constexpr int32_t kClassIdOneEtat = 519;
constexpr int32_t kClassIdCount = 681;
// A property of the actor node itself. The numbers below belong to the parameter node, where 14 is
// one of the filter pairs.
constexpr int32_t kActorPropTarget = 14;
constexpr uint8_t kParamFlags = kPropFlagsStored;

// These numbers identify stored properties, so a changed number would no longer find the values
// already saved. Filter pair i lies at kPEnabled + i, which makes kPAlarm pair 4.
enum : int32_t {
  kPGridPref = 1,
  kPCount = 2,
  kPTitle = 3,
  kPFooter = 4,
  kPGridStd = 5,
  kPGridSelect = 6,
  kPVODClass = 7,
  kPVODClassIs = 8,
  kPGroup = 9,
  kPEquipment = 10,
  kPZone = 11,
  kPEnabled = 12,  // .. 18: the two-choice pairs in the filter's order
  kPAlarm = 16,
  kPFolder = 19,
  kPGridParent = 20,
  kPGridParentSite = 21,
};

// The class is given as a function, called when Declare runs, so the table does not depend on
// class objects being ready at start-up.
struct TParamDef {
  int32_t N;
  const TNodClass& (*Class)();
  uint32_t Text;
};

// kPGridPref is absent because Declare handles it separately, for the single state too. Entries 12
// to 18 have to follow the order of the filter pairs.
const TParamDef kParams[] = {
    {kPCount, &TNodPropLong::StaticClass, 44261},
    {kPTitle, &TNodPropBoolean::StaticClass, 43616},
    {kPFooter, &TNodPropBoolean::StaticClass, 43608},
    {kPGridStd, &TNodPropBoolean::StaticClass, 279461},
    {kPGridSelect, &TNodPropSmall::StaticClass, 279470},
    {kPVODClass, &TNodPropLong::StaticClass, 279526},
    {kPVODClassIs, &TNodPropBoolean::StaticClass, 279536},
    {kPGroup, &TNodPropAttribSetGroupe::StaticClass, 43467},
    {kPEquipment, &TNodPropShort::StaticClass, 43474},
    {kPZone, &TNodAlias::StaticClass, 43493},
    {12, &TNodPropSmall::StaticClass, 43741},
    {13, &TNodPropSmall::StaticClass, 130539},
    {14, &TNodPropSmall::StaticClass, 44510},
    {15, &TNodPropSmall::StaticClass, 158606},
    {16, &TNodPropSmall::StaticClass, 268680},
    {17, &TNodPropSmall::StaticClass, 279548},
    {18, &TNodPropSmall::StaticClass, 279568},
    {kPFolder, &TNodPropBoolean::StaticClass, 42785},
    {kPGridParent, &TNodPropString::StaticClass, 279498},
    {kPGridParentSite, &TNodPropBoolean::StaticClass, 279510},
};

// Captions of the selection kinds 0..6.
constexpr uint32_t kSelectionTexts[] = {279961, 283788, 283919, 284075, 284258, 284410, 284576};

TNod* ActorOf(const TActCallCtx& ctx) {
  return ctx.Actor != nullptr ? ctx.Actor->ActorNode() : nullptr;
}
int32_t ActorClassId(const TActCallCtx& ctx) {
  TNod* actor = ActorOf(ctx);
  return actor != nullptr ? actor->ClassID() : 0;
}
// A request without an actor has class id 0 and so is not a status actor.
bool IsStatusActor(const TActCallCtx& ctx) {
  const int32_t id = ActorClassId(ctx);
  return id == kClassIdListEtat || id == kClassIdOneEtat || id == kClassIdCount;
}

TNod* Param(const TActCallCtx& ctx, int32_t n) {
  return ctx.Param != nullptr ? ctx.Param->PropertyNode(n) : nullptr;
}
// def is used only when the property does not exist; an existing one always counts, whatever its
// text.
int32_t ParamInt(const TActCallCtx& ctx, int32_t n, int32_t def) {
  TNod* p = Param(ctx, n);
  return p != nullptr ? TextToIntLoose(p->AsText()) : def;
}
bool ParamBool(const TActCallCtx& ctx, int32_t n, bool def) {
  TNod* p = Param(ctx, n);
  return p != nullptr ? p->AsBoolean() : def;
}

TNod* ActorTarget(const TActCallCtx& ctx) {
  TNod* actor = ActorOf(ctx);
  auto* alias = actor != nullptr ? NodCast<TNodAlias>(actor->PropertyNode(kActorPropTarget)) : nullptr;
  return alias != nullptr ? alias->Target() : nullptr;
}

// The grid's view of the actor: item links carry the row's node ("NOD")
// and the session's token to the actor's synoptic page.
class TActorGridContext : public TGridActorContext {
 public:
  explicit TActorGridContext(TActCallCtx& ctx) : ctx_(ctx) {}
  uint8_t Mode() const override { return ctx_.Mode; }
  const TWebStyleRec& Style() const override { return ctx_.Style; }
  int32_t ParentNodeId() const override {
    TNod* actor = ActorOf(ctx_);
    return actor != nullptr && actor->Parent() != nullptr ? actor->Parent()->NodId() : 0;
  }
  // Gives an empty link without an actor or a page. The element id in ITEM tells the actor which
  // action was clicked.
  std::string ItemURL(int kind) const override {
    const THTMLBuffer* page = ctx_.Page;
    if (ctx_.Actor == nullptr || page == nullptr) return {};
    std::string url = ctx_.Actor->PageURLPath(7) + "?" +
                      QueryPair("ITEM", ctx_.Actor->ElementId(kind)) +
                      QueryPair(kSessionTokenKey, page->SessionToken());
    const std::string nod = page->GetQueryParamStr("NOD");
    // The node passed on is the one named in the current request. The way up does without it,
    // since Click starts there from the stored parent path.
    if (kind != kGRSItemUp && !nod.empty()) url += QueryPair("NOD", nod);
    return url;
  }
  std::string ElementId(int kind) const override {
    return ctx_.Actor != nullptr ? ctx_.Actor->ElementId(kind) : std::string();
  }

 private:
  TActCallCtx& ctx_;
};

// Chooses the root and the filter from the parameters, prepares the grid, then writes it or, for
// the counter, only its number of rows. Without a logged-in user nothing is written, as the groups
// that limit the grid come from that user.
void Render(TNodFolderRessource& folder, TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  TNodUser* user = page != nullptr ? NodCast<TNodUser>(page->User) : nullptr;
  if (user == nullptr) return;
  TAttribSet view, command;
  user->GetViewGroups(view);
  user->GetCmdGroups(command);
  const int32_t id = ActorClassId(ctx);
  const bool counter = id == kClassIdCount;
  // The single state is drawn plain; the list and the counter in the
  // standard design while "GridStd" is set.
  ctx.Style.Design = id == kClassIdOneEtat || !ParamBool(ctx, kPGridStd, true) ? 1 : 0;
  // Both live for this render only.
  TActorGridContext context_object(ctx);
  TActorGridContext* context = &context_object;
  std::unique_ptr<THTMLGridRessStatus> grid;
  if (id == kClassIdOneEtat) {
    grid =
        std::make_unique<THTMLGridRessStatus>(ctx.Page, &folder, command, view, false, 1, context);
    grid->Root = ActorTarget(ctx);
    grid->Single = true;
    if (auto* pref = NodCast<TNodPropGridPref>(Param(ctx, kPGridPref))) grid->ApplyPrefs(pref);
    // Set after ApplyPrefs, so that a single state has neither header nor pager whatever the
    // preferences say.
    grid->ShowHeader = false;
    grid->ShowPager = false;
  } else {
    // A stored number outside the range is brought back into it: 9 acts as 7, -1 as 0. Kind 7 is
    // accepted although the editor's list ends at 6.
    const int32_t kind = std::clamp(ParamInt(ctx, kPGridSelect, 0), 0, 7);
    grid = std::make_unique<THTMLGridRessStatus>(
        ctx.Page, &folder, command, view, false,
        counter ? 0 : std::max(ParamInt(ctx, kPCount, 5), int32_t(1)), context);
    grid->NoResourceColumns = kind == 7;
    TNod* actor = ActorOf(ctx);
    TNod* entered = nullptr;
    // The stored path is resolved from the actor node. An empty path or one that no longer leads
    // anywhere leaves entered null, and the selection kind decides the root again.
    if (TNod* p = Param(ctx, kPGridParent); p != nullptr && actor != nullptr && !p->AsText().empty())
      entered = actor->FindByPath(p->AsText());
    // A resource entered by a click, or set as parent in the editor, goes before the root of the
    // selection kind. The kind then only decides between children and single, and not for the
    // counter.
    if (entered != nullptr && entered->IsA(TNodRess::StaticClass())) {
      grid->Root = entered;
      if (!counter) {
        grid->Children = kind == 2 || kind == 4;
        grid->Single = kind == 1;
      }
    } else {
      switch (kind) {
        case 0: grid->Root = &folder; break;
        case 4:
          grid->Root = &folder;
          grid->Children = !counter;
          break;
        case 7: grid->Root = entered; break;
        // Kinds 1, 2, 3, 5 and 6 start at the node the actor points to: kind 1 shows that node
        // alone, kind 2 its children. Without a target the root stays null and neither flag is
        // set.
        default: {
          TNod* target = ActorTarget(ctx);
          grid->Root = target;
          if (target != nullptr) {
            grid->Single = kind == 1;
            grid->Children = kind == 2;
          }
        }
      }
    }
    grid->ClassId = ParamInt(ctx, kPVODClass, 0);
    grid->StrictClass = ParamBool(ctx, kPVODClassIs, false);
    grid->SiteFlag = ParamBool(ctx, kPGridParentSite, false);
    TAttribSet groups;
    if (auto* set = NodCast<TNodPropAttribSet>(Param(ctx, kPGroup))) set->GetSet(groups);
    // The intersection can only narrow what the user may see and command: user groups 1 and 2 with
    // parameter groups 2 and 3 leave group 2.
    AttribSetIntersect(groups, grid->CommandGroups, grid->CommandGroups);
    AttribSetIntersect(groups, grid->ViewGroups, grid->ViewGroups);
    const int32_t equipment = ParamInt(ctx, kPEquipment, -1);
    // Numbers outside 0 to 999 become -1, the same value Declare stores as default.
    grid->Equipment = equipment >= 0 && equipment <= 999 ? equipment : -1;
    if (auto* zone = NodCast<TNodAlias>(Param(ctx, kPZone))) grid->Zone = zone->Target();
    if (auto* pref = NodCast<TNodPropGridPref>(Param(ctx, kPGridPref))) grid->ApplyPrefs(pref);
    grid->ShowHeader = ParamBool(ctx, kPTitle, false);
    grid->ShowPager = ParamBool(ctx, kPFooter, false);
    uint16_t word = ParamBool(ctx, kPFolder, false) ? 0 : kGRSNoFolders;
    const int32_t alarm = ParamInt(ctx, kPAlarm, 0);
    for (int i = 0; i < kGRSPairCount; ++i) {
      // With the alarm choice at 2 the active and acknowledged pairs are ignored. Their stored
      // values may remain from an earlier choice, and the editor no longer shows them.
      if ((i == kGRSPairActive || i == kGRSPairAck) && alarm == 2) continue;
      const int32_t value = ParamInt(ctx, kPEnabled + i, 0);
      // 0 means no choice and leaves the filter word as it is; only 1 and 2 select a side of the
      // pair.
      if (value == 1 || value == 2) word = GRSApplyPair(word, i, value);
    }
    grid->Filter = word;
  }
  // Has to follow all the settings above and come before RowCount and Render, which work on the
  // prepared rows.
  grid->Prepare();
  grid->RowHeight = 31;
  if (counter) {
    page->WriteMarkup("<table cellspacing=0 cellpadding=0 border=0 ");
    page->WriteStyleAttr(ctx.Style, false);
    page->WriteMarkup("><tr><td>" + IntToText(grid->RowCount()) + "</td></tr></table>");
  } else {
    grid->Render();
  }
  // Done only on a refresh, after the new markup has been written; a first rendering needs no
  // copy.
  if (ctx.Phase == kActPhaseRefresh && ctx.Actor != nullptr) ctx.Actor->EmitCopyToParent();
}

// The grid's item links.
void Click(TNodFolderRessource& folder, TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  TNod* actor = ActorOf(ctx);
  if (page == nullptr || actor == nullptr || page->ServedRoot == nullptr) return;
  TNod* named = page->QueryParamNod("NOD", TNod::StaticClass());
  auto* r = NodCast<TNodRess>(named);
  // The node comes from the request, so a resource outside this folder is treated as if none had
  // been named.
  if (r != nullptr && !r->IsWithin(&folder)) r = nullptr;
  TNod* parent = Param(ctx, kPGridParent);
  switch (ctx.Key) {
    // Two conditions must both hold: the user may command the resource, and it shares a group with
    // the user's command groups, narrowed by the actor's own. User groups 1 and 2 with actor
    // groups 2 and 3 leave 2, so a resource only in group 1 is not acknowledged.
    case kGRSItemAck: {
      auto* user = NodCast<TNodUser>(page->User);
      if (r == nullptr || user == nullptr || !r->MayCommand(page->UserLevel, user)) return;
      TAttribSet command, allowed, groups;
      user->GetCmdGroups(command);
      if (auto* set = NodCast<TNodPropAttribSet>(Param(ctx, kPGroup))) {
        set->GetSet(allowed);
        AttribSetIntersect(allowed, command, command);
      }
      r->GetGroupSet(groups);
      if (AttribSetOverlaps(groups, command)) r->Acknowledge();
      return;
    }
    case kGRSItemEnter:
      // Nothing is drawn here; Render reads this path as the new root.
      if (r != nullptr && parent != nullptr) parent->SetText(r->FullPath());
      return;
    case kGRSItemUp: {
      if (parent == nullptr) return;
      // An empty or stale path gives no node, and the search below then ends at the folder.
      TNod* n = parent->AsText().empty() ? nullptr : actor->FindByPath(parent->AsText());
      TNod* up = n != nullptr ? n->Parent() : nullptr;
      while (up != nullptr && !up->IsA(TNodRess::StaticClass())) up = up->Parent();
      // The nearest resource above the current one becomes the parent. When no ancestor is a
      // resource, the folder's own path is stored.
      parent->SetText((up != nullptr ? up : &folder)->FullPath());
      return;
    }
    default: return;
  }
}

void Declare(TActCallCtx& ctx) {
  TNod* p = ctx.Param;
  if (p == nullptr) return;
  TNod* pref = p->DeclareProperty(kPGridPref, TNodPropGridPrefGRS::StaticClass(), kParamFlags, 279451);
  // Adds bit 2 to the hidden parts and keeps those already set.
  if (auto* grid_pref = NodCast<TNodPropGridPref>(pref)) grid_pref->SetPrefHide(grid_pref->PrefHide() | 2);
  // A single state needs nothing beyond the grid preferences. For the others kPCount stands for
  // the whole table: once it exists the routine stops, or the defaults below would overwrite what
  // the user has chosen.
  if (ActorClassId(ctx) == kClassIdOneEtat || !WebActParamMissing(ctx, kPCount)) return;
  for (const TParamDef& d : kParams) p->DeclareProperty(d.N, d.Class(), kParamFlags, d.Text);
  if (TNod* n = p->PropertyNode(kPCount)) n->SetText("5");
  if (TNod* n = p->PropertyNode(kPGridStd)) n->SetText("1");
  if (TNod* n = p->PropertyNode(kPEquipment)) n->SetText("-1");
}

// Writes one filter choice: 0 for none, 1 and 2 for the sides of the pair, as Render reads them.
// The field is named by the property's full path; a missing property gives no row.
void SelectRow(THTMLBuffer& page, TNod* prop, uint32_t label, const uint32_t (&texts)[2],
               bool submit) {
  if (prop == nullptr) return;
  const int32_t current = TextToIntLoose(prop->AsText());
  page.BeginLabelRow(Lang(label), 0);
  page.BeginSelect(1, 0, !page.CanEdit, {}, submit, prop->FullPath());
  page.WriteOption("0", "---", {}, current == 0);
  page.WriteOption("1", Lang(texts[0]), {}, current == 1);
  page.WriteOption("2", Lang(texts[1]), {}, current == 2);
  page.EndSelect();
  page.EndLabelRow();
}

void EditRows(TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  TNod* actor = ActorOf(ctx);
  if (page == nullptr || ctx.Param == nullptr || actor == nullptr) return;
  const int32_t id = ActorClassId(ctx);
  // The row writers find properties by number on the page's current node, so this routine switches
  // that node and has to restore it on both ways out.
  TNod* saved = page->PageNode;
  // For rows about the actor's own target. Afterwards the page is back on the parameter node, not
  // on the saved one, because more parameter rows follow.
  const auto for_actor = [&](auto&& write) {
    page->PageNode = actor;
    write();
    page->PageNode = ctx.Param;
  };
  page->PageNode = ctx.Param;
  if (id == kClassIdOneEtat) {
    page->WriteSectionRowId(8654);
    for_actor([&] { HtmlResourcePickerRow(*page, 8654, kActorPropTarget); });
    page->PageNode = saved;
    return;
  }
  if (id == kClassIdListEtat) {
    page->WriteSectionRowId(20269);
    page->WritePropRowId(81969, kPCount);
    page->WritePropRowId(19117, kPTitle);
    page->WritePropRowId(19160, kPFooter);
    page->WritePropRowId(283074, kPGridStd);
  }
  page->WriteSectionRowId(283157);
  const int32_t kind = ParamInt(ctx, kPGridSelect, 0);
  // The target's class must suit the selection kind before its picker is written: a resource for 1
  // to 3, a resource folder for 5, a node set for 6. Kinds 0 and 4 start at the folder and need no
  // target.
  if (auto* alias = NodCast<TNodAlias>(actor->PropertyNode(kActorPropTarget))) {
    if (kind >= 1 && kind <= 3) alias->SetTargetClass(TNodRess::StaticClass());
    if (kind == 5) alias->SetTargetClass(TNodRessFolder::StaticClass());
    if (kind == 6) alias->SetTargetClass(TNodSet::StaticClass());
  }
  if (TNod* select = Param(ctx, kPGridSelect)) {
    page->BeginLabelRow(Lang(283700), 0);
    // Submits on change, since the kind decides which target picker is shown below.
    page->BeginSelect(1, 0, !page->CanEdit, {}, true, select->FullPath());
    for (int k = 0; k <= 6; ++k)
      page->WriteOption(IntToText(k), Lang(kSelectionTexts[k]), {}, k == kind);
    page->EndSelect();
    page->EndLabelRow();
  }
  if (kind >= 1 && kind <= 3)
    for_actor([&] { HtmlResourcePickerRow(*page, 8654, kActorPropTarget); });
  if (kind == 5)
    for_actor([&] { HtmlNodePickerRow(*page, 140156, kActorPropTarget, 388020, 2, 40, {}); });
  if (kind == 6)
    for_actor([&] { HtmlNodePickerRow(*page, 22271, kActorPropTarget, 281086, 0x4000, 40, {}); });
  page->WriteSectionRowId(282544);
  HtmlResourceTypePickerRow(*page, 89069, kPVODClass);
  page->WritePropRowId(283300, kPVODClassIs);
  page->WritePropRowId(283367, kPGridParentSite);
  page->WritePropRowId(283489, kPGridParent);
  page->WriteSectionRowId(282674);
  HtmlAttribSetRow(*page, AttribFamilyFolder(kAttribFamilyGroup),
                   NodCast<TNodPropAttribSet>(Param(ctx, kPGroup)), page->CanEdit, 49641, 8420,
                   ctx.Param);
  page->WritePropRowId(282976, kPFolder);
  page->WriteSectionRowId(282780);
  for (int i = 0; i < kGRSPairAlarm; ++i)
    SelectRow(*page, Param(ctx, kPEnabled + i), kGRSFilterPairs[i].Caption,
              {kGRSFilterPairs[i].Text1, kGRSFilterPairs[i].Text2}, false);
  page->WriteSectionRowId(282874);
  if (TNod* alarm = Param(ctx, kPAlarm)) {
    // Submits on change too, as this choice shows or hides the rows that follow.
    SelectRow(*page, alarm, kGRSFilterPairs[kGRSPairAlarm].Caption,
              {kGRSFilterPairs[kGRSPairAlarm].Text1, kGRSFilterPairs[kGRSPairAlarm].Text2}, true);
    if (ParamInt(ctx, kPAlarm, 0) != 2)
      for (int i = kGRSPairActive; i < kGRSPairCount; ++i)
        SelectRow(*page, Param(ctx, kPEnabled + i), kGRSFilterPairs[i].Caption,
                  {kGRSFilterPairs[i].Text1, kGRSFilterPairs[i].Text2}, false);
  }
  // The counter draws no grid, so it has no grid preferences to edit.
  if (id != kClassIdCount)
    if (auto* pref = NodCast<TNodPropGridPref>(Param(ctx, kPGridPref))) {
      page->PageNode = pref;
      pref->WriteEditor(*page, true);
    }
  page->PageNode = saved;
}

}  // namespace

// Rendering and refreshing share one routine, which tells them apart by the phase only at its end.
// A phase not listed here is ignored for status actors.
void GRSActorRequest(TNodFolderRessource& folder, TActCallCtx& ctx) {
  if (!IsStatusActor(ctx)) {
    RessListWidgetControl(folder, ctx);
    return;
  }
  // Set before the dispatch, so that the context names its folder whichever phase runs.
  ctx.Bound = &folder;
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: Render(folder, ctx); break;
    case kActPhaseClick: Click(folder, ctx); break;
    case kActPhaseSizeMode: ctx.AnswerSizeMode = 2; break;
    case kActPhaseCreate: Declare(ctx); break;
    case kActPhaseEditRows: EditRows(ctx); break;
    case kActPhaseEditPosted:
      if (auto* pref = NodCast<TNodPropGridPref>(Param(ctx, kPGridPref)))
        if (THTMLBuffer* page = ctx.Page) pref->HandlePost(*page);
      break;
    default: break;
  }
}
