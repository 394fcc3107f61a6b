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

std::string Px(int32_t n) { return IntToText(n) + "px;"; }

// A colour setting as a declaration; a text that names no colour writes none.
std::string ColourCss(std::string_view colour, bool background) {
  return ColorToCSS(ColorFromText(colour, -1), background);
}

// The rows of a vertical gauge, top to bottom.
void ZoneRows(const TScaleZones& z) {
  THTMLBuffer* page = CurrentPageBuffer();
  if (page == nullptr) return;
  auto cell = [page](int32_t h) {
    page->WriteMarkup("<tr><td style=\"height:" + Px(h) + "\"></td></tr>");
  };
  if (z.High > 0) cell(z.High);
  if (z.Middle >= 0 && z.High >= 0) page->WriteMarkup(kLineRow);
  if (z.Middle > 0) cell(z.Middle);
  if (z.Low >= 0) {
    page->WriteMarkup(kLineRow);
    if (z.Low > 0) cell(z.Low);
  }
}

uint32_t SegmentPicture(char c) {
  if (c >= '0' && c <= '9') return kSpriteSeg0 + uint32_t(c - '0') * (kSpriteSeg1 - kSpriteSeg0);
  switch (c) {
    case '-': return kSpriteSegMinus;
    case '#': return kSpriteSegHash;
    case ',':
    case '.': return kSpriteSegDot;
    case '\'': return kSpriteSegApostrophe;
    case ':': return kSpriteSegColon;
    case '"': return kSpriteSegQuote;
    default: return 0;
  }
}

}  // namespace

// ---- scale geometry ---------------------------------------------------------------

TScaleZones ScaleZones(int32_t width, double value, double max, double min,
                       const TSpriteThresholds& thresholds) {
  double span = max - min;
  if (span == 0) span = 1;
  const double f = width / span;
  const double g = -width * min / span;
  auto p = [&](double x) { return FloatToIntSat(f * x + g); };
  const int32_t l = p(thresholds.Low);
  const int32_t h = p(thresholds.High);
  TScaleZones z;
  z.Cursor = ScalePosition(width, value, max, min);
  // Sizes in 64 bits: saturated positions must not overflow on the way.
  auto clamp = [](int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
  z.Low = clamp(int64_t(l) - 1);
  z.Middle = clamp(int64_t(h) - l - 1);
  z.High = clamp(int64_t(width) - h);
  if (h <= 0 || l >= width || (l < 0 && h > width)) {
    z.Low = -1;
    z.Middle = width;
    z.High = -1;
  } else if (l < 0) {
    z.Low = -1;
    z.Middle = h - 1;
  } else if (h > width) {
    z.Middle = width - l;
    z.High = -1;
  } else if (l == h) {
    z.Middle = -1;
  }
  return z;
}

int32_t ScalePosition(int32_t width, double value, double max, double min) {
  if (!(value > min)) return 0;  // a value that is not a number too
  if (value >= max) return width;
  double span = max - min;
  if (span == 0) span = 1;
  return FloatToIntSat(width / span * value - width * min / span);
}

std::string SpriteBackground(std::string_view colour) { return ColourCss(colour, true); }
std::string SpriteForeground(std::string_view colour) { return ColourCss(colour, false); }

// ---- node -----------------------------------------------------------------------------

void TNodSprite::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }

void TNodSprite::HandleFormValue(std::string_view key, std::string_view value) {
  (void)key, (void)value;
}

THTMLBuffer* TNodSprite::Page() { return CurrentPageBuffer(); }

void TNodSprite::Write(std::string_view markup) {
  if (THTMLBuffer* page = Page()) page->WriteMarkup(markup);
}

void TNodSprite::WriteText(std::string_view text) {
  if (THTMLBuffer* page = Page()) page->WriteText(text);
}

int32_t TNodSprite::PropInt(int32_t index) const {
  TNod* p = PropertyNode(index);
  return p != nullptr ? p->AsLong() : 0;
}

// ---- pictures and labels ----------------------------------------------------------------

void TNodSprite::BeginRow() { Write(kRowOpen); }

void TNodSprite::EndRow() { Write("</tr></table>"); }

void TNodSprite::Image(uint32_t picture, uint32_t title_id, std::string_view left,
                       std::string_view right) {
  ImageHint(picture, title_id != 0 ? GetLangText(title_id) : std::string_view(), left, right);
}

void TNodSprite::ImageHint(uint32_t picture, std::string_view title, std::string_view left,
                           std::string_view right) {
  if (picture == 0 || Page() == nullptr) return;
  Write("<img style=\"border:0px;margin-left:" + std::string(left) + "px;margin-right:" +
        std::string(right) + "px;\" src=\"" +
        HtmlAttrEscapeRaw(ResolveLinkURL(LibFileURL(picture))) + "\" ");
  if (!title.empty()) HtmlAttr("title", title);
  Write(">");
}

void TNodSprite::ImagePopup(uint32_t picture, std::string_view url, std::string_view title,
                            std::string_view left, std::string_view right) {
  if (picture == 0 || Page() == nullptr) return;
  Write("<img style=\"border:0px;cursor:pointer;margin-left:" + std::string(left) +
        "px;margin-right:" + std::string(right) + "px;\" src=\"" +
        HtmlAttrEscapeRaw(ResolveLinkURL(LibFileURL(picture))) + "\" ");
  if (!title.empty()) HtmlAttr("title", title);
  // The URL lands in a script string inside an attribute: JSEscape leaves
  // no quote, apostrophe or markup character in it.
  if (!url.empty())
    Write(" OnClick='window.open(\"" + JSEscape(url, false) +
          "\",\"TGrid\",\"width=950,height=600,resizable=yes,toolbar=no,scrollbars=yes,top=150,"
          "left=50\").focus();'");
  Write(">");
}

void TNodSprite::ImageCell(uint32_t picture, uint32_t title_id) {
  Write("<td>");
  Image(picture, title_id, "3", "3");
  Write("</td>");
}

void TNodSprite::ImageHintCell(uint32_t picture, std::string_view title) {
  Write("<td>");
  ImageHint(picture, title, "3", "3");
  Write("</td>");
}

void TNodSprite::ImagePopupCell(uint32_t picture, std::string_view url, std::string_view title) {
  Write("<td>");
  ImagePopup(picture, url, title, "3", "3");
  Write("</td>");
}

void TNodSprite::Label(std::string_view text, std::string_view left, std::string_view right) {
  Write("<span style=\"font-size:12px;font-weight:Bold;margin-left:" + std::string(left) +
        "px;margin-right:" + std::string(right) + "px;\">");
  WriteText(text);
  Write("</span>");
}

void TNodSprite::LabelCell(std::string_view text) {
  Write("<td>");
  Label(text, "3", "3");
  Write("</td>");
}

void TNodSprite::ImageLabelCells(uint32_t picture, uint32_t title_id, std::string_view text) {
  ImageCell(picture, title_id);
  Write("<td>");
  Label(text, "0", "3");
  Write("</td>");
}

void TNodSprite::ImageHintLabelCells(uint32_t picture, std::string_view title,
                                     std::string_view text) {
  ImageHintCell(picture, title);
  Write("<td>");
  Label(text, "0", "3");
  Write("</td>");
}

void TNodSprite::ImagePopupLabelCells(uint32_t picture, std::string_view url,
                                      std::string_view title, std::string_view text) {
  ImagePopupCell(picture, url, title);
  Write("<td>");
  Label(text, "0", "3");
  Write("</td>");
}

void TNodSprite::OpenCell(int32_t width, int32_t height) {
  std::string css = "<td style=\"";
  if (width > 0) css += "width:" + Px(width);
  if (height > 0) css += "height:" + Px(height);
  Write(css + "padding-left:3px;padding-right:3px;\">");
}

void TNodSprite::LinkStateBox(std::string_view text, bool connected) {
  Write("<td>");
  if (connected)
    Image(kSpriteLinkUp, kTxtSpriteConnected, "3", "0");
  else
    Image(kSpriteLinkDown, kTxtSpriteUnconnected, "3", "0");
  Write("</td><td>");
  Write(kLinkBoxOpen);
  LabelCell(text);
  Write("</tr></table></td>");
}

// ---- displays ---------------------------------------------------------------------------

void TNodSprite::CharDisplay(std::string_view text, std::string_view background,
                             std::string_view foreground, bool two_colour, bool framed) {
  std::string colours = two_colour ? std::string("background-color:#000000;color:#FFFFFF;")
                                   : SpriteBackground(background) + SpriteForeground(foreground);
  OpenCell(0, 0);
  Write(std::string("<table cellspacing=\"0\" cellpadding=\"0\" style=\"font:bold 16px "
                    "Courier;text-align:center;table-layout:fixed;") +
        (framed ? "border:1px solid #000000;\">" : "border:2px solid #000000;\">") + "<tr>");
  const std::string_view cell =
      framed ? "border:1px solid #000000;width:15px;" : "border:0px;width:10px;";
  for (const char c : text) {
    if (c == ',' && two_colour) {
      // The decimals take the configured colours; the separator is hidden.
      colours = SpriteBackground(background) + SpriteForeground(foreground);
      continue;
    }
    Write("<td style=\"" + std::string(cell) + colours + "\">");
    WriteText(std::string_view(&c, 1));
    Write("</td>");
  }
  Write("</tr></table></td>");
}

void TNodSprite::SegmentDisplay(std::string_view text) {
  THTMLBuffer* page = Page();
  if (page == nullptr) return;
  OpenCell(0, 0);
  Write(
      "<table cellspacing=\"0\" cellpadding=\"0\" style=\"border:2px solid #000000;font:bold "
      "16px Courier;text-align:center;\"><tr>");
  for (const char c : text) {
    Write("<td style=\"border:0px;background-color:#000000;\">");
    if (const uint32_t picture = SegmentPicture(c)) page->WriteLibImage(picture);
    Write("</td>");
  }
  Write("</tr></table></td>");
}

void TNodSprite::StyledText(std::string_view text, std::string_view text_colour,
                            std::string_view back_colour, std::string_view border_colour,
                            bool bold, bool italic, bool has_background, bool has_border) {
  OpenCell(0, 25);
  std::string css = "<span style=\"font-size:12px;padding-left:3px;padding-right:3px;" +
                    SpriteForeground(text_colour);
  if (bold) css += "font-weight:bold;";
  if (italic) css += "font-style:italic;";
  if (has_background) css += SpriteBackground(back_colour);
  if (has_border) {
    // The border colour goes through the colour rule like every other one, so
    // a setting cannot carry other declarations into the style.
    const int32_t colour = ColorFromText(border_colour, -1);
    css += "border:2px solid " + (colour >= 0 ? ColorToText(colour) : std::string("transparent")) +
           ";height:19px;\">";
  } else {
    css += "border:0px;\">";
  }
  Write(css);
  WriteText(text);
  Write("</span></td>");
}

// ---- gauges --------------------------------------------------------------------------------

void TNodSprite::HorizontalBar(std::string_view c1, std::string_view c2, std::string_view c3,
                               double value, int cursor, double max, double min, uint8_t state,
                               const TSpriteThresholds& thresholds) {
  const TScaleZones z = ScaleZones(200, value, max, min, thresholds);
  const std::string_view border = state != 0 ? "#FF0000" : "#000000";
  OpenCell(204, 0);
  Write(
      "<div style=\"z-index:2;position:absolute;margin-top:3px;\"><table cellspacing=\"0\" "
      "cellpadding=\"0\" style=\"width:200px;height:19px;border:2px solid " +
      std::string(border) + ";table-layout:fixed;\"><tr>");
  auto zone = [](int32_t w, std::string_view colour) {
    Write("<td style=\"width:" + Px(w) + SpriteBackground(colour) + "\"></td>");
  };
  if (z.Low >= 0) {
    if (z.Low > 0) zone(z.Low, c1);
    Write(kSeparatorCell);
  }
  if (z.Middle > 0) zone(z.Middle, c2);
  if (z.Middle >= 0 && z.High >= 0) Write(kSeparatorCell);
  if (z.High > 0) zone(z.High, c3);
  Write("</tr></table></div><div style=\"left:" + IntToText(z.Cursor - 3) +
        "px;width:5px;height:25px;z-index:3;position:relative;\">");
  if (THTMLBuffer* page = Page()) page->WriteLibImage(cursor == 1 ? kSpriteCursorBar : kSpriteCursorPointer);
  Write("</div></td>");
}

void TNodSprite::Tank(std::string_view c1, std::string_view c2, std::string_view c3,
                      double value, double max, double min, uint8_t state,
                      const TSpriteThresholds& thresholds) {
  const TScaleZones z = ScaleZones(23, value, max, min, thresholds);
  std::string_view border = "#000000";
  std::string_view fill = c2;
  if (state != 0) {
    border = "#FF0000";
    fill = value >= thresholds.High ? c3 : c1;
  }
  OpenCell(34, 0);
  Write(
      "<div style=\"z-index:2;margin-left:2px;width:30px;height:24px;overflow:hidden;position:"
      "absolute;\"><div style=\"z-index:3;width:30px;height:" +
      Px(z.Cursor + 1) + "overflow:hidden;margin-top:" + Px(23 - z.Cursor) +
      SpriteBackground(fill) + "\"></div></div>");
  Write(
      "<div style=\"z-index:5;overflow:hidden;width:34px;height:25px;position:relative;\"><table "
      "cellspacing=\"0\" cellpadding=\"0\" style=\"width:34px;height:25;table-layout:fixed;border:"
      "2px solid " +
      std::string(border) + ";border-top:0px;\">");
  ZoneRows(z);
  Write("</table></div></td>");
}

void TNodSprite::Thermometer(std::string_view bulb_title, std::string_view c1, std::string_view c2,
                             std::string_view c3, double value, double max, double min,
                             uint8_t state, const TSpriteThresholds& thresholds) {
  const TScaleZones z = ScaleZones(19, value, max, min, thresholds);
  std::string_view fill = c2;
  uint32_t bulb = kSpriteThermoBulb;
  if (state != 0) {
    bulb = kSpriteThermoBulbAlarm;
    fill = value >= thresholds.High ? c3 : c1;
  }
  OpenCell(12, 0);
  Write(
      "<div style=\"z-index:2;margin-left:1px;margin-top:3px;width:6px;height:20px;overflow:"
      "hidden;position:absolute;background-color:#FFFFFF;\"><div style=\"z-index:3;width:6px;"
      "height:" +
      Px(z.Cursor + 1) + "overflow:hidden;margin-top:" + Px(19 - z.Cursor) +
      SpriteBackground(fill) + "\"></div></div>");
  Write(
      "<div style=\"z-index:5;overflow:hidden;width:12px;height:25px;position:relative;\"><div "
      "style=\"z-index:6;overflow:hidden;width:6px;height:19px;position:absolute;margin-left:1px;"
      "margin-top:3px;\"><table cellspacing=\"0\" cellpadding=\"0\" style=\"width:6px;height:19;"
      "table-layout:fixed;border:0px;\">");
  ZoneRows(z);
  Write("</table></div><div style=\"width:12px;height:25px;z-index:7;position:relative;\">");
  if (THTMLBuffer* page = Page()) {
    if (!bulb_title.empty())
      page->WriteLibImageHint(bulb, bulb_title);
    else
      page->WriteLibImage(bulb);
  }
  Write("</div></div></td>");
}

void TNodSprite::ThresholdImageCell(const TSpriteThresholds& thresholds, double value) {
  if (!(value > thresholds.Low))
    ImageHintCell(kSpriteLevelLow, kSprLowLevel);
  else if (value >= thresholds.High)
    ImageHintCell(kSpriteLevelHigh, kSprHighLevel);
  else
    ImageHintCell(kSpriteLevelNeutral, kSprNeutralLevel);
}

// ---- working modes ---------------------------------------------------------------------------

void TNodSprite::DigitalModeCell(uint8_t forcing, bool fault_wording, std::string_view prefix) {
  const std::string head = prefix.empty() ? std::string() : std::string(prefix) + ": ";
  if (forcing == kSpriteForcingAuto) {
    if (prefix.empty())
      ImageCell(kSpriteModeAuto, kTxtSpriteAutomatic);
    else
      ImageHintCell(kSpriteModeAuto, head + std::string(GetLangText(kTxtSpriteAutomatic)));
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
    red = !fault_wording;
    word = fault_wording ? std::string(kSprNormal) : std::string(kSprStop);
  }
  ImageHintCell(red ? kSpriteModeForcedRed : kSpriteModeForcedGreen,
                head + std::string(GetLangText(kTxtSpriteForcedManual)) + " (" + word + ")");
}

void TNodSprite::ModeCell(bool forced) {
  if (forced)
    ImageCell(kSpriteModeManual, kTxtSpriteForcedManual);
  else
    ImageCell(kSpriteModeAuto, kTxtSpriteAutomatic);
}

// ---- settings rows ---------------------------------------------------------------------------

void TNodSprite::SelectRow(std::string_view label, int32_t index, int32_t first,
                           std::initializer_list<std::string_view> captions) {
  THTMLBuffer* page = Page();
  if (page == nullptr || PropertyNode(index) == nullptr) return;
  page->BeginLabelRow(label, 0);
  Select(index, first, captions);
  page->EndLabelRow();
}

void TNodSprite::Select(int32_t index, int32_t first,
                        std::initializer_list<std::string_view> captions) {
  THTMLBuffer* page = Page();
  TNod* prop = PropertyNode(index);
  if (page == nullptr || prop == nullptr) return;
  const int32_t value = prop->AsLong();
  page->BeginSelect(1, 0, false, {}, false, prop->FullPath());
  int32_t n = first;
  for (const std::string_view caption : captions) {
    if (!caption.empty()) page->WriteOption(IntToText(n), caption, {}, n == value);
    ++n;
  }
  page->EndSelect();
}

void TNodSprite::PropRow(std::string_view label, int32_t index) {
  if (THTMLBuffer* page = Page()) page->WritePropRow(label, index);
}

namespace {
TSpritePicturePickerWriter g_picture_picker = nullptr;
}  // namespace

void SetSpritePicturePickerWriter(TSpritePicturePickerWriter writer) { g_picture_picker = writer; }

void TNodSprite::HtmlFilteredPickerRow(std::string_view label, int32_t index, int32_t width) {
  THTMLBuffer* page = Page();
  TNod* property = PropertyNode(index);
  if (page == nullptr || property == nullptr) return;
  if (g_picture_picker == nullptr) {
    PropRow(label, index);
    return;
  }
  page->BeginLabelRow(label, 0);
  g_picture_picker(*page, property, width);
  page->EndLabelRow();
}

void TNodSprite::ColourPicker(int32_t index, std::string_view label, bool first, bool last) {
  if (THTMLBuffer* page = Page()) page->WriteColorPicker(index, label, first, last, 0, true);
}

void TNodSprite::ColourPickers(std::initializer_list<std::pair<int32_t, std::string_view>> pickers) {
  THTMLBuffer* page = Page();
  if (page == nullptr) return;
  size_t i = 0;
  for (const auto& [index, label] : pickers) {
    page->WriteColorPicker(index, label, i == 0, i + 1 == pickers.size(), 0, true);
    ++i;
  }
}
