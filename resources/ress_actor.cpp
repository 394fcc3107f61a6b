// The resources' answers to node-bound actors: the rights of the request's
// user on the resource, the "Resource graph" picture, and the service
// through which the actor controls reach resources.
#include "resources/ress_actor.h"

#include "resources/ress_base.h"
#include "tree/users/user.h"
#include "web/controls/actor_controls.h"
#include "web/controls/actor_resources.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kPicNoGraphic = 350070;
constexpr std::string_view kNoGraphicHint = "No graphic for this resource";

class TRessActorResources : public TActorResources {
 public:
  TNod* ResourceOf(TNod* node) override {
    if (node == nullptr) return nullptr;
    if (node->IsA(TNodRess::StaticClass())) return node;
    return node->AncestorOfClass(TNodRess::StaticClass());
  }
  std::string StatusText(TNod* bound) override {
    auto* r = NodCast<TNodRess>(bound);
    return r != nullptr ? r->StatusValueText() : std::string();
  }
  void HtmlStateIcon(TNod* bound, TActCallCtx& ctx) override {
    if (auto* r = NodCast<TNodRess>(bound)) r->HtmlStateIcon(ctx);
  }
};

}  // namespace

void TNodRess::ActorControl(TActCallCtx& ctx) {
  // The rights are those of the request being served; without one, none.
  THTMLBuffer* page = ctx.Page;
  const int32_t level = page != nullptr ? page->UserLevel : 0;
  TNodUser* user = page != nullptr ? NodCast<TNodUser>(page->User) : nullptr;
  if ((ctx.Phase == kActPhaseRender || ctx.Phase == kActPhaseRefresh) && !MayView(level, user))
    return;
  if (!MayCommand(level, user)) ctx.Editable = false;
  TNodVarBoolean::ActorControl(ctx);
}

void TNodRess::HtmlStateIcon(TActCallCtx& ctx) {
  if (ctx.Phase == kActPhaseSizeMode) {
    ctx.AnswerSizeMode = 1;
    return;
  }
  if (ctx.Phase != kActPhaseRender) return;
  if (THTMLBuffer* page = ctx.Page) page->WriteLibImageHint(kPicNoGraphic, kNoGraphicHint);
}

void RegisterResourceActorService() {
  static TRessActorResources resources;
  SetActorResources(&resources);
}
