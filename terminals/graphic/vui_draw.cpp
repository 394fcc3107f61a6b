/*
 * Composes the recurring parts of a screen, such as headers, rows, buttons and edit fields, out of
 * the display's command writers. The helpers append to the frame the caller has open: VUINewScreen
 * opens one, and the caller sends it when the screen is complete. VUISendTextFrame is the
 * exception, as it begins and sends a frame by itself. Font and colour are set by commands in the
 * frame, so the order of the calls decides how a text is shown. Text widths are worked out here
 * from the font records to choose between centring and cutting.
 */
#include "terminals/graphic/vui_draw.h"

#include <array>

#include "kernel/lib/embedded_files.h"

namespace {

constexpr uint8_t kTitleRGB[3] = {52, 110, 194};
constexpr uint8_t kSubtitleRGB[3] = {112, 112, 112};

// Widths of the codes 0..255 of one font record: u16 total length, counted
// name, cell width and height, then per code 32..255 a width byte and that
// many columns of ceil(height / 8) bytes.
std::array<uint8_t, 256> ReadWidths(std::span<const uint8_t> record) {
  // Codes below 32, and those a short record does not reach, keep width 0.
  std::array<uint8_t, 256> widths{};
  if (record.size() < 3) return widths;
  size_t at = 2;
  at += 1 + size_t(record[at]);
  if (at + 2 > record.size()) return widths;
  // Rounds up to whole bytes: a height of 12 takes 2 bytes per column.
  const size_t column_bytes = (size_t(record[at + 1]) + 7) / 8;
  at += 2;
  for (int code = 32; code < 256 && at < record.size(); ++code) {
    widths[size_t(code)] = record[at];
    // The column data is stepped over, not read; a width of 0 moves on by its own byte alone.
    at += 1 + size_t(record[at]) * column_bytes;
  }
  return widths;
}

}  // namespace

int VUICharWidth(uint8_t character, uint8_t font) {
  // Built once, on the first call, and shared by all later ones.
  static const std::array<std::array<uint8_t, 256>, 4> tables = {
      ReadWidths(FontData(1)), ReadWidths(FontData(2)), ReadWidths(FontData(3)),
      ReadWidths(FontData(4))};
  if (font < 1 || font > 4) return 0;
  return tables[size_t(font - 1)][character];
}

int VUITextWidth(std::string_view text, uint8_t font) {
  int sum = 0;
  for (char c : text) sum += VUICharWidth(uint8_t(c), font);
  return sum;
}

void VUIImageButton(int16_t x, int16_t y, int16_t w, int16_t h, int16_t image,
                    int16_t pressed_image, uint8_t kind, uint8_t zone, TVUIDisplayAbstract& d) {
  d.ResetDraw();
  // AddZone takes the pressed image first, the reverse of this function's order. A pressed image
  // of -1 goes out as 0xFFFF.
  d.AddZone(zone, kind, x, y, w, h, pressed_image, image, "");
}

void VUITextRow(int16_t x, int16_t y, int16_t w, int16_t h, int16_t dx, int16_t dy,
                std::string_view text, int16_t right, uint8_t zone, int16_t pressed_image,
                int16_t image, uint8_t kind, TVUIDisplayAbstract& d) {
  d.AddZone(zone, kind, x, y, w, h, pressed_image, image, "");
  d.SetFont(1);
  d.SetTextPos(int16_t(x + dx), int16_t(y + dy));
  // A right limit of 0 means the text is not cut.
  if (right == 0)
    d.Text(text);
  else
    d.TextCut(right, text);
}

void VUIAddEditField(int16_t x, int16_t y, int16_t w, int16_t h, std::string_view format,
                     uint8_t zone, int16_t image, int16_t pressed_image, bool enabled,
                     bool secret, TVUIDisplayAbstract& d) {
  uint8_t kind = kVUIZoneButton;
  // A disabled field becomes a plain button zone, and secret then has no effect.
  if (enabled) kind = secret ? kVUIZoneSecret : kVUIZoneEdit;
  d.AddZone(zone, kind, x, y, w, h, pressed_image, image, format.substr(0, kVUICaptionMax));
}

void VUINewScreen(TVUIDisplayAbstract& d) {
  // Discards whatever the display held unsent.
  d.BeginFrame(0);
  d.ClearScreen();
}

void VUITitleBarClear(TVUIDisplayAbstract& d) {
  d.SetColour(16, 16, 16);
  d.ResetDraw();
  d.FillRect(0, 0, 320, 38);
}

namespace {

void HeaderButtons(int16_t size, TVUIDisplayAbstract& d) {
  VUIImageButton(5, 0, size, size, kVUIImgBack, -1, kVUIZoneImage, kVUIZoneBackKey, d);
  VUIImageButton(277, 0, size, size, kVUIImgHome, -1, kVUIZoneImage, kVUIZoneHome, d);
}

void TitleColour(TVUIDisplayAbstract& d) { d.SetColour(kTitleRGB[0], kTitleRGB[1], kTitleRGB[2]); }
void SubtitleColour(TVUIDisplayAbstract& d) {
  d.SetColour(kSubtitleRGB[0], kSubtitleRGB[1], kSubtitleRGB[2]);
}

}  // namespace

void VUIPageHeader(std::string_view title, std::string_view subtitle, bool clear_bar,
                   int16_t background, TVUIDisplayAbstract& d) {
  if (clear_bar) VUITitleBarClear(d);
  HeaderButtons(40, d);
  d.SetFont(2);
  // The title colour has to follow VUITitleBarClear, which leaves the dark bar colour set.
  TitleColour(d);
  // A title alone sits at 25; with a subtitle it moves up to 18 to make room for the second line
  // at 32.
  d.SetTextPos(159, subtitle.empty() ? 25 : 18);
  d.TextCentred(title);
  if (!subtitle.empty()) {
    d.SetFont(1);
    SubtitleColour(d);
    VUIFitText(159, 32, 234, 1, subtitle, d);
  }
  // A negative number means no background; the image starts at 38, just under the bar.
  if (background >= 0) d.DrawImage(background, 0, 38);
}

void VUIPageHeader2(std::string_view title, std::string_view left, std::string_view right,
                    TVUIDisplayAbstract& d, int16_t background, bool clear_bar) {
  if (clear_bar) VUITitleBarClear(d);
  HeaderButtons(38, d);
  const bool any = !left.empty() || !right.empty();
  d.SetFont(2);
  TitleColour(d);
  d.SetTextPos(159, any ? 18 : 25);
  d.TextCentred(title);
  if (any) {
    d.SetFont(1);
    SubtitleColour(d);
    // With a left text the two stand at fixed columns, 60 and 140; a right text alone is centred.
    if (!left.empty()) {
      d.SetTextPos(60, 30);
      d.Text(left);
      d.SetTextPos(140, 30);
      d.Text(right);
    } else {
      d.SetTextPos(159, 30);
      d.TextCentred(right);
    }
  }
  if (background >= 0) d.DrawImage(background, 0, 38);
}

void VUITitle(std::string_view text, TVUIDisplayAbstract& d) {
  d.SetFont(2);
  TitleColour(d);
  VUIFitText(159, 25, 234, 2, text, d);
}

// font serves only for measuring, so the caller must have set the same font in the frame. An
// unknown font measures 0 and its text is centred.
void VUIFitText(int16_t x, int16_t y, int16_t width, uint8_t font, std::string_view text,
                TVUIDisplayAbstract& d) {
  if (VUITextWidth(text, font) <= width) {
    d.SetTextPos(x, y);
    d.TextCentred(text);
    return;
  }
  // For x 159 and width 234 the text starts at 43 and its limit is 276, one short of the home
  // button at 277.
  const int16_t start = int16_t(x - width / 2 + 1);
  d.SetTextPos(start, y);
  d.TextCut(int16_t(start + width - 1), text);
}

void VUISendTextFrame(uint8_t kind, std::string_view prompt, TVUIDisplayAbstract& d) {
  // Starts a frame of its own, so a screen still being built must be sent first.
  d.BeginFrame(0);
  d.SetLight(100);
  d.OpenEntry(kind, 15, prompt);
  d.SendFrame();
}

// For other kinds nothing is appended and the current colour stays in force; the result lets the
// caller choose another.
bool VUIKindColour(uint8_t kind, TVUIDisplayAbstract& d) {
  switch (kind) {
    case 1:
      d.SetColour(255, 255, 51);
      return true;
    case 2:
      d.SetColour(252, 19, 21);
      return true;
    case 3:
      d.SetColour(0, 204, 102);
      return true;
    default:
      return false;
  }
}
