// Drawing helpers of the terminal pages and of the resources' own terminal
// panels: buttons, rows, edit fields, page headers and fitted texts, each a
// short run of display commands (vui_display.h) appended to the open frame.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminals/graphic/vui_display.h"

// Image numbers of the built-in library (the terminals' resource package).
enum : int16_t {
  kVUIImgBack = 6,
  kVUIImgHome = 7,
  kVUIImgOk = 108,
  kVUIImgOkPressed = 109,
  kVUIImgScrollDown = 117,
  kVUIImgScrollUp = 118,
  kVUIImgScrollDownPressed = 121,
  kVUIImgScrollUpPressed = 122,
};

// Zone ids of the usual buttons.
enum : uint8_t { kVUIZoneHome = 1, kVUIZoneBackKey = 2, kVUIZoneUp = 3, kVUIZoneDown = 4 };

// Width in pixels of a Windows-1252 character in font 1..4 (the built-in
// bitmap fonts); 0 for a character the font lacks or another font.
int VUICharWidth(uint8_t character, uint8_t font);
int VUITextWidth(std::string_view text, uint8_t font);

// A reset of the drawing state, then an image button zone without caption.
void VUIImageButton(int16_t x, int16_t y, int16_t w, int16_t h, int16_t image,
                    int16_t pressed_image, uint8_t kind, uint8_t zone, TVUIDisplayAbstract& d);
// A zone, then in font 1 at (x + dx, y + dy) the text, left-aligned when
// right is 0, else cut at the right limit.
void VUITextRow(int16_t x, int16_t y, int16_t w, int16_t h, int16_t dx, int16_t dy,
                std::string_view text, int16_t right, uint8_t zone, int16_t pressed_image,
                int16_t image, uint8_t kind, TVUIDisplayAbstract& d);
// An edit zone: kind 0 when not enabled, 12 when secret, else 4; the format
// cut to 15 characters.
void VUIAddEditField(int16_t x, int16_t y, int16_t w, int16_t h, std::string_view format,
                     uint8_t zone, int16_t image, int16_t pressed_image, bool enabled,
                     bool secret, TVUIDisplayAbstract& d);
// A new frame of kind 0 with the screen cleared.
void VUINewScreen(TVUIDisplayAbstract& d);
// The dark title bar (0, 0, 320, 38).
void VUITitleBarClear(TVUIDisplayAbstract& d);
// Title bar, back and home buttons, the title (and subtitle), then the
// background image at (0, 38) when not negative.
void VUIPageHeader(std::string_view title, std::string_view subtitle, bool clear_bar,
                   int16_t background, TVUIDisplayAbstract& d);
void VUIPageHeader2(std::string_view title, std::string_view left, std::string_view right,
                    TVUIDisplayAbstract& d, int16_t background, bool clear_bar);
void VUITitle(std::string_view text, TVUIDisplayAbstract& d);
// Centred on the point when the text fits the width (measured in the
// font, which the caller has selected), else cut to it.
void VUIFitText(int16_t x, int16_t y, int16_t width, uint8_t font, std::string_view text,
                TVUIDisplayAbstract& d);
// A frame of its own, sent at once: full light and the entry keypad (at
// most 15 characters) with the prompt.
void VUISendTextFrame(uint8_t kind, std::string_view prompt, TVUIDisplayAbstract& d);
// The colour of an event kind: 1 yellow, 2 red, 3 green; false for others
// (the colour is left unset).
bool VUIKindColour(uint8_t kind, TVUIDisplayAbstract& d);
