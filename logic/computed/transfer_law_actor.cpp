// The transfer law on a synoptic page: an actor of kind "Resource graph"
// bound to the law shows its curve as the graph (points dragged with the
// mouse) or, reduced, as the coordinates table, in the actor's own colours
// and size; what the user moves or types comes back through the law's
// graph or table edit. The actor's parameters:
//   1 BackColor, 2 Transparent, 3 FrameColor (the table's cells),
//   4..8 the curve, value, X grid, Y grid and threshold colours,
//   9 GraphWidth, 10 GraphHeight, 11 StepX, 12 StepY, 13 Reduced.
#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/transfer_law.h"
#include "tree/core/node_props.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The parameters are stored with the actor (flags as every actor
// parameter).
constexpr uint8_t kParamFlags = kPropFlagsStored;
constexpr int32_t kActorModify = 15;
constexpr int kDefaultWidth = 600;
constexpr int kDefaultHeight = 200;
// The grid's lines are at least this many pixels apart.
constexpr double kMinGridPixels = 6;

using L = TNodRessLT;

std::string ParamText(const TActCallCtx& ctx, int32_t n) {
  TNod* p = ctx.Param != nullptr ? ctx.Param->PropertyNode(n) : nullptr;
  return p != nullptr ? p->AsText() : std::string();
}

bool ParamBool(const TActCallCtx& ctx, int32_t n) {
  TNod* p = ctx.Param != nullptr ? ctx.Param->PropertyNode(n) : nullptr;
  return p != nullptr && p->AsBoolean();
}

// The text of a colour parameter; the law's own when it is empty.
std::string ColourOr(const TActCallCtx& ctx, int32_t n, std::string_view own) {
  std::string c = ParamText(ctx, n);
  return c.empty() ? std::string(own) : c;
}

// A post that may change the law: a POST, with the session's token when the
// request belongs to a session.
bool PostAccepted(THTMLBuffer& page) {
  if (page.Method != kHttpPost) return false;
  return page.SessionId == 0 || page.CheckSessionToken();
}

// The actors whose drawn curves a law keeps.
constexpr size_t kDrawnKept = 16;
// A moved point comes back with 2 decimals.
constexpr double kGraphPrecision = 0.005;

int32_t ActorId(const TActCallCtx& ctx) {
  TNod* node = ctx.Actor != nullptr ? ctx.Actor->ActorNode() : nullptr;
  return node != nullptr ? node->NodId() : 0;
}

bool SameNumber(std::string_view posted, double drawn, double tolerance) {
  return std::abs(TextToFloatLoose(posted) - drawn) <= tolerance;
}

}  // namespace

void TNodRessLT::ActorControl(TActCallCtx& ctx) {
  // The parameter page goes the common way: the representation select of
  // every node, then this law's rows (HtmlStateIcon).
  if (ctx.Kind != kCtlResourceGraph || !ctx.ResMode || ctx.Phase == kActPhaseEditRows) {
    TNodRess::ActorControl(ctx);
    return;
  }
  THTMLBuffer* page = ctx.Page;
  const int32_t level = page != nullptr ? page->UserLevel : 0;
  TNodUser* user = page != nullptr ? NodCast<TNodUser>(page->User) : nullptr;
  if ((ctx.Phase == kActPhaseRender || ctx.Phase == kActPhaseRefresh) && !MayView(level, user))
    return;
  if (!MayCommand(level, user)) ctx.Editable = false;
  HtmlStateIcon(ctx);
}

void TNodRessLT::HtmlStateIcon(TActCallCtx& ctx) {
  switch (ctx.Phase) {
    case kActPhaseRender:
      ActorRender(ctx);
      return;
    case kActPhasePosted: {
      THTMLBuffer* page = ctx.Page;
      if (!ctx.Editable || page == nullptr || !PostAccepted(*page)) return;
      const bool reduced = ParamBool(ctx, kActReduced);
      if (PostedAsDrawn(ctx, reduced)) return;
      if (reduced)
        TableEdit(ctx.Key, ctx.Posted);
      else
        GraphEdit(ctx.Key, ctx.Posted);
      return;
    }
    case kActPhaseSizeMode:
      ctx.AnswerSizeMode = 2;
      return;
    case kActPhaseCreate:
      ActorDeclareParams(ctx);
      return;
    case kActPhaseEditRows:
      ActorParamRows(ctx);
      return;
    default:
      // The refresh keeps what was drawn: a point being dragged or a value
      // being typed stays as it is until the user posts it.
      return;
  }
}

void TNodRessLT::ActorDeclareParams(TActCallCtx& ctx) {
  if (ctx.Param == nullptr) return;
  struct TDecl {
    int32_t N;
    const char* Name;
    const TNodClass& (*Class)();
    std::string Default;
  };
  const TDecl decls[] = {
      {kActBackColor, "BackColor", &TNodPropString::StaticClass, "#FFFFFF"},
      {kActTransparent, "Transparent", &TNodPropBoolean::StaticClass, {}},
      {kActFrameColor, "FrameColor", &TNodPropString::StaticClass, "#CCCCCC"},
      {kActColorCurve, "ColorCurve", &TNodPropString::StaticClass, color_curve_},
      {kActColorValue, "ColorValue", &TNodPropString::StaticClass, color_value_},
      {kActColorGridX, "ColorGridX", &TNodPropString::StaticClass, color_grid_x_},
      {kActColorGridY, "ColorGridY", &TNodPropString::StaticClass, color_grid_y_},
      {kActColorLevel, "ColorLevel", &TNodPropString::StaticClass, color_level_},
      {kActGraphWidth, "GraphWidth", &TNodPropLong::StaticClass, IntToText(kDefaultWidth)},
      {kActGraphHeight, "GraphHeight", &TNodPropLong::StaticClass, IntToText(kDefaultHeight)},
      {kActStepX, "StepX", &TNodPropDouble::StaticClass, FloatToTextTrim(step_x_)},
      {kActStepY, "StepY", &TNodPropDouble::StaticClass, FloatToTextTrim(step_y_)},
      {kActReduced, "Reduced", &TNodPropBoolean::StaticClass, {}},
  };
  // A parameter that exists keeps its value.
  for (const TDecl& d : decls) {
    if (ctx.Param->PropertyNode(d.N) != nullptr) continue;
    TNod* p = ctx.Param->DeclareNamedChild(d.N, d.Class(), kParamFlags, d.Name);
    if (p != nullptr && !d.Default.empty()) p->SetText(d.Default);
  }
}

bool TNodRessLT::PostedAsDrawn(const TActCallCtx& ctx, bool reduced) const {
  const int32_t id = ActorId(ctx);
  const auto drawn = std::find_if(actor_drawn_.begin(), actor_drawn_.end(),
                                  [&](const auto& d) { return d.first == id; });
  if (drawn == actor_drawn_.end()) return false;
  const TTransferCurve& curve = drawn->second;
  const std::string_view posted = ctx.Posted;
  if (!reduced) {
    const int n = std::clamp<int32_t>(ctx.Key - 3, 1, TTransferCurve::kPoints);
    const size_t bar = posted.find('|');
    const TCurvePoint& p = curve.At(n);
    return bar != std::string_view::npos && p.Used &&
           SameNumber(posted.substr(0, bar), p.X, kGraphPrecision) &&
           SameNumber(posted.substr(bar + 1), p.Y, kGraphPrecision);
  }
  const int32_t key = ctx.Key - 3;
  const int n = key / 256;
  if (n < 1 || n > TTransferCurve::kPoints) return false;
  const TCurvePoint& p = curve.At(n);
  // Numbers are shown with up to 8 decimals.
  constexpr double kShown = 5e-9;
  switch (key % 256) {
    case 1: return TextToBoolLoose(posted) == p.Used;
    case 2: return p.Used && SameNumber(posted, p.X, kShown);
    case 3: return p.Used && SameNumber(posted, p.Y, kShown);
    case 4: return TextToBoolLoose(posted) == p.XLocked;
    case 5: return TextToBoolLoose(posted) == p.YLocked;
    default: return false;
  }
}

void TNodRessLT::ActorRender(TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || ctx.Actor == nullptr) return;
  // What this actor's fields will post back unchanged.
  const int32_t id = ActorId(ctx);
  std::erase_if(actor_drawn_, [&](const auto& d) { return d.first == id; });
  if (actor_drawn_.size() >= kDrawnKept) actor_drawn_.erase(actor_drawn_.begin());
  actor_drawn_.emplace_back(id, curve_);
  const auto index = uint16_t(ctx.Actor->Index());
  const bool editable = ctx.Editable && ctx.Interactive;
  const std::string background =
      ParamBool(ctx, kActTransparent) ? std::string() : ParamText(ctx, kActBackColor);
  const std::string suffix = "_" + IntToText(index);
  if (ParamBool(ctx, kActReduced)) {
    std::string frame = ParamText(ctx, kActFrameColor);
    if (frame.empty()) frame = "#CCCCCC";
    WriteCoordinatesTable(*page, {"LTCoordinates" + suffix, index, editable, frame, background});
    return;
  }
  TTransferGraphLook look;
  look.Id = "LTGraph" + suffix;
  look.Background = background;
  look.Curve = ColourOr(ctx, kActColorCurve, color_curve_);
  look.Value = ColourOr(ctx, kActColorValue, color_value_);
  look.GridX = ColourOr(ctx, kActColorGridX, color_grid_x_);
  look.GridY = ColourOr(ctx, kActColorGridY, color_grid_y_);
  look.Level = ColourOr(ctx, kActColorLevel, color_level_);
  ActorGraphSize(ctx, look);
  const std::string curve_id = "LTCurve" + suffix;
  WriteCurveGraph(*page, look, curve_id, index, editable);
  if (!editable || ctx.NoScripts || RessCurveGraphs() == nullptr) return;
  // A point let go after it moved posts the actor's fields at once: the
  // synoptic page has no button to send them.
  page->AddOnLoadLine(
      "(function(){var t=document.getElementById(\"" + JSEscape(curve_id, false) +
      "\"),f=document.WFORM;if(!t||!f)return;"
      "function v(){var s=\"\";t.querySelectorAll(\"input\").forEach(function(i){"
      "s+=i.name+\"=\"+i.value+\"&\";});return s;}"
      "t.addEventListener(\"mousedown\",function(){var was=v();"
      "document.addEventListener(\"mouseup\",function u(){"
      "document.removeEventListener(\"mouseup\",u);"
      "if(v()!==was){f.action=\"" + JSEscapeUrl(ctx.Actor->PageURLPath(5)) +
      "\";f.submit();}});});})();");
}

void TNodRessLT::ActorGraphSize(TActCallCtx& ctx, TTransferGraphLook& look) const {
  TNod* param = ctx.Param;
  const auto number = [&](int32_t n) {
    TNod* p = param != nullptr ? param->PropertyNode(n) : nullptr;
    return p != nullptr ? p->AsDouble() : 0.0;
  };
  // Sizes below 1 take the defaults, kept in the parameters.
  const auto size = [&](int32_t n, int fallback) {
    const double v = number(n);
    if (v >= 1) return int(std::min(v, 10000.0));
    if (param != nullptr && param->PropertyNode(n) != nullptr) param->SetChildLong(n, fallback);
    return fallback;
  };
  look.Width = size(kActGraphWidth, kDefaultWidth);
  look.Height = size(kActGraphHeight, kDefaultHeight);
  // The steps within 6 pixels of the width and the whole span, kept in the
  // parameters when they had to change.
  const auto step = [&](int32_t n, double span, double own) {
    TNod* p = param != nullptr ? param->PropertyNode(n) : nullptr;
    double v = p != nullptr ? p->AsDouble() : own;
    if (span > 0) {
      const double clamped = std::clamp(v, kMinGridPixels / look.Width * span, span);
      if (clamped != v && p != nullptr) p->SetDouble(clamped);
      v = clamped;
    }
    return v;
  };
  look.StepX = step(kActStepX, curve_.At(10).X - curve_.At(1).X, step_x_);
  double low = 0, high = 0;
  bool any = false;
  for (const TCurvePoint& p : curve_.Points) {
    if (!p.Used) continue;
    low = any ? std::min(low, p.Y) : p.Y;
    high = any ? std::max(high, p.Y) : p.Y;
    any = true;
  }
  look.StepY = step(kActStepY, high - low, step_y_);
}

void TNodRessLT::ActorParamRows(TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || ctx.Param == nullptr) return;
  TNod* saved = page->PageNode;
  const bool edit = page->CanEdit;
  if (ctx.Actor != nullptr && ctx.Actor->ActorNode() != nullptr) {
    page->PageNode = ctx.Actor->ActorNode();
    page->WritePropRowId(kCmpTextModifiable, kActorModify);
  }
  page->PageNode = ctx.Param;
  const bool reduced = ParamBool(ctx, kActReduced);
  if (TNod* representation = ctx.Param->PropertyNode(kActReduced)) {
    page->BeginLabelRow(Lang(kCmpTextRepresentation), 0);
    page->BeginSelect(1, 0, !edit, {}, true, representation->FullPath());
    page->WriteOption("0", Lang(kCmpTextGraphic), {}, !reduced);
    page->WriteOption("1", Lang(kCmpTextCoordinates), {}, reduced);
    page->EndSelect();
    page->EndLabelRow();
  }
  const auto background_row = [&] {
    page->WriteColorPickerId(kActBackColor, kCmpTextBackgroundColour, true, false, 0, true);
    page->WritePropFieldId(kCmpTextTransparent, kActTransparent, edit, true);
  };
  if (reduced) {
    background_row();
    page->WriteColorPickerId(kActFrameColor, kCmpTextBorderColour, true, true, 0, true);
  } else {
    page->BeginFieldsRowId(kCmpTextGraphWidth, 0);
    page->WritePropField({}, kActGraphWidth, edit, false);
    page->WritePropFieldId(kCmpTextHeight, kActGraphHeight, edit, true);
    page->BeginFieldsRowId(kCmpTextGraphStepX, 0);
    page->WritePropField({}, kActStepX, edit, false);
    page->WritePropFieldId(kCmpTextForY, kActStepY, edit, true);
    page->WriteColorPickerId(kActColorCurve, kCmpTextCurveColour, true, false, 0, true);
    page->WriteColorPickerId(kActColorValue, kCmpTextValueWord, false, true, 0, true);
    page->WriteColorPickerId(kActColorGridX, kCmpTextGridXColour, true, false, 0, true);
    page->WriteColorPickerId(kActColorGridY, kCmpTextForY, false, true, 0, true);
    background_row();
  }
  page->PageNode = saved;
}
