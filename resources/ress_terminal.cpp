/*
 * Turns plain arguments into touch zones and hands each to the display's AddZone. Positions and
 * sizes are narrowed to 16 bits, so callers must keep them within -32768 to 32767.
 */
#include "resources/ress_terminal.h"

void VUIAddEditField(int x, int y, int width, TVUIDisplay& display, bool selected, bool enabled,
                     uint16_t image, uint16_t pressed_image, uint8_t field, std::string_view text,
                     int height) {
  TVUIZone zone;
  zone.X = int16_t(x);
  zone.Y = int16_t(y);
  zone.Width = int16_t(width);
  zone.Height = int16_t(height);
  // Disabled wins over selected: a field passed as selected but not enabled gets kind 0, not 12.
  zone.Kind = !enabled ? kTermZoneDisabled : selected ? kTermZoneSelected : kTermZoneEnabled;
  zone.Key = field;
  zone.Image = image;
  zone.PressedImage = pressed_image;
  // The cut counts bytes: a text of 20 keeps its first 15.
  zone.Caption = std::string(text.substr(0, kTermFieldTextMax));
  display.AddZone(zone);
}

void VUISoftKey(int x, int y, int width, int height, TVUIDisplay& display, uint8_t key,
                uint16_t image, uint16_t pressed_image, std::string_view caption) {
  TVUIZone zone;
  zone.X = int16_t(x);
  zone.Y = int16_t(y);
  zone.Width = int16_t(width);
  zone.Height = int16_t(height);
  zone.Kind = kTermZoneEnabled;
  zone.Key = key;
  zone.Image = image;
  zone.PressedImage = pressed_image;
  zone.Caption = std::string(caption);
  display.AddZone(zone);
}
