// A planning resource as a synoptic actor: the actor draws the planning's
// editor under its own editor number, so that several actors on one page
// keep apart, and posts its fields back through the planning. The actor's
// parameters: 1 VFM (show the forcing), 2 Valid (the validate button), and
// for yearly plannings 3 CVSD (the week-end toggles) and 4 ViewDayKind (the
// day-type table instead of the year). An actor in state 1 or 2 (a Reduce
// call answers 2) gets the reduced editor.
#include <string>

#include "kernel/lib/dictionary.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_ress.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "tree/users/user.h"
#include "tree/values/variables.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"

namespace {

enum : int { kParamVFM = 1, kParamValid = 2, kParamCVSD = 3, kParamViewDayKind = 4 };
// The actor's own "Modify" property.
constexpr int32_t kActorPropModify = 15;

bool ParamOn(const TActCallCtx& ctx, int n, bool def) {
  TNod* p = ctx.Param != nullptr ? ctx.Param->ChildAt(n) : nullptr;
  return p != nullptr ? p->AsBoolean() : def;
}

}  // namespace

void TNodRessPlanning::ActorControl(TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  auto* year = NodCast<TNodPlanningYear>(planning_);
  const int32_t level = page != nullptr ? page->UserLevel : 0;
  TNodUser* user = page != nullptr ? NodCast<TNodUser>(page->User) : nullptr;
  const int n = ctx.Actor != nullptr ? ctx.Actor->Index() : 0;
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      if (page == nullptr || planning_ == nullptr || !MayView(level, user)) return;
      const bool editable = ctx.Editable && MayCommand(level, user);
      planning_->SetReducedEditor(ctx.ActorState == 1 || ctx.ActorState == 2);
      if (year != nullptr && ParamOn(ctx, kParamViewDayKind, false)) {
        year->HtmlDayTypeGrid(*page, n, editable);
      } else {
        planning_->HtmlEditor(*page, n, editable, ParamOn(ctx, kParamVFM, true),
                              editable && ParamOn(ctx, kParamValid, true));
      }
      planning_->SetReducedEditor(false);
      return;
    }
    case kActPhaseReduce:
      ctx.ActorState = 2;
      return;
    case kActPhasePosted:
      // The editor's fields change the programme only for a user who may
      // command the resource.
      if (page != nullptr && planning_ != nullptr && ctx.Editable && MayCommand(level, user))
        planning_->HandleEditorPost(*page, kPlrSecStatus, n);
      return;
    case kActPhaseCreate: {
      if (ctx.Param == nullptr || ctx.Param->ChildAt(kParamVFM) != nullptr) return;
      const char* names[] = {"VFM", "Valid", "CVSD", "ViewDayKind"};
      const int count = year != nullptr ? 4 : 2;
      for (int k = 0; k < count; ++k) {
        TNod* p = ctx.Param->AddChild(TNodVarBoolean::StaticClass(), names[k], true);
        if (p != nullptr && k < 2) p->SetBoolean(true);
      }
      return;
    }
    case kActPhaseEditRows: {
      if (page == nullptr || ctx.Param == nullptr) return;
      // Each parameter is the parameter node's child of its number.
      auto row = [&](uint32_t label, int param) {
        if (TNod* p = ctx.Param->ChildAt(param)) page->WriteNodRow(GetLangText(label), p, false);
      };
      if (year != nullptr) row(kPlnTextDayTypeTable, kParamViewDayKind);
      // A resource actor has no "Modifiable" row of its own: it comes here,
      // in the parameters' order; other actors write theirs.
      TNod* actor = ctx.Actor != nullptr ? ctx.Actor->ActorNode() : nullptr;
      if (NodCast<TNodWebActRess>(actor) != nullptr) {
        if (TNod* modify = actor->PropertyNode(kActorPropModify))
          page->WriteNodRow(GetLangText(kTextActModifiable), modify, false);
      }
      if (ctx.Editable && planning_ != nullptr && planning_->ValidateRow())
        row(kPlnTextValidateButton, kParamValid);
      row(kPlnTextShowForcing, kParamVFM);
      if (year != nullptr && !ParamOn(ctx, kParamViewDayKind, false))
        row(kPlnTextShowWeekEnds, kParamCVSD);
      return;
    }
    default:
      TNodRess::ActorControl(ctx);
      return;
  }
}
