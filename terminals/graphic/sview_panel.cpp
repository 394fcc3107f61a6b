// The screen-view panel of the terminal resource: a frameset of two
// frames. "FrSViewMain" holds the tree of the SView folder (a view
// dragged onto a folder goes under it, last) beside the grid of views;
// "WChoice" lists the classes of views that can be added: one dragged
// onto the tree, or chosen and added with "Ajouter", makes a view in the
// SView folder, which becomes the current view.
//
// Every change is a post of the frame's form with the session's token;
// the resource takes it only from an installer who may change it.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_page.h"
#include "terminals/graphic/dolmec2_ress.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/sview_grid.h"
#include "terminals/graphic/sview_ids.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"

namespace {

constexpr int kHeadKindFrameset = 2;
constexpr int32_t kChoiceWidth = 260;
constexpr uint32_t kPicBackToTerminal = 159066;
// The panel's current view, by node id, in the session.
constexpr std::string_view kSessCurrentView = "SViewCurrent";
constexpr std::string_view kMainFrame = "FrSViewMain";
constexpr std::string_view kChoiceFrame = "WChoice";

// The classes a view can be made of, in the order the list shows them.
const TNodClass* const* AddableClasses() {
  static const TNodClass* const classes[] = {&TNodSV6Ress::StaticClass(),
                                             &TNodSVFolder::StaticClass(), nullptr};
  return classes;
}

std::string PanelTitle() {
  return Lang(kTextSVPanel) + " \"" + Lang(kTextSVSmartview) + "\"";
}

// Each view of the folder below its parent's item; the current one bold.
void AddViewItems(THTMLBuffer& html, THTMLTree& tree, TTreeItem* parent, TNod& folder,
                  int32_t current) {
  for (TNod* n = folder.FirstChild(); n != nullptr; n = n->NextSibling()) {
    auto* view = NodCast<TNodSView>(n);
    if (view == nullptr || view->DeletePending()) continue;
    TTreeItem* item =
        tree.AddItem(parent, view->GetCaption(), html.NodURL(view, 0, {}), view->IconID(), false,
                     true, view->FullPath(), view->NodId() == current ? kTreeBold : 0);
    if (item != nullptr && NodCast<TNodSVFolder>(view) != nullptr)
      AddViewItems(html, tree, item, *view, current);
  }
}

// The tree frame's drop area takes a class dragged from the list: the
// form goes with the class and action 26. A view dragged within the tree
// is the tree's own drop (a path, posted by the tree script).
void WriteClassDropScript(THTMLBuffer& html) {
  html.AddScriptBlockLine("function SViewDragOver(e){e.preventDefault();return false;}");
  html.AddScriptBlockLine(
      "function SViewDrop(e){var t='';try{t=e.dataTransfer.getData('text');}catch(x){}"
      "if(!/^[0-9]+$/.test(t))return true;e.preventDefault();var f=document.forms[0];"
      "var c=document.createElement('input');c.type='hidden';c.name='" +
      std::string(kSVClassField) +
      "';c.value=t;f.appendChild(c);var b=document.createElement('input');b.type='hidden';"
      "b.name='" +
      THTMLBuffer::ButtonKey(kD2ActionAddView) + "';b.value='1';f.appendChild(b);f.submit();"
      "return false;}");
}

}  // namespace

bool TNodRessDolmec2::SectionIsOwnPage(int32_t section) const {
  return section == kD2SecSViewPanel || section == kD2SecSViewMain ||
         section == kD2SecSViewChoice;
}

TNod* TNodRessDolmec2::AddViewOfClass(TRessPage& page, std::string_view class_id) {
  // The views are an installer's settings.
  if (sview_ == nullptr || !page.MayPostSetting(*this, 3)) return nullptr;
  const int32_t id = TextToIntLoose(class_id);
  for (const TNodClass* const* c = AddableClasses(); *c != nullptr; ++c) {
    if ((*c)->Descriptor().ClassId != id) continue;
    TNod* made = sview_->AddChild(**c, sview_->NumberedChildName("SV", 0), true);
    if (made != nullptr) page.Html.SetSessVarInt(kSessCurrentView, made->NodId());
    return made;
  }
  return nullptr;
}

void TNodRessDolmec2::MoveViewByDrop(TRessPage& page, std::string_view text) {
  if (sview_ == nullptr || StrFieldCount(text, '^') != 2) return;
  TNod* base = page.Html.ServedRoot != nullptr ? page.Html.ServedRoot : page.Html.PageNode;
  if (base == nullptr) return;
  auto* view = NodCast<TNodSView>(base->FindByPath(StrField(text, 1, '^')));
  TNod* target = base->FindByPath(StrField(text, 2, '^'));
  if (view == nullptr || target == nullptr || !view->IsWithin(sview_)) return;
  if (target != sview_ && (NodCast<TNodSVFolder>(target) == nullptr || !target->IsWithin(sview_)))
    return;
  if (target->IsWithin(view)) return;
  // The caller checked the post against the resource's edit level: the
  // views are its settings. A name taken under the target is renumbered.
  if (view->MoveToParent(target, true, "SV"))
    page.Html.SetSessVarInt(kSessCurrentView, view->NodId());
}

void TNodRessDolmec2::HtmlSViewPanel(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.Clear();
  // The panel is an installer's page while the terminal offers screen views.
  if (!page.Installer() || sview_ == nullptr) return;
  const std::string tab = html.NodURL(this, kD2SecSmartview, {});
  if (page.Section() == kD2SecSViewPanel) {
    html.BeginRaw();
    html.WriteHeadInline(PanelTitle(), kHeadKindFrameset);
    html.WriteMarkup("</head>\r<frameset id=FrSSView cols=\"*," + IntToText(kChoiceWidth) +
                     "\" frameborder=\"1\" framespacing=\"2\" border=\"2\">");
    for (const auto& [name, section] :
         {std::pair{kMainFrame, kD2SecSViewMain}, std::pair{kChoiceFrame, kD2SecSViewChoice}})
      html.WriteMarkup("<frame name=\"" + std::string(name) + "\" id=\"" + std::string(name) +
                       "\" src=\"" + HtmlAttrEscapeRaw(html.NodURL(this, section, {})) +
                       "\" scrolling=auto>");
    html.WriteMarkup("</frameset></html>");
    html.EndRaw();
    return;
  }
  html.SetCompact();
  if (page.Section() == kD2SecSViewChoice) {
    // After an addition the tree frame shows the new view.
    if (html.Method == kHttpPost)
      html.AddOnLoadLine("try{var m=parent.frames['" + std::string(kMainFrame) +
                         "'];if(m&&m!==self)m.location.href='" +
                         JSEscapeUrl(html.NodURL(this, kD2SecSViewMain, {})) + "';}catch(e){}");
    html.AddScriptBlockLine(
        "function SViewPick(r){var i=document.getElementById('" + std::string(kSVClassField) +
        "');i.value=r.getAttribute('data-class');var a=document.querySelectorAll('tr.svclass');"
        "for(var k=0;k<a.length;k++)a[k].style.backgroundColor=a[k]===r?'#E1E1E1':'';}");
    html.AddScriptBlockLine(
        "function SViewDrag(e,r){try{e.dataTransfer.setData('text',r.getAttribute('data-class'));"
        "e.dataTransfer.effectAllowed='copy';}catch(x){}}");
    html.BeginForm(Lang(kTextSVResources), kIconSView, false, true, 0, kD2SecSViewChoice, this);
    const TNodClass* first = AddableClasses()[0];
    html.WriteMarkup("<input type=\"hidden\" name=\"" + std::string(kSVClassField) + "\" id=\"" +
                     std::string(kSVClassField) + "\" value=\"" +
                     IntToText(first->Descriptor().ClassId) + "\">");
    html.WriteMarkup("<table class=\"svclasses\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">");
    for (const TNodClass* const* c = AddableClasses(); *c != nullptr; ++c) {
      const std::string id = IntToText((*c)->Descriptor().ClassId);
      html.WriteMarkup("<tr class=\"svclass\" draggable=\"true\" data-class=\"" + id +
                       "\" onclick=\"SViewPick(this)\" ondragstart=\"SViewDrag(event,this)\" "
                       "style=\"cursor:move" +
                       std::string(*c == first ? ";background-color:#E1E1E1" : "") + "\"><td>");
      html.WriteLibImage((*c)->Descriptor().Icon, {});
      html.WriteMarkup("</td><td width=\"100%\">");
      html.WriteText(Lang((*c)->Descriptor().Label));
      html.WriteMarkup("</td></tr>");
    }
    html.WriteMarkup("</table><div style=\"text-align:center;margin:8px\">");
    html.WriteSubmitButtonStr(kD2ActionAddView, Lang(kTextSVAdd), {}, 120, 0);
    html.WriteMarkup("</div>");
    return;
  }
  // "FrSViewMain"
  WriteClassDropScript(html);
  html.AddTitleButton(kPicBackToTerminal, GetCaption() + " - " + Lang(kTextSVSmartview),
                      "parent.location.href='" + JSEscapeUrl(tab) + "'");
  html.BeginForm(PanelTitle(), kIconSView, false, true, 0, kD2SecSViewMain, this);
  const int32_t current = html.GetSessVarInt(kSessCurrentView, 0);
  html.WriteMarkup(
      "<table cellspacing=\"0\" cellpadding=\"6\"><tr><td valign=\"top\" width=\"320\">"
      "<div id=\"SViewDrop\" ondragover=\"return SViewDragOver(event)\" "
      "ondrop=\"return SViewDrop(event)\" style=\"min-height:400px;min-width:300px;"
      "border:1px dashed #B0B0B0;padding:4px\">");
  // Freed with the page's controls.
  auto* tree = new THTMLTree(&html, sview_, nullptr, FieldKey(kD2ActionMoveView, 0),
                             kMainFrame, false, true);
  const int32_t count = sview_->CountInTreeOfClass(TNodSView::StaticClass());
  TTreeItem* top = tree->AddItem(nullptr, Lang(kTextSVSmartview) + " (" + IntToText(count) + ")",
                                 {}, kIconSView, false, true, sview_->FullPath(),
                                 current == 0 ? kTreeBold : 0);
  AddViewItems(html, *tree, top, *sview_, current);
  tree->Render();
  html.WriteMarkup("</div></td><td valign=\"top\">");
  {
    THTMLGridSView grid(&html, sview_, true);
    grid.Prepare();
    grid.Render();
  }
  html.WriteMarkup("</td></tr></table>");
}
