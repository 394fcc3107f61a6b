// TTerminalStep and TVUIDisplay: what a resource draws on an operator
// display terminal, and how the terminal's resource page talks to it.
//
// Contract. The terminals layer owns the terminal sessions and the byte
// frames they send; it derives a display from TVUIDisplay (one display
// command per operation) and, on the page that shows one resource, calls
// TNodRess::TerminalPageStep with the page's step record:
//  - Step 0 (open) or 6 (redraw): the resource draws into the open frame;
//  - Step 4: Key holds a key code; step 5: Text holds an entered text. The
//    resource handles them and sets Step to 6 (draw again), or to a code of
//    its own (20 and above) that the terminal hands back on the next call.
// BackStep is the step the terminal's back key returns to (0 leaves the
// page). The resource owns its screen state between calls; the terminal
// keeps nothing of it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TNodUser;

enum : int16_t {
  kTermStepOpen = 0,
  kTermStepWaitKey = 4,
  kTermStepText = 5,
  kTermStepRedraw = 6,
  kTermStepOwn = 20,  // the first code a resource may use for itself
};

// Entered texts are at most this long; edit-field captions are cut shorter.
inline constexpr size_t kTermTextMax = 31;
inline constexpr size_t kTermFieldTextMax = 15;

// Zone kinds of the edit fields: the terminal draws and answers them.
enum : uint8_t { kTermZoneDisabled = 0, kTermZoneEnabled = 4, kTermZoneSelected = 12 };

struct TTerminalStep {
  TNodUser* User = nullptr;  // the terminal session's logged-in user
  int16_t Step = kTermStepOpen;
  int16_t BackStep = 0;
  uint8_t Key = 0;
  bool MayCommand = false;  // the user may command the resource
  std::string Text;         // the entered text (step 5)
};

// A touch zone: an edit field or a soft key bound to a key code.
struct TVUIZone {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Width = 0;
  int16_t Height = 0;
  uint8_t Kind = kTermZoneDisabled;
  uint8_t Key = 0;
  uint16_t Image = 0;
  uint16_t PressedImage = 0;
  std::string Caption;
};

class TVUIDisplay {
 public:
  virtual ~TVUIDisplay() = default;
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  // A new screen with a title bar.
  virtual void TitledFrame(std::string_view title) = 0;
  // The drawing colour, 0xRRGGBB.
  virtual void SetColour(uint32_t rgb) = 0;
  virtual void Rectangle(int x, int y, int width, int height, bool filled) = 0;
  // Text at a position, cut to width pixels (0: not cut).
  virtual void TextAt(int x, int y, int width, std::string_view text) = 0;
  // A touch zone (soft key or edit field).
  virtual void AddZone(const TVUIZone& zone) = 0;
  // A key showing on or off.
  virtual void ToggleKey(int x, int y, int width, int height, uint8_t key, bool on,
                         std::string_view caption) = 0;
  // Asks the terminal for a typed value; its answer comes as step 5.
  virtual void SendTextFrame(std::string_view prompt) = 0;
};

// An edit field: kind 12 when selected and enabled, 4 when enabled, 0
// otherwise; the caption cut to 15 characters.
void VUIAddEditField(int x, int y, int width, TVUIDisplay& display, bool selected, bool enabled,
                     uint16_t image, uint16_t pressed_image, uint8_t field, std::string_view text,
                     int height);
// A soft key: an enabled zone bound to key with its two pictures.
void VUISoftKey(int x, int y, int width, int height, TVUIDisplay& display, uint8_t key,
                uint16_t image, uint16_t pressed_image, std::string_view caption);
