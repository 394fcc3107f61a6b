// Links, pop-up and window links, paging, the refresh switch, colour texts
// and web-style CSS (THTMLBuffer, section "links, pop-ups, paging").
//
// Every piece of outside text goes through the escape of its context: link
// texts as HTML, attribute values through the attribute escape, URLs and
// window names inside script strings through JSEscape; style texts are
// built from numbers and a font name cut down to the characters a font
// family holds.

#include <algorithm>
#include <cstdio>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "web/toolkit/gui_look.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Limit in bytes for link texts and for the CSS that StyleToCSS returns. Link texts are cut before
// WriteText escapes them, so the cut cannot split an entity such as &lt;.
constexpr size_t kShortMax = 255;

// Built-in pictures.
constexpr uint32_t kPicFirstPage = 11725;
constexpr uint32_t kPicPrevPage = 11868;
constexpr uint32_t kPicNextPage = 11970;
constexpr uint32_t kPicLastPage = 12078;
constexpr uint32_t kPicRefreshOn = 16153;
constexpr uint32_t kPicRefreshOff = 16653;
// Dictionary texts.
// Skin picture behind the pager row.
constexpr int kSkinPagerBack = 26;

// Buttons of the pager.
constexpr int kButtonFirst = 20;
constexpr int kButtonPrev = 21;
// Unlike its neighbours this number belongs to the page select: ButtonKey turns it into the name
// under which the chosen zero-based page is posted.
constexpr int kButtonPage = 22;
constexpr int kButtonNext = 23;
constexpr int kButtonLast = 24;

// A URL whose scheme runs script in the browser is never linked.
bool IsScriptURL(std::string_view url) {
  std::string head;
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ') continue;  // browsers skip these
    if (c == ':') break;
    head += CharLower(c);
    if (head.size() > 10) return false;
  }
  return head == "javascript" || head == "vbscript" || head == "data";
}

// ` name="value"` with the value HTML-escaped.
std::string Attr(std::string_view name, std::string_view value) {
  // HtmlEscapeText also turns blanks into &nbsp;, which suits a title but would spoil CSS.
  // BeginLink therefore sends URLs and style text through HtmlAttrEscapeRaw, which keeps the blank
  // in "vertical-align: middle;".
  return " " + std::string(name) + "=\"" + HtmlEscapeText(value) + "\"";
}

// Colour texts come from the palette: nothing to escape.
std::string HoverAttrs(const std::string& out_colour, const std::string& over_colour) {
  return " OnMouseOut=\"this.color='" + out_colour + "'\" OnMouseOver=\"this.color='" +
         over_colour + "'\"";
}

std::string YesNo(bool flag) { return flag ? "yes" : "no"; }

// Window sizes pass through here: a width of -5 is written as 0, so no minus sign reaches the
// feature list of window.open.
std::string NonNegative(int32_t n) { return IntToText(n < 0 ? 0 : n); }

// The font family as CSS: letters, digits, blanks, ',', '-' and '_' only,
// so that no name can end the declaration or the attribute.
std::string CssFontFamily(std::string_view name) {
  // The cut to 31 bytes comes before the filter, so dropped characters count towards it. The name
  // x;}"'><script> comes out as "xscript". A name with no permitted character gives an empty text,
  // and StyleToCSS then leaves font-family out.
  std::string out;
  for (char c : name.substr(0, 31)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == ' ' ||
        u == ',' || u == '-' || u == '_' || u >= 0xC0)
      out += c;
  }
  return StrTrim(out);
}

}  // namespace

// ---- links -----------------------------------------------------------------

void THTMLBuffer::BeginLink(std::string_view url, std::string_view target,
                            std::string_view title, bool underline, std::string_view extra_css) {
  // LinkOpen is a flag, not a depth. A second BeginLink writes nothing, and the next EndLink
  // closes the outer link, so the whole-link writers below should not be called while a link is
  // open.
  if (LinkOpen) return;
  LinkOpen = true;
  std::string out = "<a";
  // An empty or refused URL drops just the href. The anchor is still written and LinkOpen stays
  // set, so the text inside is shown and EndLink has something to close.
  if (!url.empty() && !IsScriptURL(url)) out += " href=\"" + HtmlAttrEscapeRaw(url) + "\"";
  if (!target.empty()) out += Attr("target", target);
  if (!title.empty()) out += Attr("title", title);
  out += " style=\"";
  if (underline) out += "text-decoration:underline;";
  out += HtmlAttrEscapeRaw(extra_css);
  out += "\" >";
  WriteMarkup(out);
}

void THTMLBuffer::EndLink() {
  // Closing without an open link writes nothing, so a surplus EndLink does no harm to the markup.
  if (LinkOpen) WriteMarkup("</a>");
  LinkOpen = false;
}

void THTMLBuffer::WriteLink(std::string_view url, std::string_view text, std::string_view target,
                            uint32_t picture, uint32_t title_id, bool underline, int colour) {
  if (picture != 0) {
    // The picture variant passes its own CSS, which lands after the underline declaration in the
    // same style attribute; the hint of the picture comes from title_id.
    BeginLink(url, target, {}, underline, "vertical-align: middle;");
    WriteLibImageHintId(picture, title_id);
  } else {
    BeginLink(url, target, {}, underline, {});
  }
  if (!text.empty()) {
    if (picture != 0) WriteMarkup("&nbsp;");
    // Colour 0 means no font element, so the link keeps the colour of its surroundings. For colour
    // 6 the text is #FF0000 and turns #00FFFF under the mouse, and the OnMouseOut handler puts the
    // first colour back.
    if (colour != 0) WriteMarkup("<font" + HtmlColorAttrText(colour) +
                            HoverAttrs(PaletteColorText(colour), PaletteHoverColorText(colour)) + ">");
    WriteText(text.substr(0, kShortMax));
    if (colour != 0) WriteMarkup("</Font>");
  }
  EndLink();
}

void THTMLBuffer::WriteImageLink(std::string_view url, std::string_view title,
                                 std::string_view target, uint32_t picture) {
  // Picture 0 leaves before BeginLink, so neither an empty anchor nor a changed LinkOpen remains.
  if (picture == 0) return;
  BeginLink(url, target, title, true, {});
  WriteLibImage(picture, {});
  EndLink();
}

void THTMLBuffer::WriteNodLink(const TNod* node, int32_t arg, std::string_view extra,
                               std::string_view text, std::string_view target, uint32_t picture,
                               uint32_t title_id) {
  WriteLink(NodURL(node, arg, extra), text, target, picture, title_id, false, 0);
}

// The window.open call sits in a quoted attribute and its pieces in script
// strings, so no URL or window name can end either.
void THTMLBuffer::WritePopupLink(std::string_view url, std::string_view text,
                                 std::string_view window, uint32_t picture, uint32_t title_id,
                                 int hover_colour, int32_t width, int32_t height, bool scrollbars,
                                 bool resizable) {
  // This first piece ends inside the <A> tag; the hover attributes and the closing ">" follow in
  // the next call, so no other markup may be written between the two. LinkOpen is not touched
  // here, so BeginLink does not notice that an anchor is open.
  WriteMarkup("<A href=\"#\" OnClick=\"window.open('" + JSEscape(url, false) + "','" +
              JSEscape(window, false) + "','height=" + NonNegative(height) +
              ",width=" + NonNegative(width) + ",dependent=yes,scrollbars=" + YesNo(scrollbars) +
              ",resizable=" + YesNo(resizable) + "').focus()\"");
  WriteMarkup(HoverAttrs(PaletteColorText(1), PaletteColorText(hover_colour)) + ">");
  if (picture != 0) WriteLibImageHintId(picture, title_id);
  if (!text.empty()) {
    if (picture != 0) WriteMarkup("&nbsp;");
    WriteText(text.substr(0, kShortMax));
  }
  WriteMarkup("</A>");
}

void THTMLBuffer::WriteNodPopupLink(const TNod* node, int32_t arg, std::string_view extra,
                                    std::string_view text, std::string_view window,
                                    uint32_t picture, uint32_t title_id, int32_t width,
                                    int32_t height, bool scrollbars, bool resizable) {
  WritePopupLink(NodURL(node, arg, extra), text, window, picture, title_id, 0, width, height,
                 scrollbars, resizable);
}

void THTMLBuffer::WriteWindowLink(std::string_view url, std::string_view text, uint32_t picture,
                                  int hover_colour, int32_t width, int32_t height, bool scroll,
                                  bool resizable) {
  // The window name is fixed, so a browser loads each of these links into the same window instead
  // of opening another. Use WritePopupLink where the caller has to choose the name.
  WriteMarkup("\r<A href=\"#\" OnClick=\"window.open('" + JSEscape(url, false) +
              "','TEST','Height=" + NonNegative(height) + ",Width=" + NonNegative(width) +
              ",directories=no,location=no,menubar=no,resizable=" + YesNo(resizable) +
              ",scroll=" + YesNo(scroll) + ",status=no,titlebar=no,toolbar=no');\"");
  WriteMarkup(HoverAttrs(PaletteColorText(1), PaletteColorText(hover_colour)) + ">");
  if (picture != 0) WriteLibImage(picture, {});
  if (!text.empty()) {
    if (picture != 0) WriteMarkup("&nbsp;");
    WriteText(text.substr(0, kShortMax));
  }
  WriteMarkup("</A>");
}

void THTMLBuffer::WriteNodWindowLink(const TNod* node, int32_t arg, std::string_view extra,
                                     std::string_view text, uint32_t picture, int32_t width,
                                     int32_t height, bool scroll, bool resizable) {
  WriteWindowLink(NodURL(node, arg, extra), text, picture, 0, width, height, scroll, resizable);
}

// ---- paging ------------------------------------------------------------------

// Counts are 16-bit: a longer list is paged over its first 65535 items, and
// a PAGE value outside 0..65535 is clamped (then to the last page).
void THTMLBuffer::SetupPaging(int32_t count, int32_t size) {
  // Must run before ItemOnPage and the pager writers, which read the fields set here. ItemCounter
  // is not reset by this method.
  count = ClampInt(count, 0, 65535);
  size = ClampInt(size, 1, 65535);
  int32_t page = ClampInt(GetQueryParamInt("PAGE"), 0, 65535);
  ItemCount = uint16_t(count);
  PageSize = uint16_t(size);
  LastPage = 0;
  if (size < count) {
    // Pages count from 0. With 45 items and 20 a page, 44 / 20 gives 2, so pages 0 to 2 exist;
    // subtracting 1 first keeps an exact multiple such as 40 from gaining an empty page.
    LastPage = uint16_t((count - 1) / size);
    // The page is brought into range before the command moves it: PAGE=7 with last page 2 and
    // command 2 (previous) leads to page 1, not 6.
    page = std::min<int32_t>(page, LastPage);
    switch (PageCommand) {
      case 1: page = 0; break;
      case 2: if (page > 0) --page; break;
      case 3: page = page < LastPage ? page + 1 : LastPage; break;
      case 4: page = LastPage; break;
      default: break;
    }
  } else {
    page = 0;
  }
  CurrentPage = uint16_t(page);
  // The product fits 16 bits: page is at most (count - 1) / size, so page * size stays at or below
  // 65534.
  FirstItem = uint16_t(page * size);
  // The end is that of a full page and may lie past the list: page 2 of 45 items by 20 runs from
  // 40 to 59. It can also pass 65535, for example 40000 + 39999 with a size of 40000, hence the
  // cap before narrowing.
  LastItem = uint16_t(std::min<int32_t>(page * size + size - 1, 65535));
  // The corrected page goes back into the query, so later reads of PAGE see the page really shown
  // instead of the one requested.
  SetQueryParamInt("PAGE", CurrentPage);
}

bool THTMLBuffer::ItemOnPage() {
  // The counter stops at 65535: items past it are never on a page.
  if (ItemCounter == 0xFFFF) return false;
  // Call this once for each list item, in list order and also for items that are not shown, since
  // the position is known just from the number of calls.
  const bool on = FirstItem <= ItemCounter && ItemCounter <= LastItem;
  ++ItemCounter;
  return on;
}

namespace {

// The bar's cells between <td> and the last </td>; first/last buttons
// enabled as asked.
void WritePagerCells(THTMLBuffer& page, bool back_enabled, bool forward_enabled,
                     int32_t select_width) {
  const std::string font = "<Font style=\"color: #000000; font-size: 13px; font-weight:Bold;\">";
  // The caller has opened the first cell, and this function closes the last one. A button that is
  // not enabled is drawn as a dimmed picture without a name, so it cannot be posted.
  page.WriteImageButton(kButtonFirst, kPicFirstPage, back_enabled, 0);
  page.WriteMarkup("</td><td>");
  page.WriteImageButton(kButtonPrev, kPicPrevPage, back_enabled, 0);
  page.WriteMarkup("</td><td>");
  page.WriteMarkup(font);
  page.WriteText(GetLangText(kTextPage));
  page.WriteMarkup("</Font></td><td>");
  // The option values are zero-based like CurrentPage, while the texts start at 1: page 0 is
  // offered as "1". Choosing an option submits the form.
  page.BeginSelect(1, select_width, false, {}, true, THTMLBuffer::ButtonKey(kButtonPage));
  for (int32_t n = 0; n <= page.LastPage; ++n)
    page.WriteOption(IntToText(n), IntToText(n + 1), {}, n == page.CurrentPage);
  page.WriteMarkup("</select></td><td>");
  page.WriteMarkup(font);
  page.WriteText("/ " + IntToText(page.LastPage + 1));
  page.WriteMarkup("</Font></td><td>");
  page.WriteImageButton(kButtonNext, kPicNextPage, forward_enabled, 0);
  page.WriteMarkup("</td><td>");
  page.WriteImageButton(kButtonLast, kPicLastPage, forward_enabled, 0);
  page.WriteMarkup("</td>");
}

}  // namespace

bool THTMLBuffer::WritePager() {
  // Same condition as in SetupPaging, so a list that fits one page gets no markup at all and the
  // result tells the caller so.
  if (PageSize >= ItemCount) return false;
  WriteMarkup("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>");
  // Both directions stay enabled here, even on the first and last page; SetupPaging keeps the page
  // in range if such a button is pressed.
  WritePagerCells(*this, true, true, 50);
  WriteMarkup("</tr></table>");
  return true;
}

bool THTMLBuffer::WritePagerRow() {
  WriteMarkup(
      "\r<tr><td></td></tr>\r\r<tr><td align=\"center\" colspan=\"100\" "
      "style=\"background-image:url(" +
      HtmlAttrEscapeRaw(SkinPictureURL(*this, kSkinPagerBack)) + ");\" height=\"30px\">\r");
  // The row itself is written in both cases; the result says whether it holds a pager or just a
  // blank.
  const bool several = PageSize < ItemCount;
  if (several) {
    // LastPage is zero-based, so "> 9" starts at 11 pages: 10 pages give 40 pixels, 11 give 50,
    // 101 give 55 and 1001 give 60.
    const int32_t width = LastPage > 999 ? 60 : LastPage > 99 ? 55 : LastPage > 9 ? 50 : 40;
    WriteMarkup("<Table>\r<tr><td>");
    WritePagerCells(*this, CurrentPage > 0, CurrentPage < LastPage, width);
    WriteMarkup("</tr>\r</Table>\r");
  } else {
    WriteMarkup("&nbsp;");
  }
  WriteMarkup("</td></tr>\r");
  return several;
}

int32_t THTMLBuffer::RowsForHeight(int32_t height, int32_t row_height) {
  // 700 / 30 gives 23 whole rows. A height of 10 counts as 50, and a row height below 1 counts as
  // 1, which also avoids a division by zero. The result is 0 when a row is taller than the clamped
  // height.
  return ClampInt(height, 50, 5000) / (row_height < 1 ? 1 : row_height);
}

void THTMLBuffer::WriteAutoRefreshToggle(std::string_view variable, uint16_t period, int n) {
  uint32_t picture = kPicRefreshOff;
  // RefreshSecs is written just when the variable is on; otherwise it keeps its value and the
  // button shows the off picture.
  if (GetSessVarBool(variable, false)) {
    RefreshSecs = period;
    picture = kPicRefreshOn;
  }
  AddTitleSubmitButton(picture, GetLangText(kTextAutoRefresh), n);
}

// ---- colours and styles ----------------------------------------------------

int32_t ColorFromText(std::string_view text, int32_t fallback) {
  // Empty and "." mean "not given" and yield the fallback, whereas "---" is an explicit "no
  // colour" and yields -1, the value for which ColorToCSS writes nothing.
  if (text.empty() || text == ".") return fallback;
  if (text == "---") return -1;
  if (text.front() == '#') text.remove_prefix(1);
  // Six hex digits are needed after an optional '#', and whatever follows them is ignored.
  // "#0000FF" gives 255; "#12" and "#zz0000" give the fallback.
  if (text.size() < 6 || !IsHexText(text.substr(0, 6))) return fallback;
  return int32_t(HexTextToInt(text.substr(0, 6)));
}

std::string ColorToText(int32_t colour) {
  if (colour < 0) return "---";
  // Seven characters and the terminating zero fill this buffer exactly. The mask to 24 bits keeps
  // the number at six digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", unsigned(colour & 0xFFFFFF));
  return text;
}

std::string ColorToCSS(int32_t colour, bool background) {
  // A negative colour leaves the property out; 0 is black and is written.
  if (colour < 0) return {};
  return std::string(background ? "background-color:" : "color:") + ColorToText(colour) + ";";
}

std::string THTMLBuffer::StyleToCSS(const TWebStyleRec& s, bool alternate) const {
  static constexpr std::string_view kAlignV[] = {"top;",      "middle;", "bottom;",
                                                 "baseline;", "sub;",    "super;",
                                                 "text-top;", "text-bottom;"};
  static constexpr std::string_view kAlignH[] = {"left;", "center;", "right;", "justify;"};
  std::string css = ColorToCSS(s.TextColor, false);
  css += ColorToCSS(alternate ? s.FrameColor : s.BackColor, true);
  const std::string family = CssFontFamily(s.FontName);
  if (!family.empty()) css += "font-family:" + family + ";";
  if (s.FontSize != 0) css += "font-size:" + IntToText(PointsToPixels(s.FontSize)) + "px;";
  // Style 1 is bold, 2 is italic and 3 is both.
  if (s.FontStyle == 1 || s.FontStyle == 3) css += "font-weight:bold;";
  if (s.FontStyle == 2 || s.FontStyle == 3) css += "font-style:italic;";
  // The alignments count from 1, with 0 for "not set", hence the range test and the -1 before the
  // table is read.
  if (s.AlignV >= 1 && s.AlignV <= 8) css += "vertical-align:" + std::string(kAlignV[s.AlignV - 1]);
  if (s.AlignH >= 1 && s.AlignH <= 4) css += "text-align:" + std::string(kAlignH[s.AlignH - 1]);
  // The field holds transparency in percent: 25 gives opacity:0.75 and 95 gives 0.05, where %02d
  // supplies the zero. Value 0 must stay out of this branch, as 100 - 0 would print as 0.100, a
  // tenth of full opacity.
  if (s.Opacity > 0) {
    char text[24];
    std::snprintf(text, sizeof text, "opacity:0.%02d;", 100 - std::min<int>(s.Opacity, 100));
    css += text;
  }
  if (css.size() > kShortMax) css.resize(kShortMax);
  return css;
}

void THTMLBuffer::WriteStyleAttr(const TWebStyleRec& style, bool alternate) {
  const std::string css = StyleToCSS(style, alternate);
  // The text goes in unescaped, so any free text newly added to StyleToCSS has to be filtered
  // there, as the font name is.
  if (!css.empty()) WriteMarkup(" style=\"" + css + "\"");
}

// ---- skin pictures -----------------------------------------------------------

std::string SkinPictureURL(const THTMLBuffer& page, int n) {
  // Without an installed look the URL is empty, and WritePagerRow then writes an empty url().
  TGuiLook* look = GuiLook();
  return look != nullptr ? ResolveLinkURL(page, look->SkinPicture(n)) : std::string();
}
