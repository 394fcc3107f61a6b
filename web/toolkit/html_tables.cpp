// Tables, rows, cells and tool cells (THTMLBuffer, section "tables and
// rows").
//
// Counted tables raise TableDepth so that the page end can close what a
// page left open; an end with none open writes nothing. Cell texts are
// HTML-escaped; URLs in attributes go through the attribute escape, URLs
// and captions in scripts through the script escapes.

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Writes the HTML of tables, rows and cells into the page, with the on-load lines and click
// scripts some of them need. SetStyle keeps the current text style in two forms: StyleCss goes
// into the style of tables opened by BeginTable and BeginFullHeightTable, StyleAttr onto the rows
// BeginRow opens. The grid writers swap in a heading style for their header row, then put the
// caller's style back. Begin and end calls share TableDepth and must nest, since EndTable closes
// the innermost counted table whatever its kind. Rows and image tags stay open for the caller to
// finish.
constexpr size_t kStyleMax = 127;

constexpr uint32_t kPicDelete = 13896;
constexpr int kSkinHeaderBack = 26;
constexpr int kSkinTitleBand = 28;

// Single bits, so one page can ask for both; the tests read them back by masking Features.
constexpr uint32_t kFeatureGuiScript = 32;
constexpr uint32_t kFeatureToolsScript = 64;

// Zero and negative widths give an empty string, so callers can append the result without a test
// of their own.
std::string BorderAttrText(int32_t n) {
  return n > 0 ? " border=\"" + IntToText(n) + "\"" : std::string();
}

// Built at the first call and then shared by the image link, blank link and delete cells, which
// each write the closing tag themselves.
const std::string& ToolCellOpen() {
  static const std::string open = "<td style=\"background-color:#D0D0D0;width: 1%;padding:0 5px;\">";
  return open;
}

// The sub-window script of the GUI scripts: opens url in a sub-window of
// the frame (none: the page's own window). Sizes below 0 are percentages.
std::string SubWindowScript(std::string_view url, std::string_view frame, int16_t width,
                            int16_t height, bool flag1, bool flag2) {
  // The sign is turned into the unit: 400 becomes 400 and -50 becomes 50%. The value is widened to
  // 32 bits before it is negated, so even -32768 has a positive counterpart.
  auto size = [](int16_t n) {
    return IntToText(n < 0 ? -int32_t(n) : n) + (n < 0 ? "%" : "");
  };
  // Both forms stop after the frame argument, without a closing bracket, because the sizes and
  // flags appended below are the same for either function.
  std::string out = frame.empty() ? "WGUIOpenSubWindow('" + JSEscape(url, false) + "', null"
                                  : "WGUIOpenSubWindowOn('" + JSEscape(url, false) +
                                        "', WAbsMainFrame(),'" + JSEscape(frame, false) + "'";
  out += ",'" + size(width) + "','" + size(height) + "'," + (flag1 ? "true" : "false") + "," +
         (flag2 ? "true" : "false") + ");";
  return out;
}

}  // namespace

// ---- style and tables ----------------------------------------------------------

void THTMLBuffer::SetStyle(int size_px, int colour, bool bold, bool italic, bool alt_family) {
  // Each call replaces the whole style; nothing carries over from the call before. A zero size, a
  // zero colour and false flags leave their declaration out, so a call with none of them set
  // clears the style.
  StyleCss.clear();
  StyleAttr.clear();
  // A size of 300 comes out as 255px; a negative one becomes 0 and writes no size at all.
  size_px = std::clamp(size_px, 0, 255);
  if (size_px > 0) StyleCss += "font-size:" + IntToText(size_px) + "px;";
  if (colour != 0) StyleCss += "color:" + PaletteColorText(colour) + ";";
  if (bold) StyleCss += "font-weight:bolder;";
  if (italic) StyleCss += "font-style:italic;";
  if (alt_family) StyleCss += "font-family:Arial Alternative;";
  // With a seven-character colour such as #FF0000 the longest list is 16 + 14 + 19 + 18 + 30 = 97
  // characters, and the attribute around it adds 9, giving 106. Both stay under the limit of 127;
  // a new declaration has to fit into what is left, or the closing quote is the first thing cut.
  StyleCss = Cut(StyleCss, kStyleMax);
  // An empty style leaves StyleAttr empty as well, so rows get no style attribute.
  if (!StyleCss.empty()) StyleAttr = Cut(" style=\"" + StyleCss + "\"", kStyleMax);
}

// Zero for colour, border or width leaves that attribute out. Widths are pixels when positive and
// percentages when negative: 2 gives 2px, -100 gives 100%.
void THTMLBuffer::BeginTable(int colour, int32_t border, int32_t width,
                             std::string_view extra_css) {
  // In pieces: a page writes dozens of tables per request.
  WriteMarkup("<table ");
  if (border > 0) WriteMarkup(BorderAttrText(border));
  if (width != 0) WriteMarkup(HtmlWidthAttrText(width));
  if (colour != 0) WriteMarkup(HtmlBgColorAttrText(colour));
  WriteMarkup(" cellpadding=\"1\" cellspacing=\"0\" style=\"");
  WriteMarkup(StyleCss);
  // The next declaration follows directly, so extra_css must end with its own semicolon, as in
  // "x:y;". Coming after StyleCss, it overrides the current style where both set the same
  // property.
  WriteAttrValue(extra_css);
  WriteMarkup("border-collapse:collapse;\">");
  // The count stops at 255; a table opened beyond that is written but not counted.
  if (TableDepth < 255) ++TableDepth;
}

// Takes no part in the current style: only the style passed in is written. It is counted like the
// others, so EndTable closes it.
void THTMLBuffer::BeginPlainTable(int colour, std::string_view style) {
  std::string out = "\r<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" " +
                    HtmlBgColorAttrText(colour);
  if (!style.empty()) out += "style=\"" + HtmlAttrEscapeRaw(style) + "\"";
  WriteMarkup(out + ">");
  if (TableDepth < 255) ++TableDepth;
}

// The table is written invisible behind a loader picture. When the page has loaded, the script
// lines collected here fit its height to the window, show it and remove the loader.
void THTMLBuffer::BeginFullHeightTable(int colour, int32_t border, bool fixed_layout,
                                       std::string_view extra_css) {
  // One id ties together the table, its loader and the script lines that look both up, for example
  // RHLimit_1 and RHLimit_1_Loader. The "RHLimit" start also matters: the script recognises
  // enclosing full-height tables by it.
  const std::string id = "RHLimit_" + NextId();
  NeedScripts(kFeatureToolsScript);
  // These lines run as one script in the order they are added. The bracket opened by the next line
  // is closed several calls further down, so none of them can be moved or dropped alone.
  AddOnLoadLine("var MyRHL=document.getElementById(\"" + id + "\");");
  AddOnLoadLine("if(MyRHL){");
  AddOnLoadLine("MyH=(document.body.clientHeight-_GetPosY(MyRHL));");
  AddOnLoadLine(
      "window.addEventListener(\"optimizedResize\", function() { var "
      "newH=(document.body.clientHeight-_GetPosY(MyRHL)); MyRHL.style.height=newH;})");
  // The walk climbs from the table to the top of the document and inspects each table row on the
  // way. The rows of an enclosing table are a live list that shrinks with every removal, so they
  // are visited from last to first. The row that holds this table is spared, otherwise the table
  // would remove itself.
  AddOnLoadLine("var rhlParent = MyRHL.parentNode; while(rhlParent != null) {  ");
  // An enclosing full-height table loses its filler rows: only the
  // innermost one fills the window.
  AddOnLoadLine(
      "if(rhlParent.tagName==\"TR\"){var rhlT=rhlParent.parentNode;"
      "if(rhlT&&rhlT.tagName!=\"TABLE\")rhlT=rhlT.parentNode;"
      "if(rhlT&&rhlT.id&&rhlT.id.indexOf(\"RHLimit\")==0){var rhlR=rhlT.rows;"
      "for(var i=rhlR.length-1;i>=0;i--){if(rhlR[i]!=rhlParent&&"
      "rhlR[i].getAttribute(\"height\")==\"100%\")rhlR[i].parentNode.removeChild(rhlR[i]);}}}");
  AddOnLoadLine("rhlParent=rhlParent.parentNode;}");
  // When the table starts below the visible area, say at 900 in a window of 800, the result is
  // -100 and the height from the markup stays.
  AddOnLoadLine("if(MyH>=0){ MyRHL.style.height=MyH; }");
  AddOnLoadLine("MyRHL.style.opacity = 1; MyRHL.style.visibility = \"visible\";  ");
  AddOnLoadLine("}");
  // Added after the closing bracket of the table check, so the loader goes away even if the table
  // was not found.
  AddOnLoadLine("var rhlL=document.getElementById(\"" + id +
                "_Loader\");if(rhlL){rhlL.style.display=\"none\";rhlL.parentNode.removeChild(rhlL);}");
  WriteMarkup("<div class=\"ajaxloader\" id=\"" + id +
              "_Loader\" style=\"display:block; left: 50%; top: 15%; position: absolute;\"></div>");
  // This height holds until the script has run. An open form with a window height of 600 gives
  // 575px; at 25 or less the subtraction would leave nothing, so 100% is used.
  const std::string height =
      FormOpen && WindowHeight > 25 ? IntToText(WindowHeight - 25) + "px" : "100%";
  std::string out = "<table id=\"" + id + "\" class=\"fsgrid\" " + BorderAttrText(border) +
                    HtmlBgColorAttrText(colour) +
                    " cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse:collapse;";
  // The semicolon is added here, so unlike in BeginTable the caller passes extra_css without one,
  // as in "color:red".
  if (!extra_css.empty()) out += HtmlAttrEscapeRaw(extra_css) + ";";
  // The height goes out without a semicolon; each piece that may follow brings its own in front.
  out += StyleCss + "visibility:hidden;opacity: 0;height:" + height;
  if (fixed_layout) out += ";table-layout: fixed";
  WriteMarkup(out + ";width:100%;\">");
  if (TableDepth < 255) ++TableDepth;
}

// The last row takes up the spare height. Its height attribute of 100% is what the on-load script
// of a nested full-height table searches for, so the two texts must stay in step. The row is
// written before EndTable checks the count, so a table must be open.
void THTMLBuffer::EndFullHeightTable() {
  WriteMarkup("<tr height=\"100%\"><td>&nbsp;</td></tr>");
  EndTable();
}

// The test for zero keeps a surplus end from closing a table that the count knows nothing of and
// from taking the count below zero.
void THTMLBuffer::EndTable() {
  if (TableDepth == 0) return;
  WriteMarkup("</table>");
  --TableDepth;
}

// Only the first column is described: it is right-aligned, and a first_width of 0 leaves its width
// open. The table itself spans the full width.
void THTMLBuffer::BeginFormTable(int32_t first_width, int colour) {
  BeginTable(colour, 0, -100, {});
  WriteMarkup("<col");
  if (first_width != 0) WriteMarkup(HtmlWidthAttrText(first_width));
  WriteMarkup(" align=\"right\">");
}

void THTMLBuffer::BeginFullHeightFormTable(int32_t first_width, int colour) {
  BeginFullHeightTable(colour, 0, false, {});
  WriteMarkup("<col" + HtmlWidthAttrText(first_width) + " align=\"right\">");
}

void THTMLBuffer::BeginWideFormTable() { BeginFormTable(300, 24); }

// Opens the table, describes its columns and, if a column has a heading, writes one finished
// header row. The caller goes on with the body rows and closes with the end call that matches
// full_height.
void THTMLBuffer::BeginGridTable(const TGridColumn* columns, int count, bool full_height,
                                 int table_colour, int header_colour, int header_text_colour) {
  count = std::clamp(count, 0, 255);
  // With no array the loops below run zero times, which leaves an empty column group and no header
  // row.
  if (columns == nullptr) count = 0;
  if (full_height)
    BeginFullHeightTable(table_colour, 1, false, {});
  else
    BeginTable(table_colour, 1, -100, {});
  WriteMarkup("<colgroup>");
  // One heading is enough for a whole header row; columns without one get a blank cell there, so
  // the headings stay above their columns.
  bool headers = false;
  for (int i = 0; i < count; ++i) {
    WriteMarkup("<col " + HtmlWidthAttrText(columns[i].Width) + HtmlAlignAttrText(columns[i].Align) +
                ">");
    headers = headers || columns[i].HeaderId != 0;
  }
  WriteMarkup("</colgroup>\r");
  if (!headers) return;
  // SetStyle overwrites both forms of the style, so both are saved here and put back after the
  // header row. Without that the body rows would come out in the heading's bold 14px.
  const std::string css = StyleCss, attr = StyleAttr;
  SetStyle(14, header_text_colour, true, false, false);
  BeginRow(20, header_colour);
  for (int i = 0; i < count; ++i) WriteHeaderCellId(columns[i].HeaderId);
  WriteMarkup("</tr>\r");
  StyleCss = css;
  StyleAttr = attr;
}

// Columns come as comma lists instead of an array: widths "30L,70" gives 30px left-aligned and
// 70px with no alignment. The header row is written even if headers is empty, and a heading cannot
// contain a comma.
void THTMLBuffer::BeginTextGridTable(int count, std::string_view widths,
                                     std::string_view headers) {
  count = std::clamp(count, 0, 255);
  BeginTable(21, 1, -100, {});
  WriteMarkup("<colgroup>");
  for (int i = 1; i <= count; ++i) {
    const std::string field = StrField(widths, i, ',');
    // The alignment letter is the last character of the field; an empty field has none, and back()
    // must not be called on it.
    const int align = field.empty() ? 0 : AlignCodeOfLetter(field.back());
    WriteMarkup("<col " + HtmlWidthAttrText(TextToIntLoose(field)) + HtmlAlignAttrText(align) + ">");
  }
  WriteMarkup("</colgroup>\r");
  const std::string css = StyleCss, attr = StyleAttr;
  SetStyle(14, 1, true, false, false);
  BeginRow(20, 20);
  for (int i = 1; i <= count; ++i) WriteHeaderCell(StrField(headers, i, ','));
  WriteMarkup("</tr>");
  StyleCss = css;
  StyleAttr = attr;
}

// ---- rows and cells ------------------------------------------------------------

void THTMLBuffer::BeginRow(int32_t height, int colour) {
  // Uses the style current at the call, so SetStyle has to come first. The row is left open for
  // its cells.
  WriteMarkup("<tr" + HtmlHeightAttrText(height) + HtmlBgColorAttrText(colour) + StyleAttr + ">");
}

void THTMLBuffer::WriteEmptyCell() { WriteMarkup("<td></td>"); }

void THTMLBuffer::WriteTextCell(std::string_view text, bool plain) {
  WriteMarkup(plain ? "<td>" : "<td class=\"nobr\">");
  // The text is cut before it is escaped, so the cut cannot fall inside an entity.
  WriteText(text.substr(0, 255));
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteAlignedTextCell(std::string_view text, int align, bool wrap) {
  std::string open = "<td";
  if (align != 0) open += " style=\"" + CssTextAlignText(align) + "\"";
  if (!wrap) open += " class=\"nobr\"";
  WriteMarkup(open + ">");
  WriteText(text.substr(0, 255));
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteLabelCell(std::string_view label, bool bold, bool italic) {
  WriteMarkup("<td>");
  WriteLabel(label, bold, italic);
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteHeaderCell(std::string_view text) {
  std::string open = "<TD style=\"background-image:url(" +
                     HtmlAttrEscapeRaw(SkinPictureURL(*this, kSkinHeaderBack)) + ");";
  // Compared by the displayed text, not by id, so a caller passing the same words directly also
  // gets the cell without padding.
  if (text != GetLangText(kTextLegend) && text != GetLangText(kTextLabel))
    open += "padding:0 5px;";
  WriteMarkup(open + "\">");
  WriteText(text.substr(0, 255));
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteHeaderCellId(uint32_t text_id) {
  // Id 0 means no heading and is not looked up; the result is a blank cell.
  WriteHeaderCell(text_id == 0 ? std::string_view() : GetLangText(text_id));
}

void THTMLBuffer::WriteImageCell(uint32_t picture, uint32_t title_id, int align) {
  WriteMarkup(align != 0 ? "<td style=\"" + CssTextAlignText(align) + "\">" : "<td>");
  WriteLibImageHintId(picture, title_id);
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteImageTextCell(uint32_t picture, uint32_t title_id, std::string_view text) {
  // The inner table is opened and closed within this call, so it stays out of TableDepth.
  WriteMarkup("<td><table><tr><td>");
  WriteLibImageHintId(picture, title_id);
  WriteMarkup("</td><td><nobr>");
  WriteText(text.substr(0, 255));
  WriteMarkup("</nobr></td></tr></table></td>");
}

// Leaves the tag open so that the caller can add a title, style or click script. It must be
// finished with CloseTag or with markup that ends the tag.
void THTMLBuffer::BeginImageTag(uint32_t picture) {
  WriteMarkup("<img align=\"middle\" src=\"");
  WriteMarkup(LibFileURL(picture));
  WriteMarkup("\" Border=\"0\" ");
}

void THTMLBuffer::BeginImageTagURL(std::string_view url) {
  WriteMarkup("<img align=\"middle\" src=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(*this, url)) +
              "\" Border=\"0\" ");
}

void THTMLBuffer::CloseTag() { WriteMarkup(">"); }

// ---- tool cells ----------------------------------------------------------------

void THTMLBuffer::WriteToolLinkCell(const TNod* node, int32_t arg, std::string_view extra_css,
                                    uint32_t picture, uint32_t title_id,
                                    std::string_view extra) {
  // The padding follows extra_css directly, so a non-empty extra_css must end with a semicolon.
  WriteMarkup("<td style=\"background-color:#D0D0D0; text-align: center; width: 1%;" +
              HtmlAttrEscapeRaw(extra_css) + "padding:0 5px;\">");
  WriteNodLink(node, arg, extra, {}, {}, picture, title_id);
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteToolImageLinkCell(const TNod* node, int32_t arg, std::string_view title,
                                         uint32_t picture, std::string_view extra) {
  WriteMarkup(ToolCellOpen());
  BeginLink(NodURL(node, arg, extra), {}, {}, false, {});
  WriteLibImageHint(picture, title);
  EndLink();
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteToolBlankLinkCell(const TNod* node, int32_t arg, std::string_view text,
                                         std::string_view extra) {
  WriteMarkup(ToolCellOpen());
  WriteLink(NodURL(node, arg, extra), text, "_Blank", 0, 0, false, 0);
  WriteMarkup("</td>");
}

void THTMLBuffer::WritePopupLinkCell(const TNod* node, int32_t arg, int align,
                                     std::string_view extra, std::string_view text,
                                     std::string_view window, uint32_t picture,
                                     uint32_t title_id, int32_t width, int32_t height,
                                     bool scrollbars, bool resizable) {
  WriteMarkup("<td style=\"background-color:#D0D0D0; width: 1%;" + CssTextAlignText(align) + "\">");
  WriteNodPopupLink(node, arg, extra, text, window, picture, title_id, width, height, scrollbars,
                    resizable);
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteToolScriptCell(uint32_t picture, std::string_view title,
                                      std::string_view script, std::string_view question) {
  WriteMarkup("<td style=\"background-color:#D0D0D0;\">");
  WriteClickImage(picture, script, title, question);
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteToolActionCell(std::string_view script, int n, bool enabled,
                                      std::string_view title, std::string_view picture_url) {
  WriteMarkup("<td style=\"background-color:#D0D0D0; text-align:center;\">");
  WriteActionImage(script, n, {}, true, enabled, title, picture_url);
  WriteMarkup("</td>");
}

void THTMLBuffer::WriteToolActionCellId(std::string_view script, int n, bool enabled,
                                        uint32_t title_id, uint32_t picture) {
  WriteToolActionCell(script, n, enabled, title_id == 0 ? std::string_view() : GetLangText(title_id),
                      LibFileURL(picture));
}

// Opens the node's deletion confirmation page (a page, not the deletion).
void THTMLBuffer::WriteDeleteCell(const TNod* node) {
  // A blank cell is still written, which keeps the number of cells in the row.
  if (node == nullptr) {
    WriteEmptyCell();
    return;
  }
  // The click script calls a function of the GUI scripts, so the page must be told to load them.
  NeedScripts(kFeatureGuiScript);
  WriteMarkup(ToolCellOpen());
  BeginImageTag(kPicDelete);
  if (!SmallScreen)
    WriteMarkup(" title=\"" +
                HtmlEscapeText(std::string(GetLangText(kTextDelete)) + ": " + node->GetCaption()) +
                "\" ");
  // The page's own Arg goes into the URL, so the confirmation page opens with the same argument.
  // The script lands in a double-quoted attribute without a further escape and relies on JSEscape:
  // the ampersand in the query arrives as \x26.
  WriteMarkup("style=\"cursor:pointer;\" onclick=\"" +
              SubWindowScript(NodURL(node, Arg, "KillConf&Refr"), "WMain", 400, 140, false,
                              false) +
              "\">");
  WriteMarkup("</td>");
}

// The deletion changes the tree, so it is a POST carrying the session's
// token (a link or a script-loaded URL would let any page that gets a user
// to load it delete nodes). KILL stays in the query, where the list page's
// KillQueryNod reads it.
void THTMLBuffer::WriteKillCell(const TNod* node, const TNod* list_node, int32_t arg) {
  if (node == nullptr) {
    WriteEmptyCell();
    return;
  }
  // The caption may hold quotes, so it passes through JSQuoteEscape below before it becomes part
  // of the confirm string.
  const std::string question =
      std::string(GetLangText(kTextWouldYouDelete)) + " " + node->GetCaption();
  const std::string url =
      NodPathURL(*this, list_node, arg) + "?" + QueryPair("KILL", node->FullPath());
  WriteMarkup("<td style=\"background-color:#D0D0D0;\">");
  BeginImageTag(kPicDelete);
  // After a yes, the script builds a form around one hidden field, the token, and submits it to
  // the list page. The form is added to the document first because browsers do not submit a form
  // that is outside it.
  WriteMarkup(
      "style=\"cursor:pointer;\" onclick=\"if (confirm('" + JSQuoteEscape(question) +
      "')==true){var f=document.createElement('form');f.method='post';f.action='" +
      JSEscape(url, false) +
      "';var i=document.createElement('input');i.type='hidden';i.name='" +
      JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(SessionToken(), false) +
      "';f.appendChild(i);document.body.appendChild(f);f.submit();}\">");
  WriteMarkup("</td>");
}

// ---- panels and frames ---------------------------------------------------------

void THTMLBuffer::BeginIconPanel(uint32_t picture) {
  // This table is not counted in TableDepth, so EndIconPanel has to close it; EndTable would not.
  WriteMarkup(
      "<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr><td "
      "width=\"150px\" valign=\"top\" align=\"center\">");
  WriteLibImage(picture, {});
  WriteMarkup("</td><td>");
}

void THTMLBuffer::EndIconPanel() { WriteMarkup("</td></tr></table>"); }

void THTMLBuffer::BeginTitledFrame(uint32_t title_id, uint32_t picture) {
  if (title_id != 0 || picture != 0) WriteMarkup("<br>");
  BeginCaptionBox(title_id == 0 ? std::string_view() : GetLangText(title_id), picture);
  // This cell belongs to the caption box and holds the counted form table. EndTitledFrame
  // therefore ends the form table first and then writes the closing tags of the box.
  WriteMarkup("<td colspan=\"2\">");
  BeginFormTable(200, 23);
}

void THTMLBuffer::EndTitledFrame() {
  EndTable();
  WriteMarkup("</td><td></td></tr></table>");
}

void THTMLBuffer::BeginTitleBand(std::string_view text, std::string_view picture_url) {
  WriteMarkup(
      "<TABLE width=\"100%\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\"><TR><TD height=27 "
      "style=\"font-size:11px;font-weight:bold;color:#FFFFFF;background-image:url(" +
      HtmlAttrEscapeRaw(SkinPictureURL(*this, kSkinTitleBand)) + ");\">");
  if (!picture_url.empty()) WriteImageUrl(picture_url);
  // Written as markup because WriteText would escape the entity and show its letters.
  WriteMarkup("&nbsp;");
  WriteText(text.substr(0, 255));
}

void THTMLBuffer::EndTitleBand() { WriteMarkup("</TD></TR></TABLE>"); }
