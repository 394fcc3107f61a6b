/*
 * The drawing kit that sprites share: scale geometry, pictures and labels, character displays,
 * gauges, mode pictures and settings rows, written as HTML straight into the page. BeginRow opens
 * a one-row table, the cell routines add to it from left to right, and EndRow closes it, so cells
 * belong between those two calls. ScaleZones and ScalePosition turn values into pixels for the
 * gauges, which lay frame, lines or cursor over a coloured block by z-index. The settings rows
 * look up property nodes and write nothing for a missing one where they check. The one piece of
 * shared state is the picture picker hook.
 */
#include "synoptics/sprites/sprite_base.h"

#include <algorithm>
#include <cstdint>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "synoptics/sprites/sprite_texts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodSprite, TRessSprite)

namespace {

constexpr std::string_view kRowOpen =
    "<table cellspacing=\"0\" cellpadding=\"0\" style=\"height:25px;margin:0px;border:0px;\"><tr>";
constexpr std::string_view kLinkBoxOpen =
    "<table cellspacing=\"0\" cellpadding=\"0\" style=\"height:25px;margin:0px;border:1 Solid "
    "#777777;background-color:#CACACA;\"><tr>";
constexpr std::string_view kSeparatorCell = "<td style=\"width:1px;background-color:#000000;\">";
constexpr std::string_view kLineRow = "<tr><td style=\"height:1px;background-color:#000000;\"></td></tr>";

// The semicolon is part of the text, so callers put the next declaration right behind it.
std::string Px(int32_t n) { return IntToText(n) + "px;"; }

// A colour setting as a declaration; a text that names no colour writes none.
std::string ColourCss(std::string_view colour, bool background) {
  // The default -1 marks a text that could not be read as a colour.
  return ColorToCSS(ColorFromText(colour, -1), background);
}

// The rows of a vertical gauge, top to bottom.
void ZoneRows(THTMLBuffer& page, const TScaleZones& z) {
  auto cell = [&page](int32_t h) {
    page.WriteMarkup("<tr><td style=\"height:" + Px(h) + "\"></td></tr>");
  };
  if (z.High > 0) cell(z.High);
  // This line divides middle from high. With equal thresholds Middle is -1, so it is left out and
  // the line above the low zone alone separates high from low.
  if (z.Middle >= 0 && z.High >= 0) page.WriteMarkup(kLineRow);
  if (z.Middle > 0) cell(z.Middle);
  if (z.Low >= 0) {
    page.WriteMarkup(kLineRow);
    if (z.Low > 0) cell(z.Low);
  }
}

uint32_t SegmentPicture(char c) {
  // Relies on evenly spaced picture numbers for the ten digits: the step from 0 to 1 is multiplied
  // by the digit.
  if (c >= '0' && c <= '9') return kSpriteSeg0 + uint32_t(c - '0') * (kSpriteSeg1 - kSpriteSeg0);
  switch (c) {
    case '-': return kSpriteSegMinus;
    case '#': return kSpriteSegHash;
    case ',':
    case '.': return kSpriteSegDot;
    case '\'': return kSpriteSegApostrophe;
    case ':': return kSpriteSegColon;
    case '"': return kSpriteSegQuote;
    // Zero stands for no picture; the caller then leaves the cell empty.
    default: return 0;
  }
}

}  // namespace

// ---- scale geometry ---------------------------------------------------------------

TScaleZones ScaleZones(int32_t width, double value, double max, double min,
                       const TSpriteThresholds& thresholds) {
  double span = max - min;
  // Avoids a division by zero when both ends of the scale are equal.
  if (span == 0) span = 1;
  // A position is f * x + g. For a width of 200 and a scale of -50 to 50, f is 2 and g is 100, so
  // 0 lands on 100.
  const double f = width / span;
  const double g = -width * min / span;
  auto p = [&](double x) { return FloatToIntSat(f * x + g); };
  const int32_t l = p(thresholds.Low);
  const int32_t h = p(thresholds.High);
  TScaleZones z;
  z.Cursor = ScalePosition(width, value, max, min);
  // Sizes in 64 bits: saturated positions must not overflow on the way.
  auto clamp = [](int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
  // Each dividing line takes one pixel, taken from the low and the middle zone. With a width of
  // 200, a scale of 0 to 100 and thresholds 20 and 80, the positions are 40 and 160, and the sizes
  // 39, 119 and 40 plus two lines make 200.
  z.Low = clamp(int64_t(l) - 1);
  z.Middle = clamp(int64_t(h) - l - 1);
  z.High = clamp(int64_t(width) - h);
  if (h <= 0 || l >= width || (l < 0 && h > width)) {
    // No threshold falls inside the scale, so a single undivided zone is drawn, in the middle
    // colour and without lines.
    z.Low = -1;
    z.Middle = width;
    z.High = -1;
  } else if (l < 0) {
    // The low threshold lies below the scale: one line remains. With h at 160 this gives 159, the
    // line and 40.
    z.Low = -1;
    z.Middle = h - 1;
  } else if (h > width) {
    // The mirrored case, with the high threshold beyond the scale: l at 40 gives 39, the line and
    // 160.
    z.Middle = width - l;
    z.High = -1;
  } else if (l == h) {
    // The two lines fall together, so the middle zone and one of them disappear.
    z.Middle = -1;
  }
  return z;
}

int32_t ScalePosition(int32_t width, double value, double max, double min) {
  if (!(value > min)) return 0;  // a value that is not a number too
  // Together with the check above this keeps the result within 0 and the width, so a cursor cannot
  // leave its drawing. When both ends are equal, a value above them gives the full width and any
  // other gives 0.
  if (value >= max) return width;
  double span = max - min;
  if (span == 0) span = 1;
  // For a width of 200, a scale of 10 to 60 and a value of 35 this is 140 - 40 = 100.
  return FloatToIntSat(width / span * value - width * min / span);
}

std::string SpriteBackground(std::string_view colour) { return ColourCss(colour, true); }
std::string SpriteForeground(std::string_view colour) { return ColourCss(colour, false); }

// ---- node -----------------------------------------------------------------------------

void TNodSprite::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }

// Posted values are ignored here: a sprite's settings are property nodes of their own, and Select
// names its field by the property's full path.
void TNodSprite::HandleFormValue(std::string_view key, std::string_view value) {
  (void)key, (void)value;
}

// A missing property reads as 0, the same as one that holds 0.
int32_t TNodSprite::PropInt(int32_t index) const {
  TNod* p = PropertyNode(index);
  return p != nullptr ? p->AsLong() : 0;
}

// ---- pictures and labels ----------------------------------------------------------------

void TNodSprite::BeginRow(THTMLBuffer& page) {
  page.WriteMarkup(kRowOpen);
}

void TNodSprite::EndRow(THTMLBuffer& page) {
  page.WriteMarkup("</tr></table>");
}

// Title number 0 means no title.
void TNodSprite::Image(THTMLBuffer& page, uint32_t picture, uint32_t title_id,
                       std::string_view left, std::string_view right) {
  ImageHint(page, picture, title_id != 0 ? GetLangText(title_id) : std::string_view(), left, right);
}

void TNodSprite::ImageHint(THTMLBuffer& page, uint32_t picture, std::string_view title,
                           std::string_view left, std::string_view right) {
  // Writes nothing for picture 0. The cell routines still write their td around it, so the number
  // of columns does not change.
  if (picture == 0) return;
  page.WriteMarkup("<img style=\"border:0px;margin-left:" + std::string(left) +
                   "px;margin-right:" + std::string(right) + "px;\" src=\"" +
                   HtmlAttrEscapeRaw(ResolveLinkURL(page, LibFileURL(picture))) + "\" ");
  if (!title.empty()) HtmlAttr(page, "title", title);
  page.WriteMarkup(">");
}

// Like ImageHint, with a click that opens the URL. The window has a fixed name, so a second click
// reuses it, and focus() brings it forward if it was behind. With an empty URL the picture gets no
// click handler.
void TNodSprite::ImagePopup(THTMLBuffer& page, uint32_t picture, std::string_view url,
                            std::string_view title, std::string_view left, std::string_view right) {
  if (picture == 0) return;
  page.WriteMarkup("<img style=\"border:0px;cursor:pointer;margin-left:" + std::string(left) +
                   "px;margin-right:" + std::string(right) + "px;\" src=\"" +
                   HtmlAttrEscapeRaw(ResolveLinkURL(page, LibFileURL(picture))) + "\" ");
  if (!title.empty()) HtmlAttr(page, "title", title);
  // The URL lands in a script string inside an attribute: JSEscape leaves
  // no quote, apostrophe or markup character in it.
  if (!url.empty())
    page.WriteMarkup(
        " OnClick='window.open(\"" + JSEscape(url, false) +
        "\",\"TGrid\",\"width=950,height=600,resizable=yes,toolbar=no,scrollbars=yes,top=150,"
        "left=50\").focus();'");
  page.WriteMarkup(">");
}

void TNodSprite::ImageCell(THTMLBuffer& page, uint32_t picture, uint32_t title_id) {
  page.WriteMarkup("<td>");
  Image(page, picture, title_id, "3", "3");
  page.WriteMarkup("</td>");
}

void TNodSprite::ImageHintCell(THTMLBuffer& page, uint32_t picture, std::string_view title) {
  page.WriteMarkup("<td>");
  ImageHint(page, picture, title, "3", "3");
  page.WriteMarkup("</td>");
}

void TNodSprite::ImagePopupCell(THTMLBuffer& page, uint32_t picture, std::string_view url,
                                std::string_view title) {
  page.WriteMarkup("<td>");
  ImagePopup(page, picture, url, title, "3", "3");
  page.WriteMarkup("</td>");
}

void TNodSprite::Label(THTMLBuffer& page, std::string_view text, std::string_view left,
                       std::string_view right) {
  page.WriteMarkup("<span style=\"font-size:12px;font-weight:Bold;margin-left:" +
                   std::string(left) + "px;margin-right:" + std::string(right) + "px;\">");
  page.WriteText(text);
  page.WriteMarkup("</span>");
}

void TNodSprite::LabelCell(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<td>");
  Label(page, text, "3", "3");
  page.WriteMarkup("</td>");
}

void TNodSprite::ImageLabelCells(THTMLBuffer& page, uint32_t picture, uint32_t title_id,
                                 std::string_view text) {
  ImageCell(page, picture, title_id);
  page.WriteMarkup("<td>");
  // No left margin, because the picture before it already leaves 3 pixels on its right.
  Label(page, text, "0", "3");
  page.WriteMarkup("</td>");
}

void TNodSprite::ImageHintLabelCells(THTMLBuffer& page, uint32_t picture, std::string_view title,
                                     std::string_view text) {
  ImageHintCell(page, picture, title);
  page.WriteMarkup("<td>");
  Label(page, text, "0", "3");
  page.WriteMarkup("</td>");
}

void TNodSprite::ImagePopupLabelCells(THTMLBuffer& page, uint32_t picture, std::string_view url,
                                      std::string_view title, std::string_view text) {
  ImagePopupCell(page, picture, url, title);
  page.WriteMarkup("<td>");
  Label(page, text, "0", "3");
  page.WriteMarkup("</td>");
}

// Leaves the td open, so the caller must close it. A width or height of 0 is left out of the style
// and the content decides.
void TNodSprite::OpenCell(THTMLBuffer& page, int32_t width, int32_t height) {
  std::string css = "<td style=\"";
  if (width > 0) css += "width:" + Px(width);
  if (height > 0) css += "height:" + Px(height);
  page.WriteMarkup(css + "padding-left:3px;padding-right:3px;\">");
}

void TNodSprite::LinkStateBox(THTMLBuffer& page, std::string_view text, bool connected) {
  page.WriteMarkup("<td>");
  // The picture and the framed name sit in two cells of the outer row; the second one holds a
  // table of its own, closed here.
  if (connected)
    Image(page, kSpriteLinkUp, kTxtSpriteConnected, "3", "0");
  else
    Image(page, kSpriteLinkDown, kTxtSpriteUnconnected, "3", "0");
  page.WriteMarkup("</td><td>");
  page.WriteMarkup(kLinkBoxOpen);
  LabelCell(page, text);
  page.WriteMarkup("</tr></table></td>");
}

// ---- displays ---------------------------------------------------------------------------

void TNodSprite::CharDisplay(THTMLBuffer& page, std::string_view text, std::string_view background,
                             std::string_view foreground, bool two_colour, bool framed) {
  // With two colours the text starts white on black and changes at the comma. For "12,5", 1 and 2
  // are white on black, the comma gets no cell and 5 takes the configured colours. With one colour
  // the comma is a character like the others.
  std::string colours = two_colour ? std::string("background-color:#000000;color:#FFFFFF;")
                                   : SpriteBackground(background) + SpriteForeground(foreground);
  OpenCell(page, 0, 0);
  page.WriteMarkup(std::string("<table cellspacing=\"0\" cellpadding=\"0\" style=\"font:bold 16px "
                               "Courier;text-align:center;table-layout:fixed;") +
                   (framed ? "border:1px solid #000000;\">" : "border:2px solid #000000;\">") +
                   "<tr>");
  // Framed cells are wider, as each carries its own border.
  const std::string_view cell =
      framed ? "border:1px solid #000000;width:15px;" : "border:0px;width:10px;";
  for (const char c : text) {
    if (c == ',' && two_colour) {
      // The decimals take the configured colours; the separator is hidden.
      colours = SpriteBackground(background) + SpriteForeground(foreground);
      continue;
    }
    page.WriteMarkup("<td style=\"" + std::string(cell) + colours + "\">");
    page.WriteText(std::string_view(&c, 1));
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("</tr></table></td>");
}

void TNodSprite::SegmentDisplay(THTMLBuffer& page, std::string_view text) {
  OpenCell(page, 0, 0);
  page.WriteMarkup(
      "<table cellspacing=\"0\" cellpadding=\"0\" style=\"border:2px solid #000000;font:bold "
      "16px Courier;text-align:center;\"><tr>");
  for (const char c : text) {
    page.WriteMarkup("<td style=\"border:0px;background-color:#000000;\">");
    // A character without a picture leaves an empty black cell, so the others keep their places.
    if (const uint32_t picture = SegmentPicture(c)) page.WriteLibImage(picture);
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("</tr></table></td>");
}

void TNodSprite::StyledText(THTMLBuffer& page, std::string_view text, std::string_view text_colour,
                            std::string_view back_colour, std::string_view border_colour, bool bold,
                            bool italic, bool has_background, bool has_border) {
  OpenCell(page, 0, 25);
  std::string css = "<span style=\"font-size:12px;padding-left:3px;padding-right:3px;" +
                    SpriteForeground(text_colour);
  if (bold) css += "font-weight:bold;";
  if (italic) css += "font-style:italic;";
  // Without this flag the background setting is ignored, even if it names a colour.
  if (has_background) css += SpriteBackground(back_colour);
  if (has_border) {
    // The border colour goes through the colour rule like every other one, so
    // a setting cannot carry other declarations into the style.
    const int32_t colour = ColorFromText(border_colour, -1);
    // A colour that cannot be read gives a transparent border, which still takes its 2 pixels, so
    // the text does not move.
    css += "border:2px solid " + (colour >= 0 ? ColorToText(colour) : std::string("transparent")) +
           ";height:19px;\">";
  } else {
    css += "border:0px;\">";
  }
  page.WriteMarkup(css);
  page.WriteText(text);
  page.WriteMarkup("</span></td>");
}

// ---- gauges --------------------------------------------------------------------------------

void TNodSprite::HorizontalBar(THTMLBuffer& page, std::string_view c1, std::string_view c2,
                               std::string_view c3, double value, int cursor, double max,
                               double min, uint8_t state, const TSpriteThresholds& thresholds) {
  // The zones and the cursor share this 200-pixel scale, which matches the table width written
  // below.
  const TScaleZones z = ScaleZones(200, value, max, min, thresholds);
  const std::string_view border = state != 0 ? "#FF0000" : "#000000";
  OpenCell(page, 204, 0);
  page.WriteMarkup(
      "<div style=\"z-index:2;position:absolute;margin-top:3px;\"><table cellspacing=\"0\" "
      "cellpadding=\"0\" style=\"width:200px;height:19px;border:2px solid " +
      std::string(border) + ";table-layout:fixed;\"><tr>");
  auto zone = [&page](int32_t w, std::string_view colour) {
    page.WriteMarkup("<td style=\"width:" + Px(w) + SpriteBackground(colour) + "\"></td>");
  };
  // Low at 0 means that the threshold is one pixel from the left edge: the line is drawn without a
  // zone before it. A negative Low drops both.
  if (z.Low >= 0) {
    if (z.Low > 0) zone(z.Low, c1);
    page.WriteMarkup(kSeparatorCell);
  }
  if (z.Middle > 0) zone(z.Middle, c2);
  if (z.Middle >= 0 && z.High >= 0) page.WriteMarkup(kSeparatorCell);
  if (z.High > 0) zone(z.High, c3);
  // Moving left by 3 centres the 5-pixel cursor on the position; at the minimum it starts at -3,
  // over the frame.
  page.WriteMarkup("</tr></table></div><div style=\"left:" + IntToText(z.Cursor - 3) +
                   "px;width:5px;height:25px;z-index:3;position:relative;\">");
  page.WriteLibImage(cursor == 1 ? kSpriteCursorBar : kSpriteCursorPointer);
  page.WriteMarkup("</div></td>");
}

void TNodSprite::Tank(THTMLBuffer& page, std::string_view c1, std::string_view c2,
                      std::string_view c3, double value, double max, double min, uint8_t state,
                      const TSpriteThresholds& thresholds) {
  const TScaleZones z = ScaleZones(23, value, max, min, thresholds);
  std::string_view border = "#000000";
  // While no threshold is crossed, the fill takes the middle colour.
  std::string_view fill = c2;
  if (state != 0) {
    border = "#FF0000";
    // The side is read from the value, not from the state, whose part is just to say that some
    // threshold is crossed.
    fill = value >= thresholds.High ? c3 : c1;
  }
  OpenCell(page, 34, 0);
  // The coloured block stands on the bottom: with Cursor at 23 it is 24 high with no margin, at 0
  // it is 1 high under a margin of 23.
  page.WriteMarkup(
      "<div style=\"z-index:2;margin-left:2px;width:30px;height:24px;overflow:hidden;position:"
      "absolute;\"><div style=\"z-index:3;width:30px;height:" +
      Px(z.Cursor + 1) + "overflow:hidden;margin-top:" + Px(23 - z.Cursor) +
      SpriteBackground(fill) + "\"></div></div>");
  page.WriteMarkup(
      "<div style=\"z-index:5;overflow:hidden;width:34px;height:25px;position:relative;\"><table "
      "cellspacing=\"0\" cellpadding=\"0\" style=\"width:34px;height:25;table-layout:fixed;border:"
      "2px solid " +
      std::string(border) + ";border-top:0px;\">");
  // The rows have no colour of their own; they place the threshold lines over the fill, on the
  // same 23-pixel scale.
  ZoneRows(page, z);
  page.WriteMarkup("</table></div></td>");
}

// Works like Tank on a 19-pixel column, but an alarm shows in the bulb picture instead of the
// border. An empty bulb_title leaves the bulb without a hint.
void TNodSprite::Thermometer(THTMLBuffer& page, std::string_view bulb_title, std::string_view c1,
                             std::string_view c2, std::string_view c3, double value, double max,
                             double min, uint8_t state, const TSpriteThresholds& thresholds) {
  const TScaleZones z = ScaleZones(19, value, max, min, thresholds);
  std::string_view fill = c2;
  uint32_t bulb = kSpriteThermoBulb;
  if (state != 0) {
    bulb = kSpriteThermoBulbAlarm;
    fill = value >= thresholds.High ? c3 : c1;
  }
  OpenCell(page, 12, 0);
  page.WriteMarkup(
      "<div style=\"z-index:2;margin-left:1px;margin-top:3px;width:6px;height:20px;overflow:"
      "hidden;position:absolute;background-color:#FFFFFF;\"><div style=\"z-index:3;width:6px;"
      "height:" +
      Px(z.Cursor + 1) + "overflow:hidden;margin-top:" + Px(19 - z.Cursor) +
      SpriteBackground(fill) + "\"></div></div>");
  // Two more layers go over the fill: the threshold lines, then the picture of the tube and bulb
  // on top of them.
  page.WriteMarkup(
      "<div style=\"z-index:5;overflow:hidden;width:12px;height:25px;position:relative;\"><div "
      "style=\"z-index:6;overflow:hidden;width:6px;height:19px;position:absolute;margin-left:1px;"
      "margin-top:3px;\"><table cellspacing=\"0\" cellpadding=\"0\" style=\"width:6px;height:19;"
      "table-layout:fixed;border:0px;\">");
  ZoneRows(page, z);
  page.WriteMarkup(
      "</table></div><div style=\"width:12px;height:25px;z-index:7;position:relative;\">");
  {
    if (!bulb_title.empty())
      page.WriteLibImageHint(bulb, bulb_title);
    else
      page.WriteLibImage(bulb);
  }
  page.WriteMarkup("</div></div></td>");
}

void TNodSprite::ThresholdImageCell(THTMLBuffer& page, const TSpriteThresholds& thresholds,
                                    double value) {
  // The negated test also sends a value that is not a number to the low picture. Both limits count
  // as crossed: with 20 and 80, 20 is low, 80 is high and 50 is neutral. If the limits are equal,
  // low wins.
  if (!(value > thresholds.Low))
    ImageHintCell(page, kSpriteLevelLow, kSprLowLevel);
  else if (value >= thresholds.High)
    ImageHintCell(page, kSpriteLevelHigh, kSprHighLevel);
  else
    ImageHintCell(page, kSpriteLevelNeutral, kSprNeutralLevel);
}

// ---- working modes ---------------------------------------------------------------------------

void TNodSprite::DigitalModeCell(THTMLBuffer& page, uint8_t forcing, bool fault_wording,
                                 std::string_view prefix) {
  const std::string head = prefix.empty() ? std::string() : std::string(prefix) + ": ";
  if (forcing == kSpriteForcingAuto) {
    // Without a prefix the text number is enough; with one, the hint has to be put together first.
    if (prefix.empty())
      ImageCell(page, kSpriteModeAuto, kTxtSpriteAutomatic);
    else
      ImageHintCell(page, kSpriteModeAuto, head + std::string(GetLangText(kTxtSpriteAutomatic)));
    return;
  }
  // Forced to the true state reads "Fault" (red) or "Work" (green); forced
  // to the false state "Normal" (green) or "Stop" (red).
  std::string word;
  bool red = false;
  if (forcing == kSpriteForcingTrue) {
    red = fault_wording;
    word = fault_wording ? std::string(GetLangText(kTxtSpriteFault)) : std::string(kSprWork);
  } else {
    // Reached by any forcing that is neither automatic nor true. The colour is the reverse of the
    // true case, because being held at the false state is good for a fault signal and bad for a
    // running one.
    red = !fault_wording;
    word = fault_wording ? std::string(kSprNormal) : std::string(kSprStop);
  }
  ImageHintCell(page, red ? kSpriteModeForcedRed : kSpriteModeForcedGreen,
                head + std::string(GetLangText(kTxtSpriteForcedManual)) + " (" + word + ")");
}

void TNodSprite::ModeCell(THTMLBuffer& page, bool forced) {
  if (forced)
    ImageCell(page, kSpriteModeManual, kTxtSpriteForcedManual);
  else
    ImageCell(page, kSpriteModeAuto, kTxtSpriteAutomatic);
}

// ---- settings rows ---------------------------------------------------------------------------

void TNodSprite::SelectRow(THTMLBuffer& page, std::string_view label, int32_t index, int32_t first,
                           std::initializer_list<std::string_view> captions) {
  // Checked before the label is written, so a missing property leaves no empty row. Select checks
  // again because StyleRows also calls it directly.
  if (PropertyNode(index) == nullptr) return;
  page.BeginLabelRow(label, 0);
  Select(page, index, first, captions);
  page.EndLabelRow();
}

// The options are numbered upwards from first, and the one equal to the stored value is selected.
// A stored value that matches no option leaves none marked.
void TNodSprite::Select(THTMLBuffer& page, int32_t index, int32_t first,
                        std::initializer_list<std::string_view> captions) {
  TNod* prop = PropertyNode(index);
  if (prop == nullptr) return;
  const int32_t value = prop->AsLong();
  page.BeginSelect(1, 0, false, {}, false, prop->FullPath());
  int32_t n = first;
  for (const std::string_view caption : captions) {
    // An empty caption writes no option but still uses up its number: from 0, the captions A,
    // empty and C become 0 and 2.
    if (!caption.empty()) page.WriteOption(IntToText(n), caption, {}, n == value);
    ++n;
  }
  page.EndSelect();
}

void TNodSprite::PropRow(THTMLBuffer& page, std::string_view label, int32_t index) {
  page.WritePropRow(label, index);
}

namespace {
// One hook for the whole program, null until a writer is set.
TSpritePicturePickerWriter g_picture_picker = nullptr;
}  // namespace

void SetSpritePicturePickerWriter(TSpritePicturePickerWriter writer) { g_picture_picker = writer; }

void TNodSprite::HtmlFilteredPickerRow(THTMLBuffer& page, std::string_view label, int32_t index,
                                       int32_t width) {
  TNod* property = PropertyNode(index);
  if (property == nullptr) return;
  // Without a picker the property gets a plain settings row, so it can still be edited; the width
  // is then not used.
  if (g_picture_picker == nullptr) {
    PropRow(page, label, index);
    return;
  }
  page.BeginLabelRow(label, 0);
  g_picture_picker(page, property, width);
  page.EndLabelRow();
}

void TNodSprite::ColourPicker(THTMLBuffer& page, int32_t index, std::string_view label, bool first,
                              bool last) {
  page.WriteColorPicker(index, label, first, last, 0, true);
}

void TNodSprite::ColourPickers(
    THTMLBuffer& page, std::initializer_list<std::pair<int32_t, std::string_view>> pickers) {
  size_t i = 0;
  for (const auto& [index, label] : pickers) {
    // The first and last picker are marked as such, so a list must be written in one call; a
    // single picker is both at once.
    page.WriteColorPicker(index, label, i == 0, i + 1 == pickers.size(), 0, true);
    ++i;
  }
}
