/*
 * Answers the editor requests of a synoptic page and applies the changes they carry. Item actions
 * and posted commands first check the user's right, then alter the page's actors; a posted command
 * may also change the argument, which selects the view to be written. The views nest: a frameset
 * holds the main page and the panel, and the main page loads the layout layer in an inner frame.
 * Drops become actors through CreateActorFromDrop, which remembers the last actor and class in
 * session variables, so that later resource drops can follow them.
 */
#include "synoptics/editor/synoptic_editor.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_base.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/editor/actor_placement.h"
#include "synoptics/editor/editor_ids.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/core/class_registry.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int kHeadKindFrameset = 2;
constexpr std::string_view kSessTemplate = "ActLastParam";
constexpr std::string_view kSessLastClass = "ActLastVODClass";

// Only a direct child of this page is accepted, so an item from another page is ignored. Deleting
// demands a genuine post, while duplicating and moving go through the click check.
void ItemAction(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) {
  auto* actor = NodCast<TNodWebActeur>(page.ItemNod(TNodWebActeur::StaticClass()));
  if (actor == nullptr || actor->Parent() != &syn || !SynopticEditorMay(syn, page)) return;
  if (arg == kSynArgDelete) {
    // A deletion is a genuine post, never a link.
    if (page_access::IsGenuinePost(page)) syn.DeleteChild(actor);
    return;
  }
  if (!SynopticClickAllowed(page)) return;
  if (arg == kSynArgDuplicate) {
    const std::string name = syn.UniqueTreeName("ACT_", 0, false, TNod::StaticClass());
    if (auto* copy = NodCast<TNodWebActeur>(actor->Duplicate(name))) {
      TActorPlacement p = ActorPlacement(*copy);
      // Shifts the copy so that it does not cover its original: top 100, left 40 becomes top 120,
      // left 60.
      p.Top += 20;
      p.Left += 20;
      ApplyActorPlacement(*copy, p);
    }
    return;
  }
  // A missing, zero or negative count still moves one step.
  const int count = std::max(1, int(page.GetQueryParamInt("UpDown")));
  actor->MoveAmongSiblingsTimes(arg == kSynArgUp ? 1 : 2, count);
}

// Returns true only when the page is being deleted and the redirect is already written. Otherwise
// it returns false, with arg possibly switched to another view.
bool PostedCommand(TNodSynoptique& syn, THTMLBuffer& page, uint8_t code, uint16_t a, uint16_t b,
                   std::string_view value, int32_t& arg) {
  if (!SynopticEditorMay(syn, page)) return false;
  // Here a names the kind of field and b the actor's index. Placements count only in the design
  // layer; an unknown index or unreadable text changes nothing.
  if (code == kCmdFieldKey) {
    if (arg != kSynArgDesign || a != kActElemPosition || value.empty()) return false;
    TActorPlacement p;
    TNodWebActeur* actor = syn.ActorByIndex(b);
    if (actor != nullptr && ParseActorPlacement(value, p)) ApplyActorPlacement(*actor, p);
    return false;
  }
  switch (code) {
    case kSynButtonDrop:
      CreateActorFromDrop(syn, page, value);
      return false;
    case kSynButtonValidate:
      if (arg == kSynArgDesign) arg = kSynArgMain;
      return false;
    case kSynButtonToDesign:
      if (arg == kSynArgLayout) arg = kSynArgDesign;
      return false;
    case kSynButtonToMain:
      if (arg == kSynArgLayout) arg = kSynArgMain;
      return false;
    case kSynButtonDeletePage: {
      // A page without a parent is kept, as there would be nowhere to redirect to.
      TNod* parent = syn.Parent();
      if (parent == nullptr) return false;
      page.Clear();
      page.WriteRedirect(parent, 0, "");
      // Freed by the next scheduler pass: its page operation is running.
      syn.DeleteLater(true);
      return true;
    }
    default:
      return false;
  }
}

void WriteEditorFrame(THTMLBuffer& page, TNodSynoptique& syn, std::string_view name, int32_t arg,
                      bool scrolling) {
  page.WriteMarkup("<frame name=\"" + std::string(name) + "\" id=\"" + std::string(name) +
                   "\" frameborder=\"0\" framespacing=\"0\" noresize marginheight=0 "
                   "marginwidth=0 src=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&syn, arg, "")) + "\" scrolling=" +
                   (scrolling ? "auto>" : "no>"));
}

// The script finds the frameset and the panel by the ids written below, so both must change
// together. Hiding leaves the panel one pixel wide. Each direction cancels the other's 200 ms
// timer, so brushing past an edge does not make the panel flicker.
void WriteEditorFrameset(TNodSynoptique& syn, THTMLBuffer& page) {
  page.Clear();
  page.WriteHeadInline(StationTexts().Identity(), kHeadKindFrameset);
  page.WriteMarkup("\r<script type=\"text/javascript\" >");
  page.WriteMarkup("\rvar MyTimerShow,MyTimerHide = null;");
  page.WriteMarkup("\rfunction ShowMenu(){document.getElementById(\"FrSWC\").cols=\"*,400\";}");
  page.WriteMarkup("\rfunction HideMenu(){document.getElementById(\"FrSWC\").cols=\"*,1\";}");
  // The layers fold the panel away while the mouse is over the page.
  page.WriteMarkup(
      "\rfunction WChoiceShowHide(TheMode){if(!document.getElementById(\"WSynEdite\"))return;"
      "if(TheMode==1){clearTimeout(MyTimerHide);MyTimerShow=setTimeout(ShowMenu,200);}"
      "else{clearTimeout(MyTimerShow);MyTimerHide=setTimeout(HideMenu,200);}}");
  page.WriteMarkup("\r</script>\r");
  page.WriteHeadEnd();
  page.WriteMarkup(
      "<frameset id=FrSWC cols=\"*,400\" frameborder=\"0\" framespacing=\"0\" border=\"0\">");
  WriteEditorFrame(page, syn, "WSynMain", kSynArgMain, true);
  WriteEditorFrame(page, syn, "WSynEdite", kSynArgPanel, false);
  page.WriteMarkup("</frameset></html>");
}

// Must follow the opening of a form, so that the field is posted with it.
void WriteDropCarrier(THTMLBuffer& page) {
  page.WriteMarkup("<input type=\"hidden\" id=\"C_0000\" name=\"BP_13\">");
}

void WriteMainFrame(TNodSynoptique& syn, THTMLBuffer& page) {
  if (!syn.AsBoolean()) return;
  syn.WriteViewingStart(page);
  page.BeginPlainForm("", &syn, true, true, 0, kSynArgMain);
  WriteDropCarrier(page);
  page.WriteMarkup(
      "<div class=\"WDDDropNewAct\" style=\"z-index:0;position:absolute;top:0;left:0;width:" +
      IntToText(syn.WorkWidth()) + "px;height:" + IntToText(syn.WorkHeight()) +
      "px;border-width:1px;border-style:dotted;\" ></div>");
  if (!syn.PictURL().empty())
    WritePositionedPicture(page, syn.PictURL(), 0, syn.PictStretch(), syn.WorkHeight(),
                           syn.WorkWidth(), true);
  // Only the inner frame's width is limited: a work width of 50 gives 100 and 5000 gives 4096,
  // while the drop area keeps the page's own size.
  const int32_t width = std::clamp<int32_t>(syn.WorkWidth(), 100, 4096);
  WritePositionedFrame(page, NodPathURL(page, &syn, kSynArgLayout), 2, 0, width, syn.WorkHeight(),
                       0);
}

void WriteLayer(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) {
  std::string title(GetLangText(kTextFormat));
  if (!syn.Identity().empty()) title += " \"" + syn.Identity() + "\"";
  page.BeginPlainForm(title, &syn, true, false, 0, arg);
  WriteDropCarrier(page);
  // A layer opened alone (outside the editor's frameset) has no panel.
  page.AddScriptLine(5, "if(parent.parent.WChoiceShowHide)parent.parent.WChoiceShowHide(0);");
  // Two parents up, because a layer sits in the inner frame of the main page, which is itself a
  // frame of the frameset.
  page.AddScriptLine(6, "if(parent.parent.WChoiceShowHide)parent.parent.WChoiceShowHide(1);");
  const std::string id = page.NewElementId();
  page.WriteMarkup("<span style=\"z-index:0;position:absolute;width:100%;height:100%;\" id=\"" +
                   id + "\" name=\"" + id +
                   "\" class=\"WDDDropNewAct\" ondragover=\"return WDD2(event);\" "
                   "ondrop=\"return WDD3(event);\"></span>");
  page.AddHeadScriptFile(arg == kSynArgLayout ? kFileDropMenuScript : kFileEditScript);
  syn.WriteActors(page, arg == kSynArgLayout ? kActModeLayout : kActModeDesign);
}

void WriteAnswer(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) {
  switch (arg) {
    case kSynArgEditor:
      WriteEditorFrameset(syn, page);
      break;
    case kSynArgMain:
      WriteMainFrame(syn, page);
      break;
    case kSynArgLayout:
    case kSynArgDesign:
      WriteLayer(syn, page, arg);
      break;
    case kSynArgPanel:
    case kSynArgDelete:
    case kSynArgDuplicate:
      WriteEditorPanel(syn, page, arg);
      break;
    default:
      break;
  }
}

// Stateless adapter from the editor interface to the free functions above.
class TEditor final : public TSynopticPageEditor {
 public:
  void ItemAction(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) override {
    ::ItemAction(syn, page, arg);
  }
  bool PostedCommand(TNodSynoptique& syn, THTMLBuffer& page, uint8_t code, uint16_t a, uint16_t b,
                     std::string_view value, int32_t& arg) override {
    // The leading :: is needed: the unqualified name would find this member and call itself
    // without end.
    return ::PostedCommand(syn, page, code, a, b, value, arg);
  }
  void WriteAnswer(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) override {
    ::WriteAnswer(syn, page, arg);
  }
};

}  // namespace

TSynopticPageEditor& SynopticEditor() {
  static TEditor editor;
  return editor;
}

// Designing a page is an installer's work (level 3) on top of the right to
// change the page itself.
bool SynopticEditorMay(const TNodSynoptique& syn, const THTMLBuffer& page) {
  return page.UserLevel >= kUserLevelInstaller && page_access::MayChange(page, syn);
}

// The first four fields are the placement; everything from the fifth on is the target, so a path
// may itself contain dots. Returns null if no actor results.
TNodWebActeur* CreateActorFromDrop(TNodSynoptique& syn, THTMLBuffer& page, std::string_view text) {
  TActorPlacement place;
  if (!ParseActorPlacement(text, place)) return nullptr;
  const std::string dropped = StrFieldsFrom(text, 5, '.');
  if (dropped.empty()) return nullptr;
  TNod* bound = syn.FindByPath(dropped);
  const TNodClass* cls = nullptr;
  TNodWebActeur* tmpl = nullptr;
  if (bound == nullptr) {
    // The class tree drags class ids.
    const int32_t id = TextToIntLoose(dropped);
    // The round trip rejects loosely read numbers: "12abc" and "007" do not come back unchanged.
    if (id > 0 && IntToText(id) == dropped) cls = &NodClassByID(id);
  } else if (bound->IsA(TNodRess::StaticClass())) {
    tmpl = NodCast<TNodWebActeur>(
        page.GetSessVarNod(kSessTemplate, &syn, TNodWebActeur::StaticClass()));
    if (tmpl != nullptr) {
      cls = &tmpl->Class();
    } else {
      cls = &NodClassByID(page.GetSessVarInt(kSessLastClass, kClassIdActRess));
    }
    // The remembered actor may be of a kind that cannot show a resource; then both template and
    // class give way to the plain resource actor.
    if (!cls->InheritsFrom(TNodWebActForRess::StaticClass())) {
      tmpl = nullptr;
      cls = &TNodWebActRess::StaticClass();
    }
  } else {
    cls = &TNodWebActNOD::StaticClass();
  }
  // The base actor class itself is refused too; only its descendants can be made.
  if (cls == nullptr || !cls->InheritsFrom(TNodWebActeur::StaticClass()) ||
      cls == &TNodWebActeur::StaticClass())
    return nullptr;
  const std::string name = syn.UniqueChildName("ACT_");
  TNod* made = tmpl != nullptr ? tmpl->Duplicate(name) : syn.AddChild(*cls, name, true);
  // A template elsewhere is copied beside itself: the new actor belongs here.
  if (made != nullptr && made->Parent() != &syn && !made->MoveToParent(&syn, false, "ACT_")) {
    // Frees the copy, which would otherwise stay behind beside its template.
    TNod::Free(made);
    made = nullptr;
  }
  auto* actor = NodCast<TNodWebActeur>(made);
  if (actor == nullptr) return nullptr;
  if (bound != nullptr) {
    if (auto* nod = NodCast<TNodWebActNOD>(actor)) {
      nod->SetBoundNode(bound);
      // The identity takes at most the first 63 bytes of the caption.
      actor->SetChildText(kActPropIdentity, bound->GetCaption().substr(0, 63));
    }
  }
  // The place is adjusted before it is applied, and the new actor becomes the template, so
  // successive drops continue from one another.
  if (tmpl != nullptr) {
    PlaceBesideTemplate(ActorPlacement(*tmpl), place);
    page.SetSessVarNod(kSessTemplate, actor);
  }
  ApplyActorPlacement(*actor, place);
  // Stored after every successful drop, whatever was dropped, which is why a resource drop checks
  // the class again.
  page.SetSessVarInt(kSessLastClass, actor->ClassID());
  syn.RenumberActors();
  return actor;
}
