/*
 * Draws a resource grid inside a synoptic widget, and also serves the widget's clicks, its
 * parameter nodes and its settings form. One entry point picks the work by the phase of the call.
 * The create phase comes first in a widget's life: until it has run, a parameter reads as false,
 * zero or absent. Rendering combines the parameter nodes with the viewer's groups into a grid,
 * which reaches back to the widget through a small adapter. Nothing is kept here between calls,
 * since the settings live in the parameter nodes.
 */
#include "resources/grid/ress_list_widget.h"

#include <algorithm>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/grid/ress_grid.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/core/node_props.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_resources.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_controls.h"
#include "web/pages/attrib_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kParamFlags = kPropFlagsStored;
constexpr int32_t kStatusWidgetIds[] = {519, 545, 571, 681};

// The child numbers under the parameter node, used both to declare and to look up. Renumbering
// would make widgets whose nodes are already declared read one setting as another.
enum : int32_t {
  kParamRows = 1,
  kParamTitle = 2,
  kParamFooter = 3,
  kParamNoFault = 4,
  kParamRessInfo = 5,
  kParamGroup = 6,
  kParamPopupSite = 7,
  kParamShowFilter = 8,
  kParamSiteLabel = 9,
};

// Null covers both a call without a parameter node and a child not yet declared, so callers need a
// single test.
TNod* Param(const TActCallCtx& ctx, int32_t n) {
  return ctx.Param != nullptr ? ctx.Param->PropertyNode(n) : nullptr;
}
bool ParamBool(const TActCallCtx& ctx, int32_t n) {
  TNod* p = Param(ctx, n);
  return p != nullptr && p->AsBoolean();
}
int32_t ParamLong(const TActCallCtx& ctx, int32_t n) {
  TNod* p = Param(ctx, n);
  return p != nullptr ? TextToIntLoose(p->AsText()) : 0;
}

// The grid's view of the widget.
class TWidgetContext : public TGridActorContext {
 public:
  explicit TWidgetContext(TActCallCtx& ctx) : ctx_(ctx) {}
  uint8_t Mode() const override { return ctx_.Mode; }
  const TWebStyleRec& Style() const override { return ctx_.Style; }
  int32_t ParentNodeId() const override {
    TNod* actor = ctx_.Actor != nullptr ? ctx_.Actor->ActorNode() : nullptr;
    return actor != nullptr && actor->Parent() != nullptr ? actor->Parent()->NodId() : 0;
  }
  // Gives the address of the page the widget stands on, whatever the kind, and keeps the query of
  // the request. A path "/SYN/P-3" with the query "a=b" becomes "/SYN/P-3?a=b".
  std::string ItemURL(int kind) const override {
    (void)kind;
    const THTMLBuffer* page = ctx_.Page;
    std::string url = ctx_.Actor != nullptr ? ctx_.Actor->PageURLPath(page ? page->Arg : 0) : "";
    if (page != nullptr && !page->QueryText.empty()) url += "?" + page->QueryText;
    return url;
  }
  std::string ElementId(int kind) const override {
    return ctx_.Actor != nullptr ? ctx_.Actor->ElementId(kind) : std::string();
  }
  // The actor opens the link on its own page, the one the grid writes into.
  void HtmlItemLink(THTMLBuffer&, int kind) const override {
    if (ctx_.Actor != nullptr) ctx_.Actor->HtmlItemLink(kind);
  }

 private:
  // Held by reference, so the adapter must not outlive the call it was made for.
  TActCallCtx& ctx_;
};

bool IsStatusWidget(const TActCallCtx& ctx) {
  TNod* actor = ctx.Actor != nullptr ? ctx.Actor->ActorNode() : nullptr;
  if (actor == nullptr) return false;
  const int32_t id = actor->ClassID();
  return std::find(std::begin(kStatusWidgetIds), std::end(kStatusWidgetIds), id) !=
         std::end(kStatusWidgetIds);
}

void Render(TNodFolderRessource& folder, TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  TNodUser* user = page != nullptr ? NodCast<TNodUser>(page->User) : nullptr;
  if (user == nullptr) return;
  TAttribSet groups, view, command;
  // Both of the viewer's sets are narrowed to the widget's groups. With the widget on group 5 and
  // a viewer holding 5 and 6, only group 5 is left for viewing and for commanding.
  if (auto* set = NodCast<TNodPropAttribSet>(Param(ctx, kParamGroup))) set->GetSet(groups);
  user->GetViewGroups(view);
  user->GetCmdGroups(command);
  AttribSetIntersect(groups, view, view);
  AttribSetIntersect(groups, command, command);
  // The mode is the parameter node's own value, held to the four choices of the settings form: a
  // stored 7 is read as 3, and a missing node as 0.
  const int32_t mode = ctx.Param != nullptr ? std::clamp(TextToIntLoose(ctx.Param->AsText()), 0, 3) : 0;
  // Declared before the grid, which is given its address: locals are destroyed in reverse order,
  // so the context outlives the grid.
  TWidgetContext context(ctx);
  // The "NoFault" setting is passed negated, so an undeclared one arrives as true. Rows are raised
  // to at least 1, since an undeclared or zero setting reads as 0.
  THTMLGridRessource grid(ctx.Page, &folder, mode, view, command, ctx.Editable,
                          !ParamBool(ctx, kParamNoFault), false, false,
                          ParamBool(ctx, kParamRessInfo),
                          std::max(ParamLong(ctx, kParamRows), int32_t(1)), &context);
  // The options are set between construction and Prepare, so that Prepare and Render both work
  // with them.
  grid.ShowHeader = ParamBool(ctx, kParamTitle);
  grid.ShowPager = ParamBool(ctx, kParamFooter);
  grid.ShowFilter = ParamBool(ctx, kParamShowFilter);
  if (grid.ShowFilter) grid.FilterField = kRessFieldCaption;
  if (TNod* site = Param(ctx, kParamSiteLabel)) grid.SiteFilter = site->AsText();
  grid.Prepare();
  grid.Render();
  // Comes after the grid is written, and only on a refresh; a first render does not ask for the
  // copy.
  if (ctx.Phase == kActPhaseRefresh && ctx.Actor != nullptr) ctx.Actor->EmitCopyToParent();
}

// Each failed condition ends the click silently: a request that is not editable, no "NOD" in the
// query, a path that leads to no resource, or a viewer who may not command it.
void Acknowledge(TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || page->ServedRoot == nullptr || !ctx.Editable) return;
  std::string path;
  if (!page->GetQueryParam("NOD", path)) return;
  auto* r = NodCast<TNodRess>(page->ServedRoot->FindByPath(path));
  if (r != nullptr && r->MayCommand(page->UserLevel, NodCast<TNodUser>(page->User))) r->Acknowledge();
}

void DeclareParams(TActCallCtx& ctx) {
  TNod* p = ctx.Param;
  // "Rows" stands for the whole set: when it exists nothing is declared, so a repeated create
  // keeps nodes and values. A parameter added to the list below would therefore not reach widgets
  // that already have "Rows".
  if (p == nullptr || p->PropertyNode(kParamRows) != nullptr) return;
  p->DeclareNamedChild(kParamRows, TNodPropLong::StaticClass(), kParamFlags, "Rows");
  p->DeclareNamedChild(kParamTitle, TNodPropBoolean::StaticClass(), kParamFlags, "Title");
  p->DeclareNamedChild(kParamFooter, TNodPropBoolean::StaticClass(), kParamFlags, "Footer");
  p->DeclareNamedChild(kParamNoFault, TNodPropBoolean::StaticClass(), kParamFlags, "NoFault");
  p->DeclareNamedChild(kParamRessInfo, TNodPropBoolean::StaticClass(), kParamFlags, "RessInfo");
  p->DeclareNamedChild(kParamGroup, TNodPropAttribSetGroupe::StaticClass(), kParamFlags, "Group");
  p->DeclareNamedChild(kParamSiteLabel, TNodPropString::StaticClass(), kParamFlags, "SiteLabel");
  p->DeclareNamedChild(kParamPopupSite, TNodPropBoolean::StaticClass(), kParamFlags, "PopupSite");
  p->DeclareNamedChild(kParamShowFilter, TNodPropBoolean::StaticClass(), kParamFlags, "ShowFilter");
}

void WriteParamPage(TNodFolderRessource& folder, TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  TNod* p = ctx.Param;
  if (page == nullptr || p == nullptr) return;
  const bool edit = page->CanEdit;
  const int32_t mode = std::clamp(TextToIntLoose(p->AsText()), 0, 3);
  page->BeginLabelRow(GetLangText(kTextRessRepresentation), 0);
  page->BeginSelect(1, 0, !edit, {}, false, p->FullPath());
  // The position in this array is the value posted as the mode, so its order must match the grid's
  // mode numbers, and its length the clamp to 0..3 used here and in Render.
  const std::string_view modes[] = {kRessTextResourcesList, kRessTextAlarmedList,
                                    kRessTextNotAckList, kRessTextDisabledList};
  for (int m = 0; m < 4; ++m) page->WriteOption(IntToText(m), modes[m], {}, m == mode);
  page->EndSelect();
  page->EndLabelRow();
  page->WriteNodValueRow(GetLangText(kTextRessLinesPerPage), 5, {}, !edit, {}, {}, {},
                         Param(ctx, kParamRows), true, false);
  page->WriteNodCheckBoxRow(GetLangText(kTextRessHeadings), edit, Param(ctx, kParamTitle));
  page->WriteNodCheckBoxRow(GetLangText(kTextRessFoot), edit, Param(ctx, kParamFooter));
  page->WriteNodCheckBoxRow(kRessTextNoFault, edit, Param(ctx, kParamNoFault));
  page->WriteNodCheckBoxRow(kRessTextIconInfo, edit, Param(ctx, kParamRessInfo));
  page->WriteNodCheckBoxRow(kRessTextSeeFilter, edit, Param(ctx, kParamShowFilter));
  page->WriteNodCheckBoxRow(kRessTextSeeSites, edit, Param(ctx, kParamPopupSite));
  if (TNod* site = Param(ctx, kParamSiteLabel)) {
    const std::string current = site->AsText();
    page->BeginLabelRow(GetLangText(kTextRessSite), 0);
    page->BeginSelect(1, 0, !edit, {}, false, site->FullPath());
    // The "all" choice has an empty value and is the selected one while no site path is stored.
    page->WriteOption({}, GetLangText(kTextAll), {}, current.empty());
    // The site class is looked up by id and may not be registered; the list then offers only the
    // "all" choice.
    const TNodClass* site_class = RegisteredClassOf(kClassIdRessIESiteBase);
    if (site_class != nullptr)
      for (TNod* n = folder.NextInTreeOfClass(&folder, *site_class); n != nullptr;
           n = n->NextInTreeOfClass(&folder, *site_class))
        page->WriteOption(n->FullPath(), n->FullPath(), {}, n->FullPath() == current);
    page->EndSelect();
    page->EndLabelRow();
  }
  HtmlAttribSetRow(*page, AttribFamilyFolder(kAttribFamilyGroup),
                   NodCast<TNodPropAttribSet>(Param(ctx, kParamGroup)), edit,
                   kTextRessConsultingGroups, kTextRessConsultingGroups, p);
}

}  // namespace

void RessListWidgetControl(TNodFolderRessource& folder, TActCallCtx& ctx) {
  // Tested before the phase, so a status widget gets none of the phases below, not even the
  // declaration of parameters.
  if (IsStatusWidget(ctx)) {
    // The qualified name calls the base version directly, without virtual dispatch, so an override
    // in the folder's class is not entered again from here.
    folder.TNodMajor::ActorControl(ctx);
    return;
  }
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: Render(folder, ctx); break;
    case kActPhaseClick: Acknowledge(ctx); break;
    case kActPhaseSizeMode: ctx.AnswerSizeMode = 2; break;
    case kActPhaseCreate: DeclareParams(ctx); break;
    case kActPhaseEditRows: WriteParamPage(folder, ctx); break;
    default: break;
  }
}
