// Section 40 of a point's page: its processing chains drawn as placed page
// elements (the layout's positions in pixels from the section's top left),
// and the analog points' chain: forcing, manual value, conversion,
// hysteresis and limits, each editor where the chain drawing puts it.
#include <string>

#include "kernel/lib/dictionary.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kChainTop = 70;
// A chain's box, the pictures at its ends and the point's between them.
constexpr int32_t kChainWidth = 320;
constexpr int32_t kChainHeight = 200;
constexpr int32_t kBlockSize = 40;
constexpr int32_t kPointSize = 48;
constexpr int32_t kIconSize = 16;
constexpr int32_t kCaptionFont = 11;

void Box(THTMLBuffer& html, int32_t left, int32_t top, int32_t width, int32_t height) {
  html.WriteMarkup("<div class=\"IEChain\" style=\"");
  HtmlPositionCss(html, left, top, width, height, false);
  html.WriteMarkup("border:1px solid #7F9DB9;background:#F4F7FB;\"></div>");
}

}  // namespace

void TNodRessImportExport_::ChainSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  // x is the export side's left; a point of both directions starts at the
  // section's edge, its import side at 370.
  int32_t x = Kind() == kIEKindBoth ? 0 : 250;
  const int32_t width = (Kind() == kIEKindBoth ? 780 : x + 410) + kBlockSize;
  html.WriteMarkup("<div style=\"position:relative;width:" + std::to_string(width) +
                   "px;height:" + std::to_string(kChainTop + kChainHeight + 20) + "px;\">");
  if (Exports()) {
    HtmlPositionedLibImageId(html, x, kChainTop, kBlockSize, kTextIEExport, kPictureIEExport,
                             kBlockSize);
    DrawChainDiagram(page, x + 50, kChainTop, 0);
  }
  const int32_t middle = Kind() == kIEKindImport ? x : Kind() == kIEKindBoth ? 370 : x + 370;
  HtmlPositionedLibImage(html, middle, kChainTop, kPointSize, GetCaption(), IconId(), kPointSize);
  if (Imports()) {
    if (Kind() == kIEKindBoth) x = 370;
    DrawChainDiagram(page, x + 90, kChainTop, 1);
    HtmlPositionedLibImageId(html, x + 410, kChainTop, kBlockSize, kTextIEImport,
                             kPictureIEImport, kBlockSize);
  }
  html.WriteMarkup("</div>");
}

void TNodRessIEAnalog_::DrawChainDiagram(TRessPage& page, int32_t x, int32_t y,
                                         uint8_t direction) {
  THTMLBuffer& html = page.Html;
  const bool import_side = direction == 1;
  // FArg, FA, FB, Hyst, MVal, LMin, LMax follow each other on both sides.
  const int32_t base = import_side ? kIEAnaPropOutFArg : kIEAnaPropInFArg;
  Box(html, x, y, kChainWidth, kChainHeight);
  HtmlPositionedLibImage(html, x + 5, y + 5, kIconSize, {},
                         import_side ? kPictureIEImport : kPictureIEExport, kIconSize);
  HtmlPositionedLabelId(html, x + 25, y + 5, import_side ? kTextIEChainImport : kTextIEChainExport,
                        0, false);

  const int32_t forcing = import_side ? kIEPropOutManual : kIEPropInManual;
  const uint8_t mode = HtmlPositionedPropSelect(html, x + 55, y + 31, forcing, false);
  if (mode != 255) {
    html.WriteOption("0", Lang(kTxtRessAutomatic), {}, mode == 0);
    html.WriteOption("1", Lang(kTxtRessForcedManual), {}, mode != 0);
    html.EndSelect();
  }
  HtmlPositionedLibImageId(html, x + 182, y + 85, kIconSize,
                           mode != 0 ? kTxtRessForcedManual : kTxtRessAutomatic,
                           mode != 0 ? kPictureIEManual : kPictureIEAutomatic, kIconSize);
  HtmlPositionedLabelId(html, x + 5, y + 53, kTextIEChainValue, kCaptionFont, false);
  HtmlPositionedPropInput(html, x + 55, y + 51, base + 4, kValueWidth);

  // a × argument + b, the argument by its own name.
  const std::string argument = import_side ? out_farg_ : in_farg_;
  HtmlPositionedLabel(html, x + 105, y + 125,
                      Lang(kTextIEChainConversion) + ": a \xD7 " +
                          (argument.empty() ? std::string("x") : argument) + " + b",
                      kCaptionFont, true);
  HtmlPositionedLabel(html, x + 43, y + 153, "a", kCaptionFont, false);
  HtmlPositionedPropInput(html, x + 55, y + 151, base + 1, kValueWidth);
  HtmlPositionedLabel(html, x + 43, y + 173, "b", kCaptionFont, false);
  HtmlPositionedPropInput(html, x + 55, y + 171, base + 2, kValueWidth);

  HtmlPositionedPropInput(html, x + 145, y + 151, base + 3, kValueWidth);
  HtmlPositionedLabelId(html, x + 145, y + 175, kTextIEChainHysteresis, kCaptionFont, false);
  HtmlPositionedLabelId(html, x + 235, y + 15, kTextIEChainMaximum, kCaptionFont, false);
  HtmlPositionedPropInput(html, x + 235, y + 31, base + 6, kValueWidth);
  HtmlPositionedPropInput(html, x + 235, y + 151, base + 5, kValueWidth);
  HtmlPositionedLabelId(html, x + 235, y + 175, kTextIEChainMinimum, kCaptionFont, false);
}
