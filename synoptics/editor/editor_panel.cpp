// The editor's side panel (arguments 8, 11 and 12 of a synoptic page): the
// pages of the folder, the page's properties, the grid of its actors and the
// tree of actor classes to drag onto the page.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/editor/editor_ids.h"
#include "synoptics/editor/editor_common.h"
#include "synoptics/editor/synoptic_editor.h"
#include "synoptics/pages/synoptic_folder.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_resources.h"
#include "web/controls/grid.h"
#include "web/pages/attrib_pages.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/picture_path.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"

namespace {

using editor_common::kPanelColour;
constexpr int kHeadKindPanel = 3;
// Compared as text with the keys of the class tree's items in WriteActorClassTree.
constexpr int32_t kClassIdActorBase = 525;

using editor_common::Bit;
using editor_common::Text;
using editor_common::TokenQuery;

// The board sizes offered besides the page sizes of the folder.
constexpr std::string_view kResolutions[][2] = {
    {"4096|2160", "4096x2160"}, {"2560|1440", "2560x1440"}, {"1920|1200", "1920x1200"},
    {"1920|1080", "1920x1080"}, {"1600|1024", "1600x1024"}, {"1280|1024", "1280x1024"},
    {"1024|768", "1024x768"},   {"800|600", "800x600"},     {"640|480", "640x480"}};

// Grid of the synoptic's actors, one row for each, with cells to move, open, duplicate and delete
// it. Fill hands over the nodes and WriteRow turns one node into one table row.
class THTMLGridActeur : public THTMLGrid {
 public:
  explicit THTMLGridActeur(THTMLBuffer* page, TNodSynoptique* syn)
      : THTMLGrid(page, syn, nullptr, 1000, true, 0, 0), syn_(syn) {
    FullHeight = false;
    ShowPager = false;
    // The six columns stand in the order in which WriteRow writes its cells: move, popup link,
    // caption, node name, duplicate, delete. Adding or moving a column means changing both places,
    // or the headings no longer match the cells.
    AddColumn(-1, 2, {}, false, false, 1);
    AddColumn(-1, 2, {}, false, false, 2);
    AddColumn(100, 1, GetLangText(kTextActLegend), false, false, 3);
    AddColumn(5, 1, GetLangText(kTextLabel), false, false, 4);
    AddColumn(-1, 2, {}, false, false, 5);
    AddColumn(-1, 2, {}, false, false, 6);
  }

  // Takes direct children only, in sibling order; an actor nested inside another node gets no row.
  // IsA also accepts classes derived from TNodWebActeur.
  void Fill() override {
    for (TNod* c = syn_->FirstChild(); c != nullptr; c = c->NextSibling())
      if (c->IsA(TNodWebActeur::StaticClass())) AddRow(c);
  }

  // The row arrives as the untyped pointer that Fill passed to AddRow. Fill passes a TNod*, so it
  // must be cast back to exactly TNod*; passing a derived pointer there would break this cast.
  void WriteRow(void* row, int32_t pos, int flag) override {
    (void)pos, (void)flag;
    THTMLBuffer* page = Buffer();
    auto* actor = static_cast<TNod*>(row);
    // Leaves before WriteRowStart, so that a missing page or node does not leave a half-open row
    // in the table.
    if (page == nullptr || actor == nullptr) return;
    WriteRowStart();
    // The move links name the actor by "ITEM" and carry the token.
    const std::string saved = page->QueryText;
    if (page->SessionId != 0) page->SetQueryParam(kSessionTokenKey, page->SessionToken());
    HtmlMoveUpDownCell(*page, actor, syn_, kSynArgUp, kSynArgDown);
    // Puts the query back as it was, so the token parameter does not stay in the page's query
    // after the move cell is written.
    page->QueryText = saved;
    page->WritePopupLinkCell(actor, 1, 2, {}, {}, "WSAct_" + std::string(actor->GetName().View()),
                             actor->IconID(), actor->LabelID(), 650, 860, true, true);
    page->WriteTextCell(actor->GetCaption(), false);
    page->WriteTextCell(actor->GetName().View(), false);
    // The link addresses the synoptic, and "ITEM" tells which of its actors to copy. TokenQuery
    // adds nothing when the page has no session.
    page->WriteToolLinkCell(syn_, kSynArgDuplicate, {}, kPicDuplicate, kTextDuplicate,
                            QueryPair("ITEM", actor->WebPath()) + TokenQuery(*page));
    // Deleting is a POST with the token (a link never deletes).
    const std::string url =
        NodPathURL(*page, syn_, kSynArgDelete) + "?" + QueryPair("ITEM", actor->WebPath());
    // The click builds a hidden form, adds it to the document and submits it. The actor's path
    // stays in the action's query while the token travels in the posted body. The URL and token
    // sit inside single-quoted script strings, hence the script escaping; the tooltip is HTML text
    // and is escaped as such.
    page->WriteMarkup("<td style=\"background-color:#D0D0D0;\"><img src=\"" +
                      LibFileURL(kPicDelete) + "\" title=\"" +
                      HtmlEscapeText(Text(kTextDelete) + ": " + actor->GetCaption()) +
                      "\" style=\"cursor:pointer;\" onclick=\"var f=document.createElement('form');"
                      "f.method='post';f.action='" +
                      JSEscapeUrl(url) +
                      "';var i=document.createElement('input');i.type='hidden';i.name='" +
                      JSEscape(kSessionTokenKey, false) + "';i.value='" +
                      JSEscape(page->SessionToken(), false) +
                      "';f.appendChild(i);document.body.appendChild(f);f.submit();\"></td>");
    page->WriteMarkup("</tr>");
  }

 private:
  // The synoptic whose children are listed, and the node that the move, duplicate and delete
  // addresses point to. The grid does not delete it.
  TNodSynoptique* syn_;
};

void AddTitleButtons(TNodSynoptique& syn, THTMLBuffer& page) {
  // Runs in the panel's frame, so it reaches the page through the sibling frame WSynMain and loads
  // the design view into the first IFRAME there.
  page.AddTitleButton(kPicFormat, Text(kTextFormat),
                      "VUMO.H.setUrl(parent.WSynMain.document.getElementsByTagName('IFRAME')[0]."
                      "contentDocument,'" +
                          JSEscapeUrl(NodPathURL(page, &syn, kSynArgDesign)) + "');");
  // One direct child of class 537 is enough to make the view button open a plain new tab; without
  // one it opens a window through WindowOpenScript with explicit sizes.
  bool graph = false;
  for (TNod* c = syn.FirstChild(); c != nullptr; c = c->NextSibling())
    if (c->Class().Descriptor().ClassId == 537) graph = true;
  if (graph) {
    page.AddTitleButton(kPicView, Text(kTextViewButton),
                        "window.open('" + JSEscapeUrl(NodPathURL(page, &syn, 0)) + "','_blank');");
  } else {
    page.AddTitleButton(kPicView, Text(kTextViewButton),
                        page.WindowOpenScript(&syn, 0, true, 750, 1000,
                                              std::string(syn.GetName().View()), ""));
  }
  // The script button appears only when the synoptic has a script node and that node has at least
  // one child.
  if (TNod* script = reinterpret_cast<TNod*>(syn.Script()); script != nullptr && script->FirstChild()) {
    page.AddTitleButton(script->IconID(), Text(kTextScriptDots),
                        page.WindowOpenScript(script, 0, true, 700, 1000,
                                              "WF" + std::string(script->GetName().View()), ""));
  }
}

// Writes the fields of the properties slide. They are bound to property nodes of the synoptic and
// belong to the form that WriteEditorPanel opens, so this must run after BeginForm.
void WritePropertiesSlide(TNodSynoptique& syn, THTMLBuffer& page) {
  page.WriteMarkup("<TABLE width=\"100%\" cellSpacing=\"0\" cellPadding=\"1\" border=\"0\"" +
                   HtmlBgColorAttrText(kPanelColour) +
                   " style=\"font-size:12px;font-weight:bold;color:#346EC2;\">");
  page.WriteMarkup("<tr><td>");
  WritePanelSection(page, Text(kTextActLegend));
  page.WriteNodInput(50, false, {}, false, {}, "max-width: 99%;", syn.PropertyNode(kSynPropIdentity));
  WritePanelSection(page, Text(kTextUrlPicture));
  page.WriteMarkup(
      "<table style=\"font-size:12px;font-weight:bold;color:#000000;table-layout:fixed; "
      "max-width: 99%;\"><tr><td>");
  WriteHtmlPicturePath(page, syn.PropertyNode(kSynPropPictURL), 50);
  page.WriteMarkup("</td></tr><tr><td>");
  page.WriteText(Text(kTextWholeBoard));
  page.WriteNodCheckBox(page.CanEdit, syn.PropertyNode(kSynPropPictStretch));
  page.WriteMarkup("</td></tr></table>");
  WritePanelSection(page, Text(kTextBoard));
  page.WriteMarkup(
      "<table width=\"100%\" style=\"font-size:12px;font-weight:bold;color:#000000;table-layout: "
      "fixed; max-width: 99%;\"><tr>");
  // Expects the row opened just above and closes it itself, which is why only the table's end tag
  // follows.
  WriteBoardSizeCells(syn, page);
  page.WriteMarkup("</table>");
  WritePanelSection(page, Text(kTextAttributes));
  page.WriteMarkup("<table>");
  page.WriteMarkup("<tr><td>");
  page.WriteLabel(Text(kTextVisible), true, false);
  page.WriteMarkup("</td><td>");
  // The visible box is bound to the synoptic node itself, unlike the other inputs here, which are
  // bound to its properties.
  page.WriteNodCheckBox(page.CanEdit, &syn);
  page.WriteMarkup("</td></tr>");
  page.WritePropRowId(kTextSynAutoRefresh, kSynPropRefresh);
  page.WriteMarkup("</table>");
  WritePanelSection(page, Text(kTextGroups));
  page.WriteMarkup("<table>");
  HtmlAttribSetRow(page, AttribFamilyFolder(kAttribFamilyGroup),
                   NodCast<TNodPropAttribSet>(syn.PropertyNode(kSynPropGroup)), page.CanEdit,
                   kTextSynGroups, kTextConsultGroups, &syn);
  page.WriteMarkup("</table>");
  WritePanelSection(page, Text(kTextStyle));
  page.WriteMarkup("<table>");
  WriteStyleSelectRow(page, kTextStyle, syn.PropertyNode(kSynPropStyle));
  page.WriteMarkup("</table>");
  page.WriteMarkup("</td></tr></TABLE>");
}

// Lists the synoptics found anywhere below the synoptic folder, each linking to its own editor
// page, with the one being edited flagged. Writes nothing when there is no folder.
void WriteFolderTree(THTMLBuffer& page, TNodSynoptique& syn) {
  TNodFolderSynoptique* folder = SynopticFolder();
  if (folder == nullptr) return;
  auto* tree =
      new THTMLTree(&page, folder, nullptr, Text(kTextSynopticsFolder), "WMain", false, false);
  // The folder is passed again on each step as the limit of the walk, so it does not run on into
  // the rest of the tree.
  for (TNod* n = folder->NextInTreeOfClass(folder, TNodSynoptique::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodSynoptique::StaticClass())) {
    tree->AddItem(nullptr, n->GetCaption(), NodPathURL(page, n, kSynArgEditor), n->IconID(),
                  n == &syn, false, {}, 0);
  }
  tree->Render();
}

}  // namespace

// Writes a ruled heading as a complete table of its own, so it can stand between other tables but
// not directly inside an open table or row.
void WritePanelSection(THTMLBuffer& page, std::string_view title) {
  page.WriteMarkup(
      "<table width=\"100%\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\"><tr><td "
      "width=\"5\"><hr></td><td width=\"10\"><nobr><Font "
      "style=\"font-size:12px;font-weight:Bold;font-style:italic;color:#606060\">");
  page.WriteText(title);
  page.WriteMarkup("</Font></nobr></td><td><hr></td></tr></table>");
}

// Writes the width and height inputs and a list of ready sizes that fills them in. The caller must
// have opened a table row; the cell and that row are closed here.
void WriteBoardSizeCells(TNodSynoptique& syn, THTMLBuffer& page) {
  const std::string a = page.NewElementId();
  page.WriteMarkup("<TD colspan=4>");
  page.WriteText(Text(kTextWidth));
  TNod* width = syn.PropertyNode(kSynPropWorkWidth);
  TNod* height = syn.PropertyNode(kSynPropWorkHeight);
  // The input is named after the property's path, which tells the server what to store. Without
  // the property the name is empty, and browsers do not post such a field, though the current
  // width is still shown.
  page.WriteMarkup("<input type=\"text\" id=\"" + a + "\" name=\"" +
                   HtmlAttrEscapeRaw(width ? width->FullPath() : std::string()) + "\" value=\"" +
                   IntToText(syn.WorkWidth()) + "\" size=\"5\">");
  page.WriteText(Text(kTextHeight));
  // Worked out once and kept, because the list's script below has to name the same element.
  const std::string b = "vID" + IntToText(int32_t(page.Count()) + 5);
  page.WriteMarkup("<input type=\"text\" id=\"" + b + "\" name=\"" +
                   HtmlAttrEscapeRaw(height ? height->FullPath() : std::string()) + "\" value=\"" +
                   IntToText(syn.WorkHeight()) + "\" size=\"5\">");
  page.WriteMarkup(" ");
  page.WriteLibImage(kPicBoardSizes);
  const std::string s = a + "_";
  // Choosing "1920|1080" finds the bar at index 4, so the width gets "1920" and the height the
  // rest from index 5, "1080". The empty first option changes nothing. The list has no name, so
  // only the two inputs are posted.
  page.WriteMarkup(" <select id=\"" + s + "\" size=\"1\" style=\"background-color:#C0C0C0;\" " +
                   "onchange=\"if(" + s + ".value!=''){" + a + ".value=" + s + ".value.substring(0," +
                   s + ".value.indexOf('|'));" + b + ".value=" + s + ".value.substr(" + s +
                   ".value.indexOf('|')+1," + s + ".value.length);}\" >");
  page.WriteMarkup("<option value=\"\" selected>---</option>");
  for (const auto& r : kResolutions)
    page.WriteMarkup("<option value=\"" + std::string(r[0]) + "\">" + std::string(r[1]) +
                     "</option>");
  // Also offers the sizes used by the synoptics under the same parent, this one included.
  if (TNod* folder = syn.Parent()) {
    for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
      auto* other = NodCast<TNodSynoptique>(c);
      if (other == nullptr) continue;
      const std::string value = IntToText(other->WorkWidth()) + "|" + IntToText(other->WorkHeight());
      // Searches the markup written so far, so a size in the fixed list, such as 1024|768, or one
      // already added for another page is not offered twice. The fixed sizes must therefore be
      // written first.
      if (page.View().find(value) != std::string_view::npos) continue;
      page.WriteMarkup("<option value=\"" + value + "\">" + IntToText(other->WorkWidth()) + "x" +
                       IntToText(other->WorkHeight()) + "</option>");
    }
  }
  page.WriteMarkup("</select></TD></TR>");
}

// Shows TNodWebActeur and its derived classes as a tree, whose item keys are class ids in text
// form. The base class is looked for among the root items only; it stays visible but loses its
// key. This has to happen between AddClassItems and Render.
void WriteActorClassTree(THTMLBuffer& page) {
  (void)page;
  auto* tree = new THTMLTree(&page, nullptr, nullptr, Text(kTextComponents), "", false, true);
  tree->AddClassItems(nullptr, TNodWebActeur::StaticClass());
  // The base class itself makes no actor.
  for (TTreeItem* it = tree->FirstRoot(); it != nullptr; it = it->NextSibling)
    if (it->Key == IntToText(kClassIdActorBase)) it->Key.clear();
  tree->SortItems(nullptr, false);
  tree->Render();
}

// Builds the whole panel in order: page head and title buttons, frame scripts, the form, then four
// slides inside one slide panel. The buffer is cleared first, so anything written to it earlier is
// dropped.
void WriteEditorPanel(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) {
  page.SetStyle(10, 0, false, false, false);
  page.Clear();
  page.BeginPage("", 0, false, kHeadKindPanel);
  AddTitleButtons(syn, page);
  const std::string reload_main = WSrcReLoadScript("WSynMain", "");
  // These two requests change the set of actors, so the page frame is reloaded once the panel has
  // loaded, or it would go on showing the old set.
  if (arg == kSynArgDelete || arg == kSynArgDuplicate) page.AddOnLoadLine(reload_main);
  // Submits the form inside the page's IFRAME first, and only when that has finished reloads the
  // page frame and submits the panel's own form; reloading sooner could lose edits made there.
  // Without an IFRAME the panel's form goes at once. The element is kept in e because "this"
  // differs inside the callback, and returning false stops the default action.
  page.Action12Script =
      "var e=this;var i=parent.WSynMain.document.getElementsByTagName('IFRAME')[0];if(i){i."
      "contentDocument.getElementsByTagName('FORM')[0].submitAjax(function(){ " +
      reload_main + " e.getForm().submit();});}else{e.getForm().submit();}return false;";
  // Reloads both the page frame and the panel frame without submitting either form.
  page.Action8Script = reload_main + WSrcReLoadScript("WSynEdite", "");
  // The form is tied to the plain panel argument whatever arg was, so saving after a delete or
  // duplicate does not repeat that request.
  page.BeginForm("", 0, false, true, Bit(kActionRefresh) | Bit(kActionCancel) | Bit(kActionEnable),
                 kSynArgPanel, &syn);
  // Leaves an outer and an inner table open around the slides; the last line of this method closes
  // both, so no early return may come between.
  page.WriteMarkup("<TABLE width=\"400\" height=\"100%\" cellSpacing=\"0\" cellPadding=\"0\" "
                   "border=\"0\"><TR height=3><TD colspan=2 style=\"background-image:url(" +
                   LibFileURL(kPicPanelTop) + ");\"></TD></TR><TR><TD width=3 "
                   "style=\"background-image:url(" +
                   LibFileURL(kPicPanelSide) +
                   ");\">&nbsp;</TD><TD><TABLE width=\"100%\" height=\"100%\" cellSpacing=\"0\" "
                   "cellPadding=\"0\" valign=top style=\"font-weight:bold;font-size:11px;"
                   "color:#FFFFFF;background:#4d86da;border:none;\"><TR><TD height=1 valign=top>");
  page.BeginSlidePanel(-100, -100, 0);
  page.BeginSlide(kTextSynopticsFolder, kPicView, true, kPanelColour, false);
  WriteFolderTree(page, syn);
  page.EndSlide();
  page.BeginSlide(kTextSynProperties, kPicFormat, true, kPanelColour, false);
  WritePropertiesSlide(syn, page);
  page.EndSlide();
  page.BeginSlide(kTextComponents, kPicComponents, true, kPanelColour, true);
  auto* grid = new THTMLGridActeur(&page, &syn);
  grid->Prepare();
  grid->Render();
  page.EndSlide();
  page.BeginSlide(kTextAddComponent, kPicAdd, true, kPanelColour, false);
  WriteActorClassTree(page);
  page.EndSlide();
  page.EndSlidePanel();
  page.WriteMarkup("</TD></TR></TABLE></TD></TR></TABLE>");
}
