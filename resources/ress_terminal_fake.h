// A display terminal for tests: each drawing operation becomes one line of
// text ("zone 8 k12 10,97 140x32 img108/109 Confort = 19"), so a test reads
// what a resource drew; Keys() and Texts() pick out the zones and texts.
#pragma once

#include <string>
#include <vector>

#include "resources/ress_terminal.h"

// Records drawing operations instead of showing them: each override appends one line to Lines in
// call order, and AddZone also keeps a copy of the zone in Zones. A test lets a resource draw,
// then searches the lines with Find or Has, or reads the zones' fields directly. Recordings pile
// up until Clear, so a test that checks a redraw alone clears first.
class TFakeVUIDisplay : public TVUIDisplay {
 public:
  void BeginFrame() override { Lines.push_back("begin"); }
  void EndFrame() override { Lines.push_back("end"); }
  void TitledFrame(std::string_view title) override {
    Lines.push_back("title " + std::string(title));
  }
  void SetColour(uint32_t rgb) override {
    char text[16];
    // The mask keeps the text at six hex digits whatever the top byte holds.
    std::snprintf(text, sizeof text, "colour %06X", unsigned(rgb & 0xFFFFFF));
    Lines.push_back(text);
  }
  void Rectangle(int x, int y, int width, int height, bool filled) override {
    Lines.push_back(std::string(filled ? "fill " : "rect ") + std::to_string(x) + "," +
                    std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  void TextAt(int x, int y, int width, std::string_view text) override {
    (void)width;
    // The width is left out of the line, and the text is recorded uncut.
    Lines.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::string(text));
  }
  void AddZone(const TVUIZone& z) override {
    Zones.push_back(z);
    // std::to_string takes the 8-bit key and kind as numbers, so key 8 prints as "8" and not as a
    // control character.
    Lines.push_back("zone " + std::to_string(z.Key) + " k" + std::to_string(z.Kind) + " " +
                    std::to_string(z.X) + "," + std::to_string(z.Y) + " " +
                    std::to_string(z.Width) + "x" + std::to_string(z.Height) + " img" +
                    std::to_string(z.Image) + "/" + std::to_string(z.PressedImage) + " " +
                    z.Caption);
  }
  void ToggleKey(int x, int y, int width, int height, uint8_t key, bool on,
                 std::string_view caption) override {
    (void)x, (void)y, (void)width, (void)height;
    // Only key, state and caption are recorded; a test cannot check a toggle's place or size.
    Lines.push_back("toggle " + std::to_string(key) + (on ? " on " : " off ") +
                    std::string(caption));
  }
  void SendTextFrame(std::string_view prompt) override {
    Lines.push_back("ask " + std::string(prompt));
  }

  // Every line containing part.
  std::vector<std::string> Find(std::string_view part) const {
    // The result holds copies, so it stays valid after Clear or further drawing.
    std::vector<std::string> out;
    for (const std::string& line : Lines)
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
  bool Has(std::string_view part) const { return !Find(part).empty(); }
  void Clear() {
    Lines.clear();
    Zones.clear();
  }

  std::vector<std::string> Lines;
  std::vector<TVUIZone> Zones;
};
