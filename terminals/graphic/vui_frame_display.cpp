/*
 * Carries out the resources' panel drawing as commands on one display held by reference, so that
 * display must outlive this object. BeginFrame opens a frame, the drawing operations add to it and
 * EndFrame sends it. SendTextFrame sends its own frame and needs no EndFrame; both sending calls
 * count in sent_.
 */
#include "terminals/graphic/vui_frame_display.h"

#include "terminals/graphic/vui_draw.h"

namespace {

// Picture 0 is no picture for the resources' zones.
int16_t ImageOrNone(uint16_t image) { return image == 0 ? int16_t(-1) : int16_t(image); }

}  // namespace

void TVUIFrameDisplay::BeginFrame() { VUINewScreen(d_); }

void TVUIFrameDisplay::EndFrame() {
  d_.SendFrame();
  ++sent_;
}

void TVUIFrameDisplay::TitledFrame(std::string_view title) {
  VUIPageHeader(title, "", true, -1, d_);
}

void TVUIFrameDisplay::SetColour(uint32_t rgb) {
  d_.SetColour(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void TVUIFrameDisplay::Rectangle(int x, int y, int width, int height, bool filled) {
  if (filled) {
    d_.ResetDraw();
    d_.FillRect(int16_t(x), int16_t(y), int16_t(width), int16_t(height));
  } else {
    d_.FrameRect(int16_t(x), int16_t(y), int16_t(width), int16_t(height));
  }
}

void TVUIFrameDisplay::TextAt(int x, int y, int width, std::string_view text) {
  d_.SetFont(1);
  d_.SetTextPos(int16_t(x), int16_t(y));
  // TextCut takes an absolute right edge, not a width: x 10 with width 100 cuts at 110. A width of
  // zero or less draws the text uncut.
  if (width <= 0)
    d_.Text(text);
  else
    d_.TextCut(int16_t(x + width), text);
}

void TVUIFrameDisplay::AddZone(const TVUIZone& z) {
  d_.AddZone(z.Key, z.Kind, z.X, z.Y, z.Width, z.Height, ImageOrNone(z.PressedImage),
             ImageOrNone(z.Image), z.Caption);
}

void TVUIFrameDisplay::ToggleKey(int x, int y, int width, int height, uint8_t key, bool on,
                                 std::string_view caption) {
  d_.ResetDraw();
  // Both states pass the same pressed picture, so only the resting picture tells on from off.
  d_.AddZone(key, kVUIZoneButton, int16_t(x), int16_t(y), int16_t(width), int16_t(height),
             kVUIImgOkPressed, on ? kVUIImgOkPressed : kVUIImgOk, caption);
}

void TVUIFrameDisplay::SendTextFrame(std::string_view prompt) {
  VUISendTextFrame(kVUIZoneEdit, prompt, d_);
  ++sent_;
}
