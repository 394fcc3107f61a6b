// A daily planning point as a synoptic actor: the actor draws the day plan
// that will be sent to the unit, read only, under its own editor number;
// when the actor is modifiable, a click opens the point's pop-up (page 37)
// in a window of the actor's Width and Height, where the day is edited and
// sent with the pop-up's own checks (read only for the others).
// Bound to one of the point's pins, the actor shows that pin as any
// resource's.
#include <string>

#include "kernel/lib/dictionary.h"
#include "schedules/planning/planning.h"
#include "services/vep/vep_page_common.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_texts.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "tree/users/user.h"
#include "tree/values/variables.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The actor's parameters: the size of its pop-up's window.
enum : int { kParamWidth = 1, kParamHeight = 2 };
constexpr int32_t kDefaultWidth = 650;
constexpr int32_t kDefaultHeight = 300;
// The actor's own "Modify" property.
constexpr int32_t kActorPropModify = 15;

struct TParamDef {
  int N;
  const char* Name;
  int32_t Default;
  uint32_t Caption;
};
constexpr TParamDef kParams[] = {
    {kParamWidth, "Width", kDefaultWidth, kTextWidth},
    {kParamHeight, "Height", kDefaultHeight, kTextHeight},
};

TNod* Param(const TActCallCtx& ctx, const TParamDef& def) {
  return ctx.Param != nullptr ? ctx.Param->ChildByName(def.Name) : nullptr;
}

// A size parameter; its default when missing or not positive.
int32_t Size(const TActCallCtx& ctx, const TParamDef& def) {
  TNod* p = Param(ctx, def);
  const int32_t value = p != nullptr ? p->AsLong() : 0;
  return value > 0 ? value : def.Default;
}

TNod* ModifyNode(const TActCallCtx& ctx) {
  TNod* actor = ctx.Actor != nullptr ? ctx.Actor->ActorNode() : nullptr;
  return NodCast<TNodWebActRess>(actor) != nullptr ? actor->PropertyNode(kActorPropModify)
                                                   : nullptr;
}

}  // namespace

void TNodRessPTS_PlanningQ::ActorControl(TActCallCtx& ctx) {
  if (ctx.Bound != this) {
    TNodRessPTS::ActorControl(ctx);
    return;
  }
  THTMLBuffer* page = ctx.Page;
  const int32_t level = page != nullptr ? page->UserLevel : 0;
  TNodUser* user = page != nullptr ? NodCast<TNodUser>(page->User) : nullptr;
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      if (page == nullptr || !MayView(level, user)) return;
      TNodPlanningDay* day = DayNode();
      if (Point() == nullptr || day == nullptr || day->Profile() == nullptr) {
        WriteDottedBox(*page, GetCaption());
        return;
      }
      PutDayInNode();
      // The pop-up offers its commands only to whom it may: others see it
      // read only.
      const bool opens = ctx.Editable && ctx.Interactive;
      const int n = ctx.Actor != nullptr ? ctx.Actor->Index() : 0;
      page->WriteMarkup("<div class=\"WPlanQ\"");
      if (opens) {
        const std::string open =
            page->WindowOpenScript(this, kSecPopup, true, Size(ctx, kParams[1]),
                                   Size(ctx, kParams[0]), "WPlanQ" + std::to_string(NodId()), {});
        page->WriteMarkup(" style=\"cursor:pointer\" onclick=\"" + HtmlAttrEscapeRaw(open) + "\"");
      }
      page->WriteMarkup(">");
      day->HtmlDayPlan(*page, n, day->Profile()->Profile());
      page->WriteMarkup("</div>");
      return;
    }
    case kActPhaseBackColor:
      ctx.AnswerColor = -1;
      return;
    case kActPhaseSizeMode:
      ctx.AnswerSizeMode = 1;
      return;
    case kActPhasePosted:
    case kActPhaseClick:
      // The day is changed in the pop-up only, with its own checks.
      return;
    case kActPhaseCreate:
      if (ctx.Param == nullptr) return;
      for (const TParamDef& def : kParams) {
        if (Param(ctx, def) != nullptr) continue;
        if (TNod* p = ctx.Param->AddChild(TNodVarLong::StaticClass(), def.Name, true))
          p->SetLong(def.Default);
      }
      return;
    case kActPhaseEditRows: {
      if (page == nullptr) return;
      // A resource actor has no "Modifiable" row of its own: it comes here,
      // and the window's size only matters to a modifiable actor.
      TNod* modify = ModifyNode(ctx);
      if (modify != nullptr) page->WriteNodRow(GetLangText(kTextActModifiable), modify, false);
      if (modify == nullptr || !modify->AsBoolean()) return;
      page->WriteSectionRowId(kTextPtsModalWindow);
      for (const TParamDef& def : kParams)
        if (TNod* p = Param(ctx, def)) page->WriteNodRow(GetLangText(def.Caption), p, false);
      return;
    }
    default:
      TNodRessPTS::ActorControl(ctx);
      return;
  }
}
