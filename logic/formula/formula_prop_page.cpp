// The page of the formula property: the frameset and its three frames.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "logic/formula/formula_prop.h"
#include "logic/formula/function_table.h"
#include "logic/formula/function_tree.h"
#include "tree/core/root.h"
#include "tree/groups/groups_resources.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr std::string_view kFrameEdit = "FrFormulaEdit";
constexpr std::string_view kFrameResult = "FrFormulaResult";
constexpr std::string_view kFrameSlide = "FrFormulaSlide";
// The editor's text area, where the side panel inserts what is chosen.
constexpr std::string_view kFieldId = "FormulaText";
constexpr std::string_view kFunctionTreeName = "FormulaFunctions";
constexpr std::string_view kVariableTreeName = "FormulaVariables";

constexpr int32_t kEditorCols = 61;
constexpr int32_t kEditorRows = 5;
constexpr int32_t kResultCols = 60;
constexpr int32_t kResultRows = 5;
constexpr uint8_t kBodyColour = 18;
// Value types a variable of the side panel may have: Boolean .. BLOB.
constexpr uint32_t kVariableTypes = 0x1FE;

// "Formula" and the caption in quotes; under a resource, "Ressource" and
// the resource's caption.
std::string PageTitle(const TNod& node) {
  const TNodClass* resource_class = ResourceClass();
  if (TNod* resource = resource_class ? node.AncestorOfClass(*resource_class) : nullptr)
    return std::string(GetLangText(kTextFamRessource)) + " \"" + resource->GetCaption() + "\"";
  return std::string(kFormulaClassLabel) + " \"" + node.GetCaption() + "\"";
}

void WriteFrame(THTMLBuffer& page, const TNod& node, std::string_view name, int32_t arg) {
  page.WriteMarkup("<frame name=\"" + std::string(name) +
                   "\" frameborder=\"0\" framespacing=\"0\" noresize marginheight=0 "
                   "marginwidth=0 src=\"" +
                   HtmlAttrEscapeRaw(NodPathURL(page, &node, arg)) + "\" scrolling=no>\r");
}

void WriteFrameset(THTMLBuffer& page, const TNod& node) {
  page.Clear();
  page.WriteMarkup(THTMLBuffer::DoctypeText(2));
  page.WriteMarkup("<html>\r<head>\r");
  page.WriteMarkup(THTMLBuffer::CharsetMetaText(3, kCharsetWindows1252));
  page.WriteMarkup(
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\" />\r<title>" +
      HtmlAttrEscapeRaw(PageTitle(node)) + "</title>\r</head>\r");
  page.WriteMarkup(
      "<frameset id=FrFWC cols=\"*,300\" frameborder=\"0\" framespacing=\"0\" border=\"0\">\r"
      "<frameset id=FrFMM rows=\"225,200\" frameborder=\"0\" framespacing=\"0\" border=\"0\">\r");
  WriteFrame(page, node, kFrameEdit, kFormulaPageEditor);
  WriteFrame(page, node, kFrameResult, kFormulaPageResult);
  page.WriteMarkup("</frameset>\r");
  WriteFrame(page, node, kFrameSlide, kFormulaPageSidePanel);
  page.WriteMarkup("</frameset></html>");
}

// A posted text of the editor: a POST of the session's own form, by a user
// who may edit the property, naming the property by its full path. True
// when it was written.
bool ApplyPostedFormula(THTMLBuffer& page, TNodPropFormula& prop) {
  if (!page_access::MaySet(page, prop) || !page_access::IsGenuinePost(page)) return false;
  const std::string path = prop.FullPath();
  bool written = false;
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value, 255, kShortTextMax)) {
    if (name != path) continue;
    TVODRecord rec;
    MakeValueString(rec, value);
    written = prop.SetValue(rec);
  }
  page.Seek(0);
  return written;
}

void WriteEditor(THTMLBuffer& page, TNodPropFormula& prop) {
  const bool posted = ApplyPostedFormula(page, prop);
  const bool editable = page_access::MaySet(page, prop);
  page.Clear();
  page.CanEdit = editable;
  page.FormTitleBar = true;
  page.TitleActions = 0;
  page.BeginFormPage(PageTitle(prop), prop.IconID(), false, false, 0, kBodyColour,
                     editable ? ActionBit(kActionEnable) : 0, kFormulaPageEditor, &prop);
  // The result frame shows what was just written.
  if (posted)
    page.AddOnLoadLine("var MyRF=parent.frames[\"" + std::string(kFrameResult) +
                       "\"];if(MyRF)MyRF.location.replace(\"" +
                       JSEscapeUrl(NodPathURL(page, &prop, kFormulaPageResult)) + "\");");
  page.BeginTable(0, 0, -100, {});
  page.BeginRow(0, 0);
  page.WriteHeaderCell(prop.ErrorFlag() ? "Error in formula !" : "Formula");
  page.WriteMarkup("</tr>");
  page.BeginRow(0, 0);
  page.WriteMarkup("<td><textarea id=\"" + std::string(kFieldId) + "\"");
  if (editable) page.WriteMarkup(" name=\"" + HtmlAttrEscapeRaw(prop.FullPath()) + "\"");
  page.WriteMarkup(" cols=\"" + IntToText(kEditorCols) + "\" rows=\"" + IntToText(kEditorRows) +
                   "\" maxlength=\"" + IntToText(kShortTextMax) + "\" style=\"overflow:hidden;" +
                   (editable ? "\">" : "background-color:transparent;\" readonly>"));
  page.WriteMarkup(HtmlTextAreaEscape(prop.Formula()));
  page.WriteMarkup("</textarea></td></tr>");
  page.EndTable();
  page.EndPage();
}

void WriteResult(THTMLBuffer& page, TNodPropFormula& prop) {
  page.Clear();
  page.BeginPage(PageTitle(prop), kBodyColour, false, 3);
  page.BeginTable(0, 0, -100, {});
  page.BeginRow(0, 0);
  page.WriteHeaderCell("Result");
  page.WriteMarkup("</tr>");
  page.BeginRow(0, 0);
  page.WriteMarkup("<td id=\"FormulaResult\">");
  // A look at the page never makes the formula act: the trial evaluation.
  switch (prop.ResultKind()) {
    case kFormulaResultBoolean:
      page.WriteText(prop.EvalBoolean(kEvalTrial) ? "True" : "False");
      break;
    case kFormulaResultNumber:
      page.WriteText(FloatToTextTrim(prop.EvalDouble(kEvalTrial)));
      break;
    default:
      page.WriteReadOnlyTextArea(kResultCols, kResultRows, prop.EvalText(kEvalTrial));
      break;
  }
  page.WriteMarkup("</td></tr>");
  page.EndTable();
  page.EndPage();
}

// Every item with children opens: the tree holds only the public variables
// and the way to them.
void OpenAll(TTreeItem* item) {
  for (; item != nullptr; item = item->NextSibling) {
    if (item->FirstChild == nullptr) continue;
    item->Open = 1;
    OpenAll(item->FirstChild);
  }
}

// A header row, then a row whose cell scrolls its tree within half the frame
// (the frame itself does not scroll).
void BeginTreeRow(THTMLBuffer& page, std::string_view header) {
  page.BeginRow(0, 0);
  page.WriteHeaderCell(header);
  page.WriteMarkup("</tr>");
  page.BeginRow(0, 0);
  page.WriteMarkup("<td valign=top><div style=\"height:calc(50vh - 32px);overflow:auto;\">");
}

void EndTreeRow(THTMLBuffer& page) {
  page.WriteMarkup("</div></td></tr>");
}

void WriteSidePanel(THTMLBuffer& page, TNodPropFormula& prop) {
  page.Clear();
  page.BeginPage(PageTitle(prop), kBodyColour, false, 3);
  page.BeginTable(0, 0, -100, "height:100%;");
  BeginTreeRow(page, "Function");
  {
    // Only the functions that compute: the side panel never offers one
    // that acts, although the formula accepts them.
    THTMLTreeFonction functions(&page, &prop, nullptr, kFunctionTreeName, {}, false, false);
    FillFunctionTree(functions, EvalContextBit(kFnCtxPure));
    functions.Render();
  }
  AddTreeInsertScript(page, kFunctionTreeName, kFrameEdit, kFieldId);
  EndTreeRow(page);
  BeginTreeRow(page, "Variable");
  {
    THTMLTree variables(&page, &prop, nullptr, kVariableTreeName, {}, false, false);
    TNod* top = page.ServedRoot != nullptr ? page.ServedRoot : static_cast<TNod*>(prop.Root());
    variables.AddNodTree(nullptr, top, true, kVariableTypes, TNod::StaticClass());
    OpenAll(variables.FirstRoot());
    variables.Render();
  }
  AddTreeInsertScript(page, kVariableTreeName, kFrameEdit, kFieldId);
  EndTreeRow(page);
  page.EndTable();
  page.EndPage();
}

}  // namespace

void TNodPropFormula::HtmlPage(THTMLBuffer& page) {
  // Nothing without evaluator, outside the served root or below the view
  // level; the request's bytes never go back as the answer.
  if (!eval_ || (page.ServedRoot != nullptr && !IsWithin(page.ServedRoot)) ||
      page.UserLevel < ViewLevel()) {
    page.Clear();
    return;
  }
  switch (page.Arg) {
    case kFormulaPageEditor:
      WriteEditor(page, *this);
      return;
    case kFormulaPageResult:
      WriteResult(page, *this);
      return;
    case kFormulaPageSidePanel:
      WriteSidePanel(page, *this);
      return;
    default:
      WriteFrameset(page, *this);
      return;
  }
}
