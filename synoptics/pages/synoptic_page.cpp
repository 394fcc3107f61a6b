/*
 * Answers the browser requests for one synoptic page: the outer page, the layer of actors in its
 * frame, the periodic refresh and clicks. HtmlPage checks viewing rights, numbers the actors so
 * that an "ITEM" key finds its actor, applies clicks and posted values, and then chooses the
 * answer by page argument. Script events run along the way, and the one for posted values can
 * replace the answer with a redirect. Editor arguments go to a registered editor object. The
 * stored properties are served through one table.
 */
#include "synoptics/pages/synoptic_page.h"

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/blocks/script_node.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/pages/synoptic_folder.h"
#include "tree/core/node_props.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_controls.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kClassIdSynoptic = 528;
constexpr uint8_t kSynPropFlags = kPropFlagsStored;
constexpr uint32_t kFileMenuScript = 439473;
constexpr uint32_t kFileViewScript = 148735;
constexpr int16_t kRefreshMax = 900;
// The view script ticks every 250 ms.
constexpr int32_t kTicksPerSecond = 4;
constexpr uint8_t kButtonClearSearch = 10;
// The longest search text kept (as the grids read it).
constexpr size_t kSearchTextMax = 255;
constexpr int32_t kPaletteCustom = 31;

// The one answer a user who may not view the page gets (Windows-1252).
constexpr std::string_view kNotAllowed = "Erreur: Acc\xE8s non autoris\xE9";

// Not owned: nothing here deletes it, and each use tests for null first. Whoever registers an
// editor must register null before destroying it.
TSynopticPageEditor* g_editor = nullptr;

bool IsEditorButton(uint8_t code) {
  return code == 12 || code == 13 || code == 15 || code == 25 || code == 26;
}

}  // namespace

void SetSynopticPageEditor(TSynopticPageEditor* editor) {
  g_editor = editor;
}

BRIXY_NOD_CLASS_DEFINE(TNodSynoptique, TNodVarBoolean)

void TNodSynoptique::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdSynoptic, kPicSynoptic, kTextSynoptic);
}

// One table serves declaring, naming, reading and writing. The first six rows are bound to
// members, with length or range limits on some; the last three have no member here, and Action
// declares them itself because each needs a particular node class.
const TPropTable<TNodSynoptique>& TNodSynoptique::Props() {
  using P = TProps<TNodSynoptique>;
  using T = TNodSynoptique;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kSynPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kSynPropIdentity, kVString, kF, 0}, &T::identity_, 255).Named("Identity"),
      P::Short({kSynPropWorkWidth, kVShort, kF, 0}, &T::work_width_).Named("WorkWidth"),
      P::Short({kSynPropWorkHeight, kVShort, kF, 0}, &T::work_height_).Named("WorkHeight"),
      P::Text({kSynPropPictURL, kVString, kF, 0}, &T::pict_url_, 255).Named("PictURL"),
      P::Bool({kSynPropPictStretch, kVBool, kF, 0}, &T::pict_stretch_).Named("PictStretch"),
      P::Short({kSynPropRefresh, kVShort, kF, 0}, &T::refresh_, 0, kRefreshMax).Named("Refresh"),
      P::Declared(PropByHand(kSynPropStyle)).Named("Style"),
      P::Declared(PropByHand(kSynPropGroup)).Named("Group"),
      P::Declared(PropByHand(kSynPropScript)).Named("Script"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodSynoptique::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action != kActCreate) return;
  // A new page starts switched on; with the value false, arguments 0, 5 and 6 would draw nothing.
  SetBoolean(true);
  Props().Declare(*this);
  DeclareProperty(kSynPropStyle, TNodAlias::StaticClass(), kSynPropFlags, 0);
  DeclareProperty(kSynPropGroup, TNodPropAttribSetGroupe::StaticClass(), kSynPropFlags, 0);
  DeclareProperty(kSynPropScript, TNodScriptSyn::StaticClass(), kSynPropFlags, 0);
  work_width_ = 800;
  work_height_ = 500;
  // The identity starts as the node name, so a new page has a usable caption before anyone edits
  // it.
  identity_ = GetName().Str();
}

TNodName TNodSynoptique::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodVarBoolean::PropertyName(index) : TNodName(name);
}

bool TNodSynoptique::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is optional. An empty one means the index is not the table's and the base
  // class is asked; a present false is a final refusal and does not fall through.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodSynoptique::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

std::string TNodSynoptique::GetCaption() const {
  if (identity_.empty()) return TNodVarBoolean::GetCaption();
  return Cut(identity_, kNodCaptionMax);
}

TNod* TNodSynoptique::StyleNode() const {
  TNod* style = NodResolveAlias(PropertyNode(kSynPropStyle));
  // An alias may lead to a node of another class, which counts here as no style.
  return style != nullptr && style->IsA(TNodWebStyle::StaticClass()) ? style : nullptr;
}

TWebStyleRec TNodSynoptique::PageStyle() const {
  TWebStyleRec rec;
  // Filled with defaults first, so a page without a style still gives the actors a complete
  // record.
  InitWebStyle(rec);
  if (auto* style = NodCast<TNodWebStyle>(StyleNode())) rec = style->Style();
  return rec;
}

TNodScriptSyn* TNodSynoptique::Script() const {
  return NodCast<TNodScriptSyn>(PropertyNode(kSynPropScript));
}

// Below level 3 both the page's group set and a user are required, and a missing one refuses. A
// page with an empty group set overlaps nobody's, so it is visible from level 3 up only.
bool TNodSynoptique::CanView(const THTMLBuffer& page) const {
  if (page.UserLevel >= 3) return true;
  auto* group = NodCast<TNodPropAttribSet>(PropertyNode(kSynPropGroup));
  auto* user = NodCast<TNodUser>(page.User);
  if (group == nullptr || user == nullptr) return false;
  TAttribSet mine, theirs;
  group->GetSet(mine);
  user->GetViewGroups(theirs);
  return AttribSetOverlaps(mine, theirs);
}

// ---- actors ---------------------------------------------------------------------------

void TNodSynoptique::RenumberActors() {
  // Numbering starts at 1, which leaves 0 free for RunEvent to mean no actor. The numbers follow
  // child order and go stale when children are added, moved or removed, so this must run before a
  // lookup by number.
  uint16_t n = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* actor = NodCast<TNodWebActeur>(c)) actor->SetIndex(++n);
}

TNodWebActeur* TNodSynoptique::ActorByIndex(uint16_t index) const {
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* actor = NodCast<TNodWebActeur>(c);
    if (actor != nullptr && actor->Index() == index) return actor;
  }
  return nullptr;
}

// "ITEM" must be exactly ten characters and parse into two numbers, the element kind and then the
// actor's number. The kind is written only when an actor is found, so callers set it to 0
// beforehand.
TNodWebActeur* TNodSynoptique::ItemActor(const THTMLBuffer& page, uint16_t& kind) const {
  const std::string item = page.GetQueryParamStr("ITEM");
  uint16_t a = 0, b = 0;
  if (item.size() != 10 || !ParseFieldKey(item, a, b)) return nullptr;
  TNodWebActeur* actor = ActorByIndex(b);
  if (actor != nullptr) kind = a;
  return actor;
}

void TNodSynoptique::WriteActors(THTMLBuffer& page, uint8_t mode) {
  const TWebStyleRec style = PageStyle();
  page.WriteMarkup("\r");
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* actor = NodCast<TNodWebActeur>(c);
    // Actors whose own value is false are left out, here and in the refresh, so both answers cover
    // the same set.
    if (actor != nullptr && actor->AsBoolean()) actor->RenderDiv(page, mode, style);
  }
  page.WriteMarkup("\r");
}

void TNodSynoptique::WriteActorRefresh(THTMLBuffer& page) {
  const TWebStyleRec style = PageStyle();
  page.WriteMarkup("\r");
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* actor = NodCast<TNodWebActeur>(c);
    if (actor != nullptr && actor->AsBoolean()) actor->RenderRefresh(page, style);
  }
  page.WriteMarkup("\r");
}

std::string TNodSynoptique::RunEvent(THTMLBuffer& page, uint8_t code, TNodWebActeur* actor,
                                     std::string& text, int16_t x, int16_t y) {
  TNodScriptSyn* script = Script();
  std::string result;
  // A page without a script gives an empty result, which callers treat like a script that returned
  // nothing.
  if (script == nullptr) return result;
  script->RunActorEvent(&page, code, actor != nullptr ? actor->Index() : 0, x, y, text, 255,
                        actor, result);
  return Cut(result, 255);
}

// ---- the page --------------------------------------------------------------------------

bool SynopticClickAllowed(const THTMLBuffer& page) { return page_access::IsGenuineLink(page); }

// Reads a script result of the form path?query|target. The target is split off first, or it would
// stay attached to the query: "plant/main?a=1|top" gives target "top", query "a=1" and path
// "plant/main". A false return means nothing was written, and the caller goes on to the normal
// answer.
bool TNodSynoptique::WriteScriptRedirect(THTMLBuffer& page, std::string result) {
  std::string target = "parent";
  if (result.find('|') != std::string::npos) {
    target = StrField(result, 2, '|');
    result = StrField(result, 1, '|');
  }
  std::string query;
  if (result.find('?') != std::string::npos) {
    query = Cut(StrField(result, 2, '?'), 63);
    result = StrField(result, 1, '?');
  }
  const bool http = StrContainsText("http", result);
  TNod* folder = SynopticFolder();
  TNod* node = folder != nullptr ? folder->FindByPath(UrlToNodPath(result)) : nullptr;
  if (!http && (node == nullptr || node->Parent() == nullptr)) return false;
  // The target names a frame; only a plain frame name reaches the script.
  if (target.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.") !=
      std::string::npos)
    target = "parent";
  page.Clear();
  page.BeginPage(GetCaption(), 0, false, kSynopticPageHeadKind);
  if (http) {
    page.AddOnLoadLine("VUMO.H.setUrl(" + target + ",\"" + JSEscapeUrl(result + "?" + query) +
                       "\");");
  } else {
    // The target is evaluated in the browser inside a try block. If the name does not exist, the
    // assignment throws and targetFrame stays self; if it is merely undefined, the "|| self"
    // further down catches it.
    page.AddOnLoadLine("var targetFrame = self; try { ");
    page.AddOnLoadLine("targetFrame=" + target + ";");
    page.AddOnLoadLine(
        "} catch(e){ if(typeof console !== \"undefined\"){ console.log(e);} }");
    page.AddOnLoadLine("VUMO.H.setUrl(targetFrame || self,\"" +
                       JSEscapeUrl(page.NodURL(node, 0, query)) + "\");");
  }
  return true;
}

// Works through the posted commands in order: under argument 5 field values go to the actors,
// under other arguments to the editor. Afterwards the page's script hears about the "ITEM" actor.
bool TNodSynoptique::ApplyPosted(THTMLBuffer& page, int32_t& arg) {
  if (arg == 0) page.CanEdit = page.UserLevel >= 2;
  uint16_t item_kind = 0;
  TNodWebActeur* item = ItemActor(page, item_kind);
  std::string kept;
  uint16_t kept_kind = 0;
  std::string value;
  uint8_t code = 0;
  int32_t new_arg = arg;
  // Captures by reference, so each call sees the current code and value. An argument changed by
  // the editor is collected in new_arg and takes effect after the loop, which keeps the whole body
  // handled under one argument.
  const auto editor = [&](uint16_t a, uint16_t b) {
    return g_editor != nullptr && g_editor->PostedCommand(*this, page, code, a, b, value, new_arg);
  };
  // The search text of the page's grid widgets (their grids' key); its
  // clear button below forgets it.
  const std::string search_key = "GS_" + IntToText(NodId());
  if (page.IsPosted(search_key, value, kSearchTextMax)) page.SetSessVar(search_key, value);
  page.Seek(0);
  while (page.NextCommand(value, 255, code)) {
    // Handlers receive the page and may move its reading position, so the place is saved here and
    // restored before the next command is read.
    const uint32_t at = page.Position();
    if (code == kCmdFieldKey) {
      const uint16_t a = page.FieldCodeA, b = page.FieldCodeB;
      if (arg == 5 && a > 2) {
        if (TNodWebActeur* actor = ActorByIndex(b)) {
          actor->ApplyPostedValue(page, a, value);
          // Only the last value posted for the clicked actor is kept for the script event.
          if (actor == item) {
            kept = value;
            kept_kind = a;
          }
        }
      } else if (arg != 5 && editor(a, b)) {
        return true;
      }
    } else if (code == kButtonClearSearch) {
      page.DeleteSessVar(search_key);
    } else if (IsEditorButton(code) && editor(0, 0)) {
      return true;
    }
    page.Seek(at);
  }
  arg = new_arg;
  if (item == nullptr || Script() == nullptr) return false;
  int16_t x = 0, y = 0;
  // If that actor posted no value, the event still runs, with empty text and kind 0.
  SplitElementKind(kept_kind, x, y);
  return WriteScriptRedirect(page, RunEvent(page, kSynEventPosted, item, kept, x, y));
}

void TNodSynoptique::HtmlPage(THTMLBuffer& page) {
  // Stands before everything that changes the tree, so a refused request has no effect.
  if (!CanView(page)) {
    page.Clear();
    page.WriteMarkup(kNotAllowed);
    return;
  }
  int32_t arg = page.Arg;
  // Numbered before "ITEM" is read: a page whose actors were never drawn
  // since the start (or since one was added) still finds the one clicked.
  RenumberActors();
  // Argument 6 is requested by the view layer's own timer, not by the user, and is therefore
  // marked differently.
  if (arg == 6)
    page.MarkAutomatic();
  else
    page.MarkActivity();
  std::string arg_text = arg == 0 ? Cut(page.GetQueryParamStr("ArgScript"), 255) : std::string();
  if (arg >= 9 && arg <= 12 && g_editor != nullptr) g_editor->ItemAction(*this, page, arg);
  // Once the editor has carried out action 9 or 10, the request is answered as argument 8; 11 and
  // 12 keep their own answers.
  if (arg == 9 || arg == 10) {
    arg = 8;
    page.Clear();
  }
  std::string command_script;
  // Lets a click go through ApplyPosted although the request has no posted values, so that the
  // posted event runs for the actor and may redirect.
  bool force_posted = false;
  if (arg == 7) {
    uint16_t kind = 0;
    TNodWebActeur* actor = ItemActor(page, kind);
    // A click changes the tree: it needs the session's token, so that a
    // link from elsewhere cannot press a button.
    if (actor != nullptr && SynopticClickAllowed(page)) {
      arg_text = Cut(page.GetQueryParamStr("ArgScript"), 255);
      // The actor acts before the script event, so the script runs after the click's effect. The
      // returned text is kept and becomes an on-load line of the view layer.
      command_script = Cut(actor->Clicked(page, kind), 255);
      RunEvent(page, kSynEventClick, actor, arg_text, 0, 0);
      page.Clear();
      force_posted = actor->IsA(TNodWebActRess::StaticClass());
    }
    // Reached also when the actor was not found or the click was refused: the layer is drawn again
    // without the click.
    arg = 5;
  }
  if (arg == 13) {
    uint16_t kind = 0;
    if (TNodWebActeur* actor = ItemActor(page, kind)) {
      page.Clear();
      actor->ItemAnswer(page);
      return;
    }
  }
  // An editor action, a click or a script may have changed the children since the first numbering,
  // and posted field keys are looked up by number next.
  RenumberActors();
  KillQueryNod(page);
  page.DeleteQueryParam("KILL");
  if (page.HasPostedValues() || force_posted) {
    if (ApplyPosted(page, arg)) return;
  }
  page.Clear();
  // ApplyPosted still reads "ITEM", so it is removed only here. What remains of the query is
  // appended to the refresh address by WriteViewLayer.
  page.DeleteQueryParam("ITEM");
  page.DeleteQueryParam(kSessionTokenKey);
  page.NeedScripts(kFeatureGui);
  // The editor is for users of level 3 and more who may edit the page.
  if ((page.UserLevel < 3 || !page.CanEdit) && arg != 0 && arg != 5 && arg != 6) arg = 0;
  page.Arg = arg;
  switch (arg) {
    case 0:
      if (AsBoolean()) WriteViewingPage(page, arg_text);
      break;
    case 5:
      if (AsBoolean()) WriteViewLayer(page, command_script);
      break;
    case 6:
      if (AsBoolean()) WriteRefreshAnswer(page);
      break;
    default:
      // The editor's layers and panels are the page editor's.
      if (g_editor != nullptr && arg <= 12) g_editor->WriteAnswer(*this, page, arg);
      break;
  }
}

void TNodSynoptique::WriteViewingStart(THTMLBuffer& page) {
  uint8_t body = 0;
  // A negative back colour means none is set, and the body keeps palette number 0. Otherwise the
  // colour must be put in the custom slot before BeginPage, which is given the slot's number and
  // not the colour.
  if (auto* style = NodCast<TNodWebStyle>(StyleNode()); style != nullptr && style->Style().BackColor >= 0) {
    SetCustomPaletteColor(uint32_t(style->Style().BackColor));
    body = kPaletteCustom;
  }
  page.BeginPage(GetCaption(), body, false, kSynopticPageHeadKind);
}

void TNodSynoptique::WriteViewingPage(THTMLBuffer& page, std::string arg_text) {
  WriteViewingStart(page);
  page.AddOnLoadLine("document.body.style.marginTop = 0;");
  page.AddOnLoadLine("document.body.style.marginLeft = 0;");
  // The result text is dropped here, as for the click, view layer and refresh events; only the
  // posted event can redirect.
  RunEvent(page, kSynEventViewStart, nullptr, arg_text, 0, 0);
  if (!pict_url_.empty())
    WritePositionedPicture(page, pict_url_, 0, pict_stretch_, work_height_, work_width_, false);
  // The frame asks this same node for argument 5, so the actors can be posted and redrawn without
  // reloading the background picture.
  WritePositionedFrame(page, NodPathURL(page, this, 5), 2, 0, work_width_, work_height_, 0);
  page.EndPage();
}

void TNodSynoptique::WriteViewLayer(THTMLBuffer& page, std::string_view command_script) {
  // The form posts back to argument 5, the one under which ApplyPosted hands values to the actors.
  page.BeginPlainForm("", this, false, false, 0, 5);
  page.AddHeadScriptFile(kFileMenuScript);
  page.AddHeadScriptFile(kFileViewScript);
  std::string text;
  RunEvent(page, kSynEventViewLayer, nullptr, text, 0, 0);
  WriteActors(page, kActModeView);
  // With a refresh of 0 neither the holder element nor the timer values are written, and the layer
  // stays as first drawn.
  if (refresh_ > 0) {
    page.WriteMarkup("<DIV id=\"WVDyn\"></DIV>");
    std::string url = NodPathURL(page, this, 6);
    if (!page.QueryText.empty()) url += "?" + page.QueryText;
    page.AddOnLoadLine("gWVDynURL=\"" + JSEscapeUrl(url) + "\";");
    // Converts seconds to ticks: 10 becomes 40, and the maximum of 900 becomes 3600.
    page.AddOnLoadLine("gWVDynTime=" + IntToText(int32_t(refresh_) * kTicksPerSecond) + ";");
  }
  page.WriteMarkup("<Input type=hidden>");
  // Enter in any input posts the layer's form: a form of several inputs
  // posts on Enter only when it holds a submit button.
  page.WriteMarkup(
      "<input type=\"submit\" tabindex=\"-1\" value=\"\" style=\"position:absolute;"
      "left:-9999px;width:1px;height:1px;\">");
  if (!command_script.empty()) page.AddOnLoadLine(command_script);
}

void TNodSynoptique::WriteRefreshAnswer(THTMLBuffer& page) {
  // Undoes the script request HtmlPage has just made, as this answer consists of refresh lines
  // only.
  page.Features = 0;
  page.BeginPage("", 0, false, kSynopticPageHeadKind);
  page.AddHeadScriptFile(kFileMenuScript);
  std::string text;
  RunEvent(page, kSynEventRefresh, nullptr, text, 0, 0);
  WriteActorRefresh(page);
  // Added after the actors' refresh lines, so that the parent frame is notified at the end.
  page.AddOnLoadLine("parent.WVDOk();");
}
