// TVUIFrameDisplay: the drawing contract that resources draw their own
// terminal panels through (resources/ress_terminal.h), carried out as
// display commands on a terminal's display. Each operation appends to the
// open frame; EndFrame hands it to the session.
#pragma once

#include "resources/ress_terminal.h"
#include "terminals/graphic/vui_display.h"

class TVUIFrameDisplay : public TVUIDisplay {
 public:
  explicit TVUIFrameDisplay(TVUIDisplayAbstract& display) : d_(display) {}

  void BeginFrame() override;
  void EndFrame() override;
  void TitledFrame(std::string_view title) override;
  void SetColour(uint32_t rgb) override;
  void Rectangle(int x, int y, int width, int height, bool filled) override;
  void TextAt(int x, int y, int width, std::string_view text) override;
  void AddZone(const TVUIZone& zone) override;
  // A captioned button; the pressed picture shows it on.
  void ToggleKey(int x, int y, int width, int height, uint8_t key, bool on,
                 std::string_view caption) override;
  // A frame of its own with the entry keypad.
  void SendTextFrame(std::string_view prompt) override;
  // Frames handed to the session so far.
  int FramesSent() const { return sent_; }

 private:
  TVUIDisplayAbstract& d_;
  int sent_ = 0;
};
