// Tab bars and slide panels (THTMLBuffer, section "tab bars and slide
// panels").
//
// A tab bar is a row of links to the same node page with other arguments;
// the tab of the page's own argument is drawn active. A slide panel is an
// accordion whose headers the GUI script opens and closes in the browser,
// using the attributes written here (WOpened, WPersist, iOp, iCl, iRm, iDe).

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/writer_common.h"

namespace {

// Writes tab bars and slide panels as table markup. A tab bar is one counted table: BeginTabBar
// opens it with its row, each tab adds two cells, and EndTabBar closes row and table, guarded by
// TabBarDepth. A slide panel is an uncounted table in a block, so its slides and the panel itself
// must be ended by their own calls, in nesting order. Each slide is a clickable header row
// followed by a content row, and what is written for its open state has to agree in three places.
constexpr uint32_t kPicTabLeft = 6048;
constexpr uint32_t kPicTabBack = 6388;
constexpr uint32_t kPicTabRight = 6218;
constexpr uint32_t kPicTabOffLeft = 6543;
constexpr uint32_t kPicTabOffBack = 6763;
constexpr uint32_t kPicTabOffRight = 6653;
constexpr uint32_t kPicSlideOpened = 12520;
constexpr uint32_t kPicSlideClosed = 12700;
constexpr uint32_t kPicSlideRemove = 16962;
constexpr uint32_t kPicSlideDelete = 20752;
constexpr int kSkinSlideHeader = 28;
constexpr int kSkinSlideContent = 29;
using writer_common::kGifKind;

// The address ends up inside a style attribute, hence the attribute escape.
std::string SkinURL(const THTMLBuffer& page, int n) {
  return HtmlAttrEscapeRaw(SkinPictureURL(page, n));
}

}  // namespace

// ---- tab bars ------------------------------------------------------------------------

void THTMLBuffer::BeginTabBar() {
  WriteMarkup("<Table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">");
  // Both counts go up: TableDepth lets EndTable close the table, TabBarDepth tells EndTabBar that
  // there is a bar to finish.
  ++TableDepth;
  ++TabBarDepth;
  BeginRow(1, 0);
}

void THTMLBuffer::WriteTab(std::string_view caption, const TNod* node, int32_t arg,
                           uint32_t picture, std::string_view extra) {
  // The session prefix of the URL is this page's.
  std::string url;
  // Without a node the URL stays empty, and the tab is still written.
  if (node != nullptr) {
    url = SessionPrefixOf(SessionId) + node->WebPath();
    // Only positive arguments are appended, so argument 2 ends the path with -2 and 0 leaves it as
    // it is.
    if (arg > 0) url += "-" + IntToText(arg);
    if (url.size() > kShortTextMax) url.resize(kShortTextMax);
  }
  // The tab counts as active when its argument equals the page's; the node is not compared.
  WriteTabLink(caption, url, arg == Arg, picture, extra);
}

void THTMLBuffer::WriteTabId(uint32_t caption_id, const TNod* node, int32_t arg,
                             uint32_t picture, std::string_view extra) {
  WriteTab(caption_id == 0 ? std::string_view() : GetLangText(caption_id), node, arg, picture,
           extra);
}

void THTMLBuffer::WriteTabLink(std::string_view caption, std::string_view url, bool active,
                               uint32_t picture, std::string_view extra) {
  // A tab is a small table of three cells, left edge, caption and right edge, followed by a spacer
  // cell in the bar. The small table closes within this call and is not counted.
  WriteMarkup("<TH width=\"1%\"><TABLE style=\"font-weight:bold;\" cellpadding=\"0\" "
              "cellspacing=\"0\"><TR><TD>");
  WriteLibImage(active ? kPicTabLeft : kPicTabOffLeft);
  if (active)
    WriteMarkup("</TD><TD style=\"font-size:12px;font-weight:Bold;background-image:url(" +
                LibFileURL(kPicTabBack) + ");white-space:nowrap;\">");
  else
    WriteMarkup("</TD><TD style=\"font-size:12px;font-weight:Bold;background-image:url(" +
                LibFileURL(kPicTabOffBack) + ");white-space:nowrap\">");
  // The query is added here, after WriteTab has cut the path to its limit, so that cut cannot
  // remove it.
  WriteLink(std::string(url) + QuerySuffix(extra), caption, {}, picture, 0, false,
            active ? 7 : 1);
  WriteMarkup("</TD><TD>");
  WriteLibImage(active ? kPicTabRight : kPicTabOffRight);
  WriteMarkup("</TD></TR></TABLE></TH><TH>&nbsp;</TH>");
}

void THTMLBuffer::EndTabBar() {
  if (TabBarDepth == 0) return;
  // The last cell claims 99% of the width and pushes the tabs, at 1% each, to the left. The line
  // below spans 50 columns, enough for 24 tabs of two cells plus this one: 49.
  WriteMarkup("<TH WIDTH=\"99%\"></TH></tr><tr><td " + HtmlBgColorAttrText(16) +
              " colspan=\"50\" height=\"1\"></TD></TR>");
  // EndTable closes the innermost counted table, so tables opened inside the bar must be ended
  // before this.
  EndTable();
  --TabBarDepth;
}

void THTMLBuffer::EndTabBarToForm(int32_t first_width) {
  EndTabBar();
  BeginFormTable(first_width, 24);
}

// ---- slide panels --------------------------------------------------------------------

void THTMLBuffer::BeginSlidePanel(int32_t width, int32_t height, int32_t border) {
  // The header rows call a click handler in the browser, so the page needs the GUI scripts.
  NeedScripts(kFeatureGui);
  WriteMarkup("<DIV" + HtmlWidthAttrText(width) + HtmlHeightAttrText(height) + "border=\"" +
              IntToText(border) + "\" WClass=\"WSlide\">");
  // The picture addresses are put on the table as attributes, where the script can read them when
  // it changes a slide.
  WriteMarkup("<TABLE width=\"100%\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" iOp=\"" +
              LibFileURLOfKind(kPicSlideOpened, kGifKind) + "\" iCl=\"" +
              LibFileURLOfKind(kPicSlideClosed, kGifKind) + "\" iRm=\"" +
              LibFileURLOfKind(kPicSlideRemove, kGifKind) + "\" iDe=\"" +
              LibFileURLOfKind(kPicSlideDelete, kGifKind) + "\">");
}

void THTMLBuffer::BeginSlide(uint32_t title_id, uint32_t picture, bool scrolling, int colour,
                             bool open) {
  BeginSlideText(title_id != 0 ? GetLangText(title_id) : std::string_view(), picture, scrolling,
                 colour, open);
}

void THTMLBuffer::BeginSlideText(std::string_view title, uint32_t picture, bool scrolling,
                                 int colour, bool open) {
  // WOpened records the starting state for the script. The picture on the right and the display
  // rule of the content are chosen from the same flag further down; changing one of the three
  // alone would make them disagree.
  WriteMarkup(std::string("<TR onclick=\"WMSlideOnClickHandler(event);\" WOpened=") +
              (open ? "1" : "0") + " WPersist=1 style=\"cursor:pointer;\">");
  WriteMarkup(
      "<TD height=\"27\" style=\"font-size:11px;font-weight:bold;color:#FFFFFF;"
      "white-space:nowrap;text-overflow:ellipsis;line-height:27px;background-image:url(" +
      SkinURL(*this, kSkinSlideHeader) + ");\">");
  WriteLibImage(picture, "vertical-align: middle;");
  WriteMarkup("&nbsp;");
  WriteText(title);
  WriteMarkup("</td>");
  WriteMarkup("<TD style=\"background-image:url(" + SkinURL(*this, kSkinSlideHeader) +
              ");text-align:right;\">");
  WriteLibImage(open ? kPicSlideOpened : kPicSlideClosed);
  // The content row spans both header cells, and its block stays open until EndSlide.
  WriteMarkup("</td></tr><tr><TD colspan=\"2\"><DIV style=\"");
  // The second form hides what is too wide and scrolls only downwards; the first scrolls both
  // ways.
  WriteMarkup(scrolling ? "overflow:auto;" : "overflow:hidden; overflow-y:auto;");
  if (!open) WriteMarkup("display:none;");
  // Colour 0 selects the skin's background picture instead of a plain colour.
  if (colour != 0)
    WriteMarkup("background-color:" + PaletteColorText(colour) + ";");
  else
    WriteMarkup("background-image:url(" + SkinURL(*this, kSkinSlideContent) + ");");
  WriteMarkup("\">");
}

void THTMLBuffer::EndSlide() { WriteMarkup("</DIV></td></tr>"); }

void THTMLBuffer::WriteFrameSlide(uint32_t title_id, uint32_t picture, std::string_view url,
                                  bool open) {
  BeginSlide(title_id, picture, true, 23, open);
  // The frame's address takes this page's session prefix.
  std::string src(url);
  // An address that already has a session prefix must not get a second one. The comparison with
  // "http" ignores case and covers https too. In session 7, /brix/Folder1 becomes
  // /VSID0000000007/brix/Folder1.
  const bool prefixed = src.size() > 5 && src.compare(0, 5, "/VSID") == 0;
  const bool absolute = src.size() >= 4 && StrSameText(src.substr(0, 4), "http");
  if (!src.empty() && !prefixed && !absolute) src = SessionPrefixOf(SessionId) + src;
  // Cut after the prefix is added, so the limit applies to the whole address.
  if (src.size() > kShortTextMax) src.resize(kShortTextMax);
  WriteMarkup("\r<IFRAME marginwidth=\"0\" marginheight=\"0\" ");
  // An empty address leaves the attribute out.
  if (!src.empty()) WriteMarkup(" src=\"" + HtmlAttrEscapeRaw(src) + "\"");
  WriteMarkup(" scrolling=\"no\" frameborder=\"0\" style=\"pointer-events: all;" +
              CssWidthText(-100) + CssHeightText(-100) + "\">\r</IFRAME>");
  EndSlide();
}

void THTMLBuffer::EndSlidePanel() {
  // Writes a closing strip in the header's picture, then ends the table and block that
  // BeginSlidePanel opened. The last slide must have been ended before.
  WriteMarkup(
      "<TR><TD id=\"SlideEnd\" colspan=\"2\" style=\"border-width:1px;border-color:#7477bb;"
      "border-style:solid;height:24px;background-image:url(" +
      SkinURL(*this, kSkinSlideHeader) + ");\">&nbsp</TD></TR></TABLE></DIV>");
}
