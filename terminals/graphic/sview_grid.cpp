// The grid of the views (THTMLGridSView) with its move, duplicate and
// delete actions, and the terminal resource's "Smartview" tab: the
// screen-view home, the navigation settings and the entry of the panel
// (sview_panel.cpp) where the grid stands.
//
// The grid's actions and the tree's drops are posted as field keys
// (action, 0) whose value names the view (its node id) or the drop; they
// are taken from an installer's genuine post only.
#include "terminals/graphic/sview_grid.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_page.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/sview_ids.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Fill turns the subtree below a folder into grid rows and WriteRow renders each view as table
// cells, adding buttons for an installer. A button posts an action as its field key and the view's
// node id as its value, and HandleFieldKey turns that id back into a view and changes the tree.
// HtmlSmartviewSection writes the navigation settings and links to the panel. The action ids tie
// both ends together: a button works only if HandleFieldKey accepts its id.
constexpr uint32_t kPicMoveUp = 11574;
constexpr uint32_t kPicMoveDown = 11650;
constexpr uint32_t kPicDuplicate = 15827;
constexpr uint32_t kPicDelete = 13896;

// Rows travel through the grid as void pointers. The cast back holds because Fill adds exactly
// TNodSView pointers; a row of another pointer type would be misread here.
TNodSView* ViewOf(void* row) { return static_cast<TNodSView*>(row); }

// A submit button posting field key (action, 0) with the value.
void ActionButton(THTMLBuffer& page, int32_t action, const std::string& value, uint32_t picture,
                  const std::string& title, const std::string& question) {
  // The second half of the key is 0 because HandleFieldKey turns down view actions with any other
  // value there.
  page.WriteMarkup("<button type=\"submit\" class=\"svact\" name=\"" +
                   FieldKey(uint16_t(action), 0) + "\" value=\"" + HtmlAttrEscapeRaw(value) +
                   "\" title=\"" + HtmlAttrEscapeRaw(title) + "\"");
  // The question is escaped for the script string first and for the attribute second, since the
  // browser undoes them in the reverse order. Without the inner step an apostrophe in a caption
  // would end the string early.
  if (!question.empty())
    page.WriteMarkup(" onclick=\"return confirm('" + HtmlAttrEscapeRaw(JSEscape(question, false)) +
                     "');\"");
  page.WriteMarkup(" style=\"border:0;background:none;padding:0 2px;cursor:pointer\">");
  page.WriteLibImage(picture, {});
  page.WriteMarkup("</button>");
}

}  // namespace

// The columns must match the cells WriteRow writes, in number and order: four for an installer,
// three for other users.
THTMLGridSView::THTMLGridSView(THTMLBuffer* page, TNod* folder, bool installer)
    : THTMLGrid(page, folder, nullptr, 100, true, 0, 0), folder_(folder), installer_(installer) {
  FullHeight = false;
  AddColumn(60, 2, {}, false, false, 1);
  AddColumn(300, 1, Lang(kTextSVCaption), false, false, 2);
  AddColumn(150, 1, Lang(kTextSVKind), false, false, 3);
  if (installer_) AddColumn(60, 2, {}, false, false, 4);
}

// A null folder leaves the grid empty. Nodes that are not views get no row, but the walk continues
// from them.
void THTMLGridSView::Fill() {
  if (folder_ == nullptr) return;
  for (TNod* n = folder_->NextInTree(folder_, false); n != nullptr;
       n = n->NextInTree(folder_, false)) {
    if (auto* view = NodCast<TNodSView>(n)) AddRow(view);
  }
}

void THTMLGridSView::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNodSView* view = ViewOf(row);
  if (page == nullptr || view == nullptr) return;
  const std::string id = IntToText(view->NodId());
  // The depth sets the indent of the caption: LevelsBelow 1 gives depth 0 and 4 px, LevelsBelow 3
  // gives depth 2 and 36 px.
  const int32_t depth = view->LevelsBelow(folder_) - 1;
  WriteRowStart();
  page->WriteMarkup("<td style=\"white-space:nowrap\">");
  if (installer_) {
    ActionButton(*page, kD2ActionViewDown, id, kPicMoveDown, {}, {});
    ActionButton(*page, kD2ActionViewUp, id, kPicMoveUp, {}, {});
  } else {
    page->WriteLibImage(view->IconID(), {});
  }
  page->WriteMarkup("</td><td style=\"padding-left:" + IntToText(4 + 16 * depth) + "px\">");
  page->WriteNodLink(view, 0, {}, view->GetCaption(), {}, 0, 0);
  page->WriteMarkup("</td>");
  page->WriteTextCell(GetLangText(view->LabelID()), false);
  if (installer_) {
    page->WriteMarkup("<td style=\"white-space:nowrap\">");
    ActionButton(*page, kD2ActionDuplicateView, id, kPicDuplicate, Lang(kTextSVDuplicate), {});
    // A non-empty question is what makes ActionButton ask before posting; the caption in it shows
    // which view is about to go.
    const std::string question = Lang(kTextSVDelete) + ": " + view->GetCaption();
    ActionButton(*page, kD2ActionDeleteView, id, kPicDelete, Lang(kTextSVDelete), question);
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</tr>");
}

// ---------------------------------------------------------------------------
// The tab

void TNodRessDolmec2::HtmlSmartviewSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginWideFormTable();
  // A leading "#" marks the selected entry of a choice list, whose entries are "value=label"
  // joined by "|". With sv_mode_ false the first list reads "#0=...|1=...".
  const auto chosen = [](bool on) { return std::string(on ? "#" : ""); };
  html.WritePropChoiceRow(Lang(kTextSVHome), kD2PropSVMode,
                          chosen(!sv_mode_) + "0=" + Lang(kTextSVStandard) + "|" +
                              chosen(sv_mode_) + "1=" + Lang(kTextSVSmartview),
                          0);
  if (sv_mode_) {
    // The first entry has an empty value, so that no home view can be chosen; it is the marked one
    // while sv_path_ is empty.
    std::string views = chosen(sv_path_.empty()) + "=---";
    if (sview_ != nullptr) {
      for (TNod* n = sview_->NextInTree(sview_, false); n != nullptr;
           n = n->NextInTree(sview_, false)) {
        // Only six-resource views are offered as home. Folders are passed over, but the views
        // inside them are still reached.
        if (NodCast<TNodSV6Ress>(n) == nullptr) continue;
        const std::string path = n->PathBetween(sview_, false);
        views += "|" + chosen(StrSameText(path, sv_path_)) + path + "=" + n->GetCaption();
      }
    }
    html.WritePropChoiceRow(Lang(kTextSVHomeView), kD2PropSVPath, views, 0);
    html.WriteNodCheckBoxRow(Lang(kTextSVMenuAccess), page.Editable(), PropertyNode(kD2PropSVAcces));
  }
  html.WritePropChoiceRow(Lang(kTextSVNavigation), kD2PropSVMenu,
                          chosen(!sv_menu_) + "0=" + Lang(kTextSVButtons) + "|" +
                              chosen(sv_menu_) + "1=" + Lang(kTextSVLists),
                          0);
  if (sv_menu_)
    html.WriteNodCheckBoxRow(Lang(kTextSVExpand), page.Editable(), PropertyNode(kD2PropSVDvlList));
  // The views themselves are configured in the panel.
  html.WriteSectionRowId(kTextSVConfiguration);
  html.WriteMarkup("<tr><td></td><td>");
  html.WriteScriptButton(
      "location.href='" + JSEscapeUrl(html.NodURL(this, kD2SecSViewPanel, {})) + "'",
      Lang(kTextSVPanel) + " \"" + Lang(kTextSVSmartview) + "\"", {}, 320);
  html.WriteMarkup("</td></tr>");
  html.EndTable();
}

// The base class gets the key first, and a key it takes ends here. The rights check precedes both
// the drop and the id actions, so neither touches the tree without it. The result is false even
// after a view action has run, so it does not tell a caller whether one did.
bool TNodRessDolmec2::HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                                     std::string_view value) {
  if (TNodRess::HandleFieldKey(page, argument, a, b, value)) return true;
  if (b != 0 || sview_ == nullptr) return false;
  // The id actions are tested as one range, 1045 to 1048, so a new action needs an id inside it or
  // a change to this test.
  const bool ours = a == kD2ActionMoveView || (a >= kD2ActionDuplicateView && a <= kD2ActionViewDown);
  // The views are an installer's settings.
  if (!ours || !page.MayPostSetting(*this, 3)) return false;
  // A drop carries two paths instead of a node id, so it has to leave before the value is read as
  // a number.
  if (a == kD2ActionMoveView) {
    MoveViewByDrop(page, value);
    return false;
  }
  // An id that no longer leads to a view, as from a page opened before a deletion, ends without
  // any change.
  TNodSView* view = FindView(TextToIntLoose(value));
  if (view == nullptr) return false;
  switch (a) {
    case kD2ActionDuplicateView:
      // The copy needs a name unique among its siblings, while its caption just gains a "+":
      // "Salon" becomes "Salon+". The cast also covers a failed duplication, which leaves nothing
      // to caption.
      if (auto* copy = NodCast<TNodSView>(
              view->Duplicate(view->Parent()->UniqueChildName(view->GetName().View()))))
        copy->SetCaption(view->GetCaption() + "+");
      break;
    case kD2ActionDeleteView:
      // The parent does the deletion, so view must not be used after this call.
      view->Parent()->DeleteChild(view);
      break;
    case kD2ActionViewUp:
      // The argument gives the direction, 1 for up and 2 for down, among the children of the same
      // parent.
      view->MoveAmongSiblings(1);
      break;
    case kD2ActionViewDown:
      view->MoveAmongSiblings(2);
      break;
    default:
      break;
  }
  return false;
}
