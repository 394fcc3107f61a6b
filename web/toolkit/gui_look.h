// TGuiLook: what the page toolkit takes from the GUI node above it: the
// active skin's values and pictures, and the home page path.
//
// Contract. The GUI registers one implementation when its classes are
// registered (SetGuiLook); GuiLook() is nil while none is registered, and
// the toolkit then uses the skin defaults, no skin pictures and no home
// page path.
// - SkinValue: skin property n of the active skin as the page frame uses it
//   (4: page background colour, 24: title-bar picture URL); empty for the
//   default;
// - SkinPicture: the link of skin picture n (resolved by the toolkit);
// - HomePagePath: the GUI's home page path.
#pragma once

#include <string>

class TGuiLook {
 public:
  virtual ~TGuiLook() = default;
  virtual std::string SkinValue(int n) = 0;
  virtual std::string SkinPicture(int n) = 0;
  virtual std::string HomePagePath() = 0;
};

void SetGuiLook(TGuiLook* look);
TGuiLook* GuiLook();
