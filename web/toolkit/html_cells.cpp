// Composite writers that several node pages share: the leading cells of a
// node's row in a list, positioned elements of drawings, the deletion
// confirmation and low-resources pages, pictures that ask before they act,
// and two value lists.
#include <algorithm>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/writer_common.h"

namespace {

// Built-in pictures.
constexpr uint32_t kPicDrag = 4272;
constexpr uint32_t kPicUp = 11574;
constexpr uint32_t kPicDown = 11650;
constexpr uint32_t kPicEdit = 15622;
constexpr uint32_t kPicFunctionPicker = 17599;
constexpr uint32_t kPicPickerGraph = 26569;
constexpr uint32_t kPicPickerClose = 13444;
constexpr uint32_t kPicDeleteTitle = 13896;
constexpr uint32_t kPicQuestion = 14080;

// Dictionary texts.
constexpr uint32_t kTextEdit = 16802;
constexpr uint32_t kTextLowResources = 41355;
constexpr uint32_t kTextDeleteConfirmation = 41549;

// Argument of a node page that deletes the node when posted.
constexpr int32_t kArgDelete = 32767;

using writer_common::kGifKind;
using writer_common::Num;
using writer_common::TextOf;

// An editor is offered only on an editable page and where its post is
// taken (the user's level, the served root).
bool Editable(const THTMLBuffer& page, const TNod* node) {
  // The null test has to come first because the access check dereferences the node. A missing node
  // therefore counts as not editable, and callers such as WriteSplitModeSelect rely on that for a
  // null node.
  return node && page.CanEdit && page_access::MaySet(page, *node);
}

// A script that posts to the URL with the session's token: pictures that
// change something never do it by loading a plain URL.
std::string PostToScript(THTMLBuffer& page, std::string_view url) {
  // The URL, the token's name and its value each land inside a single-quoted script string, hence
  // the escaping of all three. The form is appended to the body before submit() because browsers
  // do not submit a form that is outside the document.
  return "var f=document.createElement('form');f.method='post';f.action='" + JSEscapeUrl(url) +
         "';var i=document.createElement('input');i.type='hidden';i.name='" +
         JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
         "';f.appendChild(i);document.body.appendChild(f);f.submit();";
}

// The move link of one direction, with the MoveUpDown handler put right
// after the closing quote of its href value.
void MoveLink(THTMLBuffer& page, TNod* list, int32_t arg, uint32_t picture) {
  // The link is first written normally, then its text is taken back off the end of the page,
  // altered and written again. The start offset marks where it begins, so nothing may write to the
  // page between this line and the copy except the link itself.
  const uint32_t start = page.Count();
  page.WriteNodLink(list, arg, page.QueryText, {}, {}, picture, 0);
  // This must be an owned copy: the view points into the page's buffer, which is cut back and
  // written to again below.
  std::string link(page.View().substr(start));
  constexpr std::string_view kOpen = "<a href=\"";
  // If the output does not start as a plain href link, or the href has no closing quote, the link
  // already written stays in place without the handler.
  if (link.compare(0, kOpen.size(), kOpen) != 0) return;
  const size_t quote = link.find('"', kOpen.size());
  if (quote == std::string::npos) return;
  // The search began behind the opening quote, so the quote found is the closing one. With <a
  // href="x"> the prefix is 9 characters, the quote sits at index 10 and the handler goes in at
  // 11, its leading blank separating the two attributes.
  link.insert(quote + 1, " OnMouseDown=\"javascript:return MoveUpDown(event, this);\"");
  page.SetSize(start);
  page.WriteMarkup(link);
}

}  // namespace

// ---- list-row cells ----------------------------------------------------------------

void HtmlNodRowCells(THTMLBuffer& page, uint16_t a, uint16_t b, TNod* row, bool link_to_list,
                     std::string_view target, int32_t link_arg, int32_t tool_arg, int32_t down_arg,
                     int32_t up_arg, TNod* list, std::string_view name) {
  // Without a row not even empty cells are written. Otherwise the order is move cell, drag link
  // cell, tool cell and name cell, the move and tool cells being optional, so a header row has to
  // allow for the same conditions.
  if (!row) return;
  // One nonzero argument is enough for the cell, and the cell then holds both arrows, since
  // HtmlMoveUpDownCell does not test the arguments one by one.
  if (list && (up_arg != 0 || down_arg != 0)) HtmlMoveUpDownCell(page, row, list, up_arg, down_arg);
  page.WriteMarkup(
      "<td style=\"background-color:#D0D0D0;width:1%;text-align:center;padding:0 5px;\">");
  // The link leads to the list only when that is asked for and a list was given; otherwise it
  // falls back to the row. The icon, path and label passed below are the row's in both cases.
  TNod* link_node = link_to_list && list ? list : row;
  const std::string key = FieldKey(a, b);
  // ITEM carries the field key made from a and b. SCD is handed on from the current request if it
  // has one, so it survives the step to the linked page.
  std::string extra = QueryPair("ITEM", key);
  std::string scd;
  if (page.GetQueryParam("SCD", scd)) extra += QueryPair("SCD", scd);
  page.WriteDragNodLink(key, row->IconID(), row->FullPath(), target, extra, link_arg, link_node,
                        row->LabelID());
  page.WriteMarkup("</td>");
  // Below level 3 there is no tool cell, whatever tool_arg says. From level 3 on, a negative
  // tool_arg omits the cell, 0 writes an empty one that keeps the columns aligned, and a positive
  // one writes the edit link.
  if (page.UserLevel >= 3 && tool_arg >= 0) {
    if (tool_arg > 0)
      page.WriteToolLinkCell(row, tool_arg, {}, kPicEdit, kTextEdit, {});
    else
      page.WriteMarkup("<td></td>");
  }
  page.WriteMarkup("<td class=\"nobr\">");
  // The name is indented three spaces per level below the list, held within 0 to 20: two levels
  // give 6 spaces, seven would give 21 and are cut to 20. Without a list there is no indentation.
  if (list) page.WriteSpaces(std::clamp(3 * row->LevelsBelow(list), 0, 20));
  page.WriteText(name);
  page.WriteMarkup("</td>");
}

void HtmlMoveUpDownCell(THTMLBuffer& page, TNod* row, TNod* list, int32_t up_arg,
                        int32_t down_arg) {
  if (!row || !list) return;
  // The links written below name a script function MoveUpDown, the one AddMoveUpDownScript emits;
  // this flag records on the page that it is needed.
  page.NeedMoveUpDown = true;
  // Both links point at the list, not at the row. They are built from page.QueryText, so ITEM has
  // to be in the page query before MoveLink runs, or the links would not tell which row to move.
  page.SetQueryParamNod("ITEM", row);
  page.WriteMarkup("<td style=\"width:1%;padding:0 5px;\"><NoBR>");
  MoveLink(page, list, up_arg, kPicUp);
  MoveLink(page, list, down_arg, kPicDown);
  page.WriteMarkup("</NoBR></td>");
}

void AddMoveUpDownScript() {
  // The script slots are the page's wherever the page end calls this from.
  // Button 0 is the main button (the left one) in the browsers' mouse events.
  TBuffer& block = ScriptSlotForWrite(0);
  // The handler appends to the link's href, so the URL must already end in ? or & for the new pair
  // to be separate. Shift is tested first and wins over Ctrl: it adds UpDown=10, Ctrl adds
  // UpDown=5, and a plain click leaves the href as it is.
  block.AppendStr(
      "\r\rfunction MoveUpDown(e,el)\r{\rif(e.button==0)\r{\r"
      "if(e.shiftKey){el.href=el.href+\"UpDown=10&\";el.click();}\r"
      "else if(e.ctrlKey){el.href=el.href+\"UpDown=5&\";el.click();}\r"
      "}\rreturn true;\r}\r");
}

void HtmlDragNodCells(THTMLBuffer& page, uint16_t a, uint16_t b, const TNod* node,
                      uint32_t text_id) {
  if (!node) return;
  page.WriteMarkup("<td>");
  page.BeginImageTag(kPicDrag);
  // The drag picture itself carries the field's id and name, the drag attributes and the node's
  // full path as its value, so all the data of the drag sits on this one element.
  page.WriteMarkup(HtmlFieldIdNameText(a, b) + HtmlDragDropAttrText());
  HtmlValueAttr(page, node->FullPath());
  page.CloseTag();
  page.WriteMarkup("</td><TD align=\"left\" colspan=100>");
  page.WriteText(TextOf(text_id));
  page.WriteMarkup("</td>");
}

void HtmlDropTargetRow(THTMLBuffer& page, const TNod* node, int32_t arg,
                       std::string_view param_name) {
  // The extra query is a parameter name and an equals sign with no value yet. For a param_name of
  // X it is "X=", so text put directly behind it becomes that parameter's value.
  const std::string url = page.NodURL(node, arg, std::string(param_name) + "=");
  page.WriteMarkup(
      "<tr height =\"20px\" style=\"background-color:white;font-size:25px\"><td colspan=\"8\" "
      "align=\"center\"><div class=\"WDDDropSubmit\" ondragover=\"return WDD2(event)\" "
      "ondrop=\"return WDD3(event,'" +
      JSEscapeUrl(url) + "')\" ondragenter=\"this.style.backgroundColor='" + PaletteColorText(16) +
      "';this.style.borderStyle='dashed';\" ondragleave=\"this.style.backgroundColor='white';"
      "this.style.borderStyle='solid' \" style=\"height: 100%; border: 1px solid black;\">");
  page.WriteText(GetLangText(kTextDropHere));
  page.WriteMarkup("</div></td></tr>");
}

void HtmlDropPostRow(THTMLBuffer& page, std::string_view url, int colspan) {
  // The script appends the encoded dropped text straight to the URL, so the caller's URL must end
  // where the value belongs: "p?ITEM=" and a dropped "a b" post to "p?ITEM=a%20b". preventDefault
  // comes first to keep the browser from handling the drop itself, and a drop without text ends
  // before a form is made.
  const std::string script =
      "event.preventDefault();var t='';try{t=event.dataTransfer.getData('text');}catch(e){}"
      "if(!t)return false;var f=document.createElement('form');f.method='post';f.action='" +
      JSEscapeUrl(std::string(url)) +
      "'+encodeURIComponent(t);var i=document.createElement('input');i.type='hidden';i.name='" +
      JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
      "';f.appendChild(i);document.body.appendChild(f);f.submit();return false;";
  // The script is escaped a second time as a whole, because it now stands in a double-quoted
  // attribute; the escaping done inside it covers just its own string literals.
  page.WriteMarkup(
      "<tr height=\"20px\" style=\"background-color:white;font-size:25px\"><td colspan=\"" +
      std::to_string(colspan) +
      "\" align=\"center\"><div class=\"WDDDropSubmit\" ondragover=\"return WDD2(event)\" "
      "ondrop=\"" +
      HtmlAttrEscapeRaw(script) + "\" ondragenter=\"this.style.backgroundColor='" +
      PaletteColorText(16) +
      "';this.style.borderStyle='dashed';\" ondragleave=\"this.style.backgroundColor='white';"
      "this.style.borderStyle='solid' \" style=\"height: 100%; border: 1px solid black;\">");
  page.WriteText(GetLangText(kTextDropHere));
  page.WriteMarkup("</div></td></tr>");
}

void HtmlItemButton(THTMLBuffer& page, const TNod* item, const TNod* target, int32_t arg,
                    uint32_t title_id, uint32_t picture) {
  // The link leads to target, while item travels along as the ITEM parameter. A null item leaves
  // the parameter out instead of sending an empty one.
  page.WriteToolLinkCell(target, arg, {}, picture, title_id,
                         item ? QueryPair("ITEM", item->WebPath()) : std::string());
}

// ---- positioned elements --------------------------------------------------------------

void HtmlPositionedLibImage(THTMLBuffer& page, int32_t left, int32_t top, int32_t width,
                            std::string_view title, uint32_t picture, int32_t height) {
  page.WriteMarkup("<img src=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(page, LibFileURL(picture))) +
                   "\" style=\"");
  // The style attribute is still open here: the position rules are written into it, and the quote
  // that follows closes it. Anything written in between becomes part of the style.
  HtmlPositionCss(page, left, top, width, height, false);
  page.WriteMarkup("\"");
  if (!title.empty()) HtmlAttr(page, "title", title);
  page.WriteMarkup(">");
}

void HtmlPositionedLibImageId(THTMLBuffer& page, int32_t left, int32_t top, int32_t width,
                              uint32_t title_id, uint32_t picture, int32_t height) {
  HtmlPositionedLibImage(page, left, top, width, TextOf(title_id), picture, height);
}

void HtmlPositionedLibImageAttrs(THTMLBuffer& page, int32_t left, int32_t top, uint32_t picture,
                                 std::string_view extra_attrs, uint32_t title_id) {
  page.WriteMarkup("<img src=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(page, LibFileURL(picture))) +
                   "\" style=\"");
  HtmlPositionCss(page, left, top, 0, 0, true);
  page.WriteMarkup("\"");
  if (title_id != 0) HtmlAttr(page, "title", TextOf(title_id));
  // The extra attributes go out as raw markup, so the caller must have quoted and escaped them, as
  // HtmlPositionedFunctionPicker does with its onclick.
  page.WriteMarkup(" " + std::string(extra_attrs) + ">");
}

void HtmlPositionedLabel(THTMLBuffer& page, int32_t left, int32_t top, std::string_view text,
                         int32_t font_size, bool italic) {
  page.WriteMarkup("<nobr style=\"");
  HtmlPositionCss(page, left, top, 0, 0, false);
  // A size of 0 writes no font-size rule, so the label takes the size of its surroundings.
  if (font_size != 0) page.WriteMarkup(" font-size:" + Num(font_size) + "px;");
  if (italic) page.WriteMarkup("font-style:italic;");
  page.WriteMarkup("\">");
  page.WriteText(text);
  page.WriteMarkup("</nobr>");
}

void HtmlPositionedLabelId(THTMLBuffer& page, int32_t left, int32_t top, uint32_t text_id,
                           int32_t font_size, bool italic) {
  HtmlPositionedLabel(page, left, top, TextOf(text_id), font_size, italic);
}

void HtmlPositionedPropInput(THTMLBuffer& page, int32_t left, int32_t top, int32_t n,
                             int32_t size) {
  TNod* prop = page.PageNode ? page.PageNode->PropertyNode(n) : nullptr;
  if (!prop) return;
  const std::string value = prop->AsText();
  // Without the right to edit, the value appears as an italic label at the same position and no
  // input exists, so the form posts nothing for this property.
  if (!Editable(page, prop)) {
    HtmlPositionedLabel(page, left, top, value, 0, true);
    return;
  }
  page.WriteMarkup("\r<input");
  HtmlAttr(page, "type", "text");
  page.WriteMarkup(" style=\"" + HtmlAttrEscapeRaw(page.StyleCss));
  HtmlPositionCss(page, left, top, 0, 0, false);
  page.WriteMarkup("\"");
  HtmlIdAttr(page, PositionedElementId(n));
  // The input is named by the property's full path, which is how the posted value tells which
  // property it belongs to. The id comes from the number n and serves scripts on the page.
  HtmlNameAttr(page, prop->FullPath());
  HtmlValueAttr(page, value);
  HtmlSizeAttr(page, size);
  page.WriteMarkup(">");
}

// Writes just the opening select tag and returns the property's current value; the caller has to
// add the options, mark the chosen one and close the select. A return of 255 for a missing
// property means no tag was written, so neither options nor an end tag may follow. The value is
// cut to its low 8 bits: 258 comes back as 2.
uint8_t HtmlPositionedPropSelect(THTMLBuffer& page, int32_t left, int32_t top, int32_t n,
                                 bool submit_on_change) {
  TNod* prop = page.PageNode ? page.PageNode->PropertyNode(n) : nullptr;
  if (!prop) return 255;
  const uint8_t value = uint8_t(prop->AsLong());
  page.WriteMarkup("<select");
  HtmlIdAttr(page, PositionedElementId(n));
  HtmlNameAttr(page, prop->FullPath());
  HtmlSizeAttr(page, 1);
  page.WriteMarkup(" style=\"");
  HtmlPositionCss(page, left, top, 0, 0, false);
  page.WriteMarkup("\"");
  if (submit_on_change) page.WriteMarkup(" onChange=\"this.form.submit()\"");
  // A disabled select is not posted: without the right to edit it only shows.
  if (!Editable(page, prop)) page.WriteMarkup(" disabled=\"true\"");
  page.WriteMarkup(">");
  return value;
}

void HtmlPositionedFunctionPicker(THTMLBuffer& page, int32_t left, int32_t top, int32_t n,
                                  int position, bool flag, int32_t p, int32_t q) {
  page.NeedScripts(512);
  const std::string id = PositionedElementId(n);
  // The hidden input exists only if the page's node has the property, while the picture below is
  // written either way. The id is written without quotes, so it relies on PositionedElementId
  // giving text free of blanks.
  if (TNod* prop = page.PageNode ? page.PageNode->PropertyNode(n) : nullptr) {
    page.WriteMarkup("<input type=hidden id=" + id + " name=\"" +
                     HtmlAttrEscapeRaw(prop->FullPath()) + "\" value=\"" +
                     HtmlAttrEscapeRaw(prop->AsText()) + "\">");
  }
  static constexpr std::string_view kPositions[] = {"top", "middle", "bottom"};
  // The range is checked before the table is indexed; a position outside 0 to 2 passes an empty
  // word to the script.
  const std::string_view word = position >= 0 && position <= 2 ? kPositions[position] : "";
  // Mind the order of the ids handed to WFnctAff: n, then q, then p, which is not the order of
  // this function's parameters.
  const std::string click =
      "onclick=\"WFnctAff(this,'" + id + "','" + PositionedElementId(q) + "','" +
      PositionedElementId(p) + "','" + LibFileURLOfKind(kPicPickerGraph, kGifKind) + "','" +
      LibFileURLOfKind(kPicPickerClose, kGifKind) + "'," + (flag ? "1" : "0") + ",'" +
      JSEscape(GetLangText(kTextCoefficientsTitle), false) + "','" + std::string(word) + "');\"";
  HtmlPositionedLibImageAttrs(page, left, top, kPicFunctionPicker, click, kTextCoefficientsHint);
}

// ---- pages ------------------------------------------------------------------------------

void WriteDeleteConfirmPage(THTMLBuffer& page, TNod* node) {
  // This test stands before Clear, so a null node leaves the page's content untouched.
  if (!node) return;
  page.Clear();
  page.SetPopupOnSubmit(false, {});
  page.BeginForm(GetLangText(kTextDeleteConfirmation), kPicDeleteTitle, false, true, 0, kArgDelete,
                 node);
  // The deletion is a POST that must carry the session's token; the form
  // start writes it, this makes sure of it.
  const std::string token_name = "name=\"" + std::string(kSessionTokenKey) + "\"";
  if (page.View().find(token_name) == std::string_view::npos) page.WriteSessionTokenInput();
  page.BeginFullHeightTable(24, 0, false, {});
  HtmlTrOpen(page, {});
  page.WriteMarkup(
      "<td align=\"center\"><table cellSpacing=\"0\" cellPadding=\"1\" border=\"0\" "
      "style=\"font-size:14px;font-weight:bold;color:#000000;\"><tr><td valign=\"top\">");
  page.WriteLibImage(kPicQuestion);
  page.WriteMarkup("</td><td>");
  page.WriteText(GetLangText(kTextWouldYouDelete));
  page.WriteMarkup(" ?</td></tr><tr><td colspan=\"10\" align=\"center\">\"");
  page.WriteText(node->GetCaption());
  page.WriteMarkup("\"</td></tr></table></td></tr>");
  HtmlTrOpen(page, {});
  page.WriteMarkup(
      "<td align=\"center\">\r<table cellSpacing=\"0\" width=\"400\" cellPadding=\"0\" "
      "border=\"0\" style=\"font-size:12px;font-weight:bold;color:#000000;\"><tr>\r"
      "<td valign=\"top\" align=\"right\">");
  // The callback opened here is left unclosed on purpose of the two branches: each ends with the
  // "});" that completes it. What they add runs as the callback of submitAjax. With Refr the
  // script climbs to the frame that has an Opener and sets its URL again with ITEM taken out;
  // otherwise it reports a structure change to the main frame.
  std::string yes = "var MP=parent; event.getTarget().getForm().submitAjax(function(){";
  if (page.HasQueryParam("Refr"))
    yes +=
        "while((MP)&&(MP!=top)&&(!MP.Opener))MP=MP.parent;VUMO.H.setUrl(MP.document,"
        "_RemoveItemFromURL(MP.document.URL,'ITEM'));MP.Opener=null; });";
  else
    yes += "WAbsMainFrame().WOnStructureChange(); });";
  page.WriteScriptButton(yes, GetLangText(kTextYes), {}, 0);
  page.WriteMarkup("</TD>\r<TD align=\"left\">");
  // No posts nothing. The script climbs the parent frames until one has an Opener or the top is
  // reached, then closes the window through the Opener if that offers the function, or else
  // through the frame it stopped at.
  page.WriteScriptButton(
      "var MP=parent;while((MP)&&(MP!=top)&&(!MP.Opener))MP=MP.parent;if(MP.Opener&&typeof "
      "MP.Opener.WGUICloseSubWindow==='function'){MP.Opener.WGUICloseSubWindow();MP.Opener="
      "null;}else{MP.WGUICloseSubWindow();}",
      GetLangText(kTextNo), {}, 0);
  page.WriteMarkup("</td></tr>");
  // This ends the button table that was opened as plain markup above; the second EndTable ends the
  // full-height table around it.
  page.EndTable();
  page.WriteMarkup("</tr>");
  page.EndTable();
}

void WriteLowResourcesPage(THTMLBuffer& page) {
  page.Reset();
  // The order matters: the half-built page is dropped first so that its content need not be kept
  // when the buffers shrink, and the short error page is written only after that.
  ShrinkAllBuffers();
  page.BeginPage(
      std::string(GetLangText(kTextError)) + ": " + std::string(GetLangText(kTextLowResources)), 5,
      false, 3);
  page.WriteText(GetLangText(kTextLowResources));
  page.EndPage();
}

// ---- confirming pictures ------------------------------------------------------------------

void HtmlConfirmImageButton(THTMLBuffer& page, int n, uint32_t picture, std::string_view question,
                            uint32_t title_id) {
  // The script returns the result of confirm, so Cancel yields false and the browser does not
  // carry out the input's submit.
  page.WriteScriptImageInput("return(confirm('" + JSQuoteEscape(question) + "'))", n, true, true,
                             TextOf(title_id), LibFileURL(picture));
}

namespace {

// The page URL of node-arg with the page query holding name=value for the
// moment; the pair is gone from the page query afterwards.
std::string UrlWithParam(THTMLBuffer& page, std::string_view name, std::string_view value,
                         const TNod* node, int32_t arg) {
  // The URL must be built between setting and deleting the parameter, since it reads
  // page.QueryText. If the page query already held a parameter of this name, its earlier value is
  // not put back.
  page.SetQueryParam(name, value);
  const std::string url = NodPathURL(page, node, arg) + "?" + page.QueryText;
  page.DeleteQueryParam(name);
  return url;
}

}  // namespace

void WriteValConfImage(THTMLBuffer& page, int32_t value, const TNod* node, int32_t arg,
                       uint32_t title_id, uint32_t question_id, uint32_t picture) {
  const std::string url = UrlWithParam(page, "ValConf", IntToText(value), node, arg);
  // The URL goes into the posting script and not into a link. The question is passed on separately
  // with " ?" appended, so the dictionary text should come without a question mark.
  page.WriteClickImage(picture, PostToScript(page, url), TextOf(title_id),
                       TextOf(question_id) + " ?");
}

void WriteParamImage(THTMLBuffer& page, std::string_view name, std::string_view value,
                     const TNod* node, uint32_t title_id, uint32_t question_id, uint32_t picture,
                     int32_t arg) {
  const std::string url = UrlWithParam(page, name, value, node, arg);
  page.WriteClickImage(picture, PostToScript(page, url), TextOf(title_id),
                       TextOf(question_id) + " ?");
}

void HtmlFieldSubmitInput(THTMLBuffer& page, uint16_t a, uint16_t b, uint32_t caption_id,
                          int32_t width) {
  page.WriteShadedSubmitInput(FieldKey(a, b), TextOf(caption_id), width, 1);
}

// ---- value lists ------------------------------------------------------------------------

void WriteSplitModeSelect(THTMLBuffer& page, TNod* node, int current, bool editable) {
  // Both the caller's flag and the page's own check must agree. A null node fails the check and
  // ends here with the label, so the node->FullPath() below is not reached with null.
  if (!(editable && Editable(page, node))) {
    page.WriteLabel(SplitModeText(current), false, true);
    return;
  }
  page.BeginSelect(1, 0, false, {}, true, node->FullPath());
  // Modes run from 0 to 3; a current mode outside that range leaves no option marked as selected.
  for (int mode = 0; mode <= 3; ++mode)
    page.WriteOption(IntToText(mode), SplitModeText(mode), {}, mode == current);
  page.EndSelect();
}

// Builds one text of number=name entries separated by |, with # in front of the current one. Bit n
// of the mask admits format n: mask 5 with current 2 gives "0=" and its name, then "|#2=" and its
// name. Bits above 20 are ignored, and a current format that the mask excludes leaves no entry
// marked.
std::string DateFormatChoiceList(int current, uint32_t mask) {
  std::string out;
  for (int n = 0; n <= 20; ++n) {
    if (!(mask & (uint32_t(1) << n))) continue;
    if (!out.empty()) out += '|';
    if (n == current) out += '#';
    out += IntToText(n) + "=" + std::string(DateFormatName(n));
  }
  // The limit counts bytes, not entries, so a list that is too long can end in the middle of a
  // name.
  if (out.size() > kShortTextMax) out.resize(kShortTextMax);
  return out;
}
